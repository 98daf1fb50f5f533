// Scala's scale and keyboard-map files, written here from the format's description: what they
// hold, the targets they give the keys, and every fault named by its line.
#include "dsp/ScaleTuning.h"
#include "dsp/Temperament.h"
#include "view/ReadingModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vey::tuning::KeyboardMap;
using vey::tuning::parseKeyboardMap;
using vey::tuning::parseScale;
using vey::tuning::Scale;
using vey::tuning::ScaleTuning;

double centsOf (double ratio) { return 1200.0 * std::log2 (ratio); }

Scale scaleOf (const char* text)
{
    auto parsed = parseScale (text);
    EXPECT_TRUE (parsed.value.has_value()) << "line " << parsed.line << ": " << parsed.error;
    return parsed.value.value_or (Scale {});
}

KeyboardMap mapOf (const char* text)
{
    auto parsed = parseKeyboardMap (text);
    EXPECT_TRUE (parsed.value.has_value()) << "line " << parsed.line << ": " << parsed.error;
    return parsed.value.value_or (KeyboardMap {});
}

// Twelve-tone equal temperament, written as Scala's archive writes its files: CRLF, labels after
// the pitches, the octave as a ratio.
constexpr const char* kEqual = "! equal.scl\r\n!\r\n12-tone equal temperament\r\n 12\r\n!\r\n"
                               " 100.0\r\n 200.\r\n 300.0\r\n 400.0\r\n 500.0\r\n 600.0\r\n 700.0 fifth\r\n"
                               " 800.0\r\n 900.0\r\n 1000.0\r\n 1100.0\r\n 2/1\r\n";

constexpr const char* kNineteen = "19 equal\n19\n"
                                  "63.157895\n126.315789\n189.473684\n252.631579\n315.789474\n378.947368\n"
                                  "442.105263\n505.263158\n568.421053\n631.578947\n694.736842\n757.894737\n"
                                  "821.052632\n884.210526\n947.368421\n1010.526316\n1073.684211\n1136.842105\n2";
} // namespace

TEST (ScalaScale, ReadsRatiosCentsCommentsAndLabelsAsTheFormatWritesThem)
{
    // Ratios and cents mixed, a whole number as a ratio, a negative cents value, an empty
    // description, no newline at the end.
    const auto scale = scaleOf ("! odd.scl\n\n 5\n! a comment among the pitches\n 9/8 the tone\n-12.5\n"
                                "\t3/2\n 701.955000 a fifth in cents\n 2");
    EXPECT_EQ (scale.description, "");
    ASSERT_EQ (scale.size(), 5);
    EXPECT_NEAR (scale.cents[0], centsOf (9.0 / 8.0), 1e-12);
    EXPECT_DOUBLE_EQ (scale.cents[1], -12.5);
    EXPECT_NEAR (scale.cents[2], 701.955, 0.0005);
    EXPECT_DOUBLE_EQ (scale.cents[3], 701.955);
    EXPECT_DOUBLE_EQ (scale.cents[4], 1200.0);

    const auto equal = scaleOf (kEqual);
    EXPECT_EQ (equal.description, "12-tone equal temperament");
    EXPECT_DOUBLE_EQ (equal.cents[1], 200.0);
    EXPECT_DOUBLE_EQ (equal.cents[11], 1200.0);
}

