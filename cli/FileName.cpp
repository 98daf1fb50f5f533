#include "cli/FileName.h"

namespace vey::cli
{

namespace
{
/** The length of the one valid UTF-8 character at `at` (1 to 4 bytes), with the character; 0
    when the bytes there are not one. The framework's check rejects overlong forms, surrogates
    and anything past U+10FFFF. */
size_t utf8SequenceAt (const std::string& text, size_t at, juce::juce_wchar& character)
{
    const auto* start = text.data() + at;
    for (size_t length = 1; length <= 4 && at + length <= text.size(); ++length)
    {
        if (juce::CharPointer_UTF8::isValidString (start, static_cast<int> (length)))
        {
            character = *juce::CharPointer_UTF8 (start);
            return length;
        }
    }
    return 0;
}

juce::String hexByte (unsigned char byte) { return "\\x" + juce::String::toHexString (byte).paddedLeft ('0', 2); }
} // namespace

juce::String printableFileName (const std::string& name)
{
    juce::String shown;
    for (size_t at = 0; at < name.size();)
    {
        juce::juce_wchar character = 0;
        const auto length = utf8SequenceAt (name, at, character);
        if (length == 0)
        {
            shown << hexByte (static_cast<unsigned char> (name[at]));
            ++at;
            continue;
        }
        if (character == '\n')
            shown << "\\n";
        else if (character == '\t')
            shown << "\\t";
        else if (character == '\r')
            shown << "\\r";
        else if (character < 0x20 || character == 0x7f)
            shown << hexByte (static_cast<unsigned char> (character));
        else if (character >= 0x80 && character < 0xa0) // the C1 controls, a terminal's escapes among them
            shown << "\\u" << juce::String::toHexString (static_cast<int> (character)).paddedLeft ('0', 4);
        else
            shown << juce::String::charToString (character);
        at += length;
    }
    return shown;
}

bool isUtf8 (const std::string& name)
{
    for (size_t at = 0; at < name.size();)
    {
        juce::juce_wchar character = 0;
        const auto length = utf8SequenceAt (name, at, character);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

juce::String hexBytes (const std::string& name)
{
    juce::String hex;
    for (const auto byte : name)
        hex << juce::String::toHexString (static_cast<unsigned char> (byte)).paddedLeft ('0', 2);
    return hex;
}

} // namespace vey::cli
