#pragma once

#include "cli/SoundFile.h"

#include <optional>

namespace vey::cli
{

/** What a file's header claims, once held to what the file holds, and what the decoder may see. */
struct CheckedHeader
{
    juce::String container;         // "WAV", "RF64", "AIFF", "AIFF-C" or "FLAC"; empty for what libsndfile sorts out
    FileView view;                  // what the decoder is shown
    juce::int64 claimedLength = -1; // samples per channel the header claims; -1 when it claims none
    double claimedRate = 0.0;       // 0 when it claims none
    int claimedChannels = 0;        // 0 when it claims none
    bool formatKnown = false;       // WAV, AIFF, FLAC or Ogg: not MP3, nor a file of no known format
};

/** The checks libsndfile lacks, made before it sees a byte: a WAV or AIFF file's chunks are walked
    here (in reads bounded by the file's size, not its chunk count), and its format chunk and
    samples alone are shown to the decoder; a FLAC stream's description is held to its first
    frame and to the file's length. What a header claims must be what the file holds: a sample
    count the file cannot back, a rate its byte rate or frames contradict, valid bits wider than
    their container, a sub-format GUID that is not the standard one, a second data chunk.
    Harmless slips of some writers are read: a wrong RIFF size, a zero byte rate, a FLAC minimum
    block of 0.

    On failure returns nullopt and says why in `error` as the words after the file's name
    ("is damaged: ...", "is truncated: ...", "has no audio: ...", "cannot be tuned: ..."). */
std::optional<CheckedHeader> checkHeader (juce::InputStream& stream, juce::String& error);

} // namespace vey::cli