TEST (ScalaScale, EveryFaultIsNamedByItsLine)
{
    const struct
    {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        { "", 1, "ends before its description" },
        { "! only comments\n!\n", 2, "ends before its description" },
        { "desc\n", 1, "ends before its number of degrees" },
        { "desc\nseven\n1/1\n", 2, "number of degrees must be a whole number from 1, not \"seven\"" },
        { "desc\n0\n", 2, "from 1" },
        { "desc\n-3\n", 2, "from 1" },
        { "desc\n3\n9/8\n5/4\n", 4, "ends after 2 of its 3 degrees" },
        { "desc\n2\n9/8\n3/0\n", 4, "\"3/0\" is no pitch: a ratio's numbers must be above 0" },
        { "desc\n2\n0/5\n2/1\n", 3, "above 0" },
        { "desc\n2\n-9/8\n2/1\n", 3, "\"-9/8\" is no pitch" },
        { "desc\n2\n9/8/2\n2/1\n", 3, "is no pitch" },
        { "desc\n2\nabc\n2/1\n", 3, "is no pitch" },
        { "desc\n2\n1.2.3\n2/1\n", 3, "is no pitch" },
        { "desc\n2\n1e3.\n2/1\n", 3, "is no pitch" },
        { "desc\n2\nnan.\n2/1\n", 3, "is no pitch" },
        { "desc\n2\n\n2/1\n", 3, "\"\" is no pitch" },
        { "desc\n2\n999999999.0\n2/1\n", 3, "over 100 octaves" },
        { "desc\n2\n99999999999999999999/1\n2/1\n", 3, "is no pitch" },
        { "desc\n2\n9/8\n1/1\n", 4, "the period the scale repeats at: it must lie above 1/1" },
        { "desc\n2\n9/8\n-5.0\n", 4, "above 1/1" },
        { "desc\n2\n9/8\n2/1\n\n! fine\n3/2\n", 7, "more degrees than the 2" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseScale (c.text);
        EXPECT_FALSE (parsed.value.has_value()) << c.text;
        EXPECT_EQ (parsed.line, c.line) << c.text;
        EXPECT_NE (parsed.error.find (c.says), std::string::npos) << c.text << " said: " << parsed.error;
    }
}

TEST (ScalaKeyboardMap, ReadsTheKeysTheReferenceAndAPatternWithSilentKeys)
{
    // A seven-key pattern of a twelve-degree scale (the white keys only), from key 62 (D) up,
    // its last key left off; A4 at 432 Hz.
    const auto map = mapOf ("! white.kbm\n 7\n 21\n 108\n 62\n 69\n 432.0\n 12\n! the map\n 0\n 2\n x\n 5\n 7\n 9\n");
    EXPECT_EQ (map.size, 7);
    EXPECT_EQ (map.firstKey, 21);
    EXPECT_EQ (map.lastKey, 108);
    EXPECT_EQ (map.middleKey, 62);
    EXPECT_EQ (map.referenceKey, 69);
    EXPECT_DOUBLE_EQ (map.referenceFrequency, 432.0);
    EXPECT_EQ (map.octaveDegree, 12);
    EXPECT_EQ (map.degrees, (std::vector<int> { 0, 2, KeyboardMap::kUnmapped, 5, 7, 9 }));

    const ScaleTuning tuning (scaleOf (kEqual), map, 440.0);
    // Key 69 is the pattern's 8th key from 62: index 0 of the next pattern, degree 12 (D5)...
    // and the map's reference, so D5 sounds at 432 Hz; D4 an octave below.
    ASSERT_NE (tuning.targetOf (69), nullptr);
    EXPECT_DOUBLE_EQ (tuning.targetOf (69)->frequency, 432.0);
    EXPECT_DOUBLE_EQ (tuning.targetOf (62)->frequency, 216.0);
    EXPECT_NEAR (centsOf (tuning.targetOf (63)->frequency / 216.0), 200.0, 1e-9); // degree 2
    EXPECT_EQ (tuning.targetOf (64), nullptr);                                    // x
    EXPECT_EQ (tuning.targetOf (68), nullptr);                                    // left off
    EXPECT_EQ (tuning.targetOf (61), nullptr) << "the pattern's left-off key, a period below";
    EXPECT_NEAR (centsOf (tuning.targetOf (60)->frequency / 216.0), -300.0, 1e-9); // degree 9, a period below
    EXPECT_EQ (tuning.targetOf (20), nullptr) << "below the first key";
    EXPECT_EQ (tuning.targetOf (109), nullptr) << "above the last";
    EXPECT_NE (tuning.targetOf (108), nullptr);
    EXPECT_DOUBLE_EQ (tuning.referenceFrequency(), 432.0);

    // A linear map (size 0): every key the next degree; here degree 0 on key 60 and the
    // reference key 60 at 261.6 Hz.
    const ScaleTuning linear (scaleOf (kNineteen), mapOf ("0\n0\n127\n60\n60\n261.6\n0\n"), 440.0);
    EXPECT_DOUBLE_EQ (linear.targetOf (60)->frequency, 261.6);
    EXPECT_NEAR (linear.targetOf (79)->frequency, 523.2, 1e-9);
    EXPECT_NEAR (centsOf (linear.targetOf (61)->frequency / 261.6), 1200.0 / 19.0, 1e-5);
}

TEST (ScalaKeyboardMap, EveryFaultIsNamedByItsLine)
{
    const struct
    {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        { "", 1, "ends before the pattern's size" },
        { "12\n0\n127\n60\n", 4, "ends before the reference key" },
        { "twelve\n", 1, "the pattern's size must be a whole number from 0 to 4096, not \"twelve\"" },
        { "12\n0\n128\n60\n69\n440\n12\n", 3, "the last key must be a whole number from 0 to 127" },
        { "12\n100\n50\n60\n69\n440\n12\n", 3, "the last key lies below the first" },
        { "12\n0\n127\n-1\n69\n440\n12\n", 4, "the middle key" },
        { "12\n0\n127\n60\n69\n", 5, "ends before the reference key's frequency" },
        { "12\n0\n127\n60\n69\n0.0\n12\n", 6, "frequency must be a number of Hz above 0" },
        { "12\n0\n127\n60\n69\n-440\n12\n", 6, "above 0" },
        { "12\n0\n127\n60\n69\n4.4e2\n12\n", 6, "above 0" },
        { "12\n0\n127\n60\n69\n440\n", 6, "ends before the octave's degree" },
        { "12\n0\n127\n60\n69\n440\n0\n", 7, "the octave's degree must be a whole number from 1" },
        { "12\n0\n127\n60\n69\n440\n12\n0\n1\ny\n", 10, "a key's degree must be a whole number from 0, or x" },
        { "2\n0\n127\n60\n60\n440\n12\n0\n1\n2\n", 10, "more keys than the pattern's size, 2" },
        { "12\n0\n127\n60\n69\n440\n12\n0\n1\n", 5, "the reference key, 69, is not mapped" },
        { "12\n0\n60\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", 5, "not mapped" }, // above the last key
        { "3\n0\n127\n60\n61\n440\n12\n0\nx\n4\n", 5, "not mapped" },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseKeyboardMap (c.text);
        EXPECT_FALSE (parsed.value.has_value()) << c.text;
        EXPECT_EQ (parsed.line, c.line) << c.text;
        EXPECT_NE (parsed.error.find (c.says), std::string::npos) << c.text << " said: " << parsed.error;
    }
}

TEST (ScaleTuning, WithoutAMapDegreeZeroIsOnC4AndA4AtTheReference)
{
    // Twelve equal degrees are equal temperament, at any reference.
    const ScaleTuning equal (scaleOf (kEqual), std::nullopt, 442.0);
    for (int key = 12; key <= 120; ++key)
        EXPECT_NEAR (equal.targetOf (key)->frequency, 442.0 * std::exp2 ((key - 69) / 12.0), 1e-9) << key;

    // Nineteen: key 69 is degree 9 of the period above C4's and sounds at the reference; every
    // key from 10 Hz to 20 kHz is a target, the scale's steps and periods counted from key 60.
    const ScaleTuning nineteen (scaleOf (kNineteen), std::nullopt, 440.0);
    const auto* a4 = nineteen.targetOf (69);
    ASSERT_NE (a4, nullptr);
    EXPECT_DOUBLE_EQ (a4->frequency, 440.0);
    EXPECT_EQ (a4->degree, 9);
    EXPECT_EQ (a4->period, 4);
    EXPECT_EQ (nineteen.targetOf (59)->degree, 18);
    EXPECT_EQ (nineteen.targetOf (59)->period, 3);
    EXPECT_EQ (nineteen.targetOf (79)->period, 5);
    EXPECT_LT (nineteen.targets().front().frequency, 10.0 * std::exp2 (1.0 / 19.0));
    EXPECT_GE (nineteen.targets().front().frequency, 10.0);
    EXPECT_GT (nineteen.targets().back().frequency, 20000.0 * std::exp2 (-1.0 / 19.0));
    EXPECT_LE (nineteen.targets().back().frequency, 20000.0);

    // The nearest target is nearest in cents: halfway between two keys in Hz is nearer the upper.
    const auto below = nineteen.targetOf (69)->frequency, above = nineteen.targetOf (70)->frequency;
    EXPECT_EQ (nineteen.nearest ((below + above) / 2.0)->key, 70);
    EXPECT_EQ (nineteen.nearest (below * std::exp2 (31.0 / 1200.0))->key, 69);
    EXPECT_EQ (nineteen.nearest (1.0)->key, nineteen.targets().front().key) << "beyond the targets, the last";
    EXPECT_EQ (nineteen.nearest (0.0), nullptr);
}

TEST (ScaleTuning, AScalesDegreesInAnyOrderAreFoundByPitch)
{
    // Degrees need not rise: 3/2 before 9/8. Key 61 (degree 1) sounds a fifth above key 60.
    const ScaleTuning crossed (scaleOf ("crossed\n3\n3/2\n9/8\n2/1\n"), std::nullopt, 440.0);
    const auto c4 = crossed.targetOf (60)->frequency;
    EXPECT_NEAR (crossed.targetOf (61)->frequency / c4, 1.5, 1e-12);
    EXPECT_EQ (crossed.nearest (c4 * 1.126)->key, 62);
    EXPECT_EQ (crossed.nearest (c4 * 1.49)->key, 61);
}

TEST (ScaleTuning, TheReadingNamesTwelveDegreesAsNotesAndOthersByDegree)
{
    using vey::view::Reading;
    using vey::view::ReadingModel;
    vey::view::TuningChoice choice;

    // Twelve degrees keep the note names, the transposition and the names chosen; the target
    // is the scale's.
    const auto just = scaleOf ("just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n");
    choice.tuning.scale = std::make_shared<const ScaleTuning> (just, std::nullopt, 440.0);
    choice.names = vey::view::NoteNames::german;
    choice.transpose = 2;
    const auto e4 = choice.tuning.scale->targetOf (64)->frequency; // 5/4 above C4, C4 a major sixth below A4
    EXPECT_NEAR (e4, 440.0 * 3.0 / 5.0 * 5.0 / 4.0, 1e-9);
    auto m = ReadingModel::describe (Reading { Reading::State::pitch, e4 * std::exp2 (3.0 / 1200.0) }, choice,
                                     vey::view::Analysis::fine);
    EXPECT_EQ (m.noteText, "Fis4") << "E4 written for a B-flat instrument, in German";
    EXPECT_NEAR (m.exactCents, 3.0, 1e-9);
    EXPECT_DOUBLE_EQ (m.target, e4);

    // Nineteen degrees are named by degree and period.
    choice = {};
    choice.tuning.scale = std::make_shared<const ScaleTuning> (scaleOf (kNineteen), std::nullopt, 440.0);
    m = ReadingModel::describe (Reading { Reading::State::pitch, 440.0 }, choice, vey::view::Analysis::fine);
    EXPECT_EQ (m.noteText, "9(4)");
    EXPECT_EQ (m.noteLetter, "9");
    EXPECT_EQ (m.noteOctave, "(4)");
    m = ReadingModel::describe (Reading { Reading::State::pitch, 110.0 * std::exp2 (-2.0 / 1200.0) }, choice,
                                vey::view::Analysis::fine);
    EXPECT_EQ (m.noteText, "9(2)");
    EXPECT_NEAR (m.exactCents, -2.0, 1e-6);

    // An instrument's strings keep their targets in the scale; a string on a silent key has none.
    choice = {};
    choice.tuning.scale = std::make_shared<const ScaleTuning> (
        scaleOf (kEqual), mapOf ("12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n"), 440.0);
    choice.strings = { 64, 59, 55 }; // E4 B3 G3; E is silent
    m = ReadingModel::describe (Reading { Reading::State::pitch, 330.0 }, choice, vey::view::Analysis::fine);
    EXPECT_EQ (m.stringNumber, 2) << "the nearest string that sounds";
    EXPECT_EQ (m.noteText, "B3");
    choice.strings = { 64 }; // E alone, silent: the nearest key that sounds, and no string
    m = ReadingModel::describe (Reading { Reading::State::pitch, 330.0 }, choice, vey::view::Analysis::fine);
    EXPECT_EQ (m.stringNumber, 0);
    EXPECT_EQ (m.noteText, "F4");
    EXPECT_NEAR (m.target, choice.tuning.scale->targetOf (65)->frequency, 1e-9);
}
