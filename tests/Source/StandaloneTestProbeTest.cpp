// The scripted-run probe: MIDI lines it accepts and refuses, the window description it writes (showing
// components only, with screen bounds and texts), and one poll taking a MIDI file and removing it.
#include "StandaloneTestProbe.h"

#include <support/RepaintRecordingWindow.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Starts and ends JUCE's GUI session around each test, so no message manager or desktop state
// carries over from one test to the next.
class StandaloneTestProbeTest : public ::testing::Test
{
protected:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

    /** The description's entries, parsed. */
    static std::vector<juce::var> entries()
    {
        std::vector<juce::var> parsed;
        // The description holds one JSON object per line. Text that ends in a newline gives an
        // empty last piece, which would parse to a void var, so empty lines are left out.
        for (const auto& line : juce::StringArray::fromLines (StandaloneTestProbe::describeDesktop()))
            if (line.isNotEmpty())
                parsed.push_back (juce::JSON::parse (line));
        return parsed;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

TEST_F (StandaloneTestProbeTest, MidiLines)
{
    // Bytes are hexadecimal in either case, with one or two digits, and the status byte fixes how
    // many must follow: B0 takes two data bytes, C0 one. So "C0 05" passes with 2 bytes, while "C0
    // 05 01" has one too many and "B0 07" one too few. Data bytes stop at 7F, which refuses "B0 80
    // 00".
    const struct
    {
        const char* line;
        int bytes; // 0: refused
    } cases[] {
        { "B0 07 64", 3 },    { "b0 7 64", 3 },    { "  90 3C 7F  ", 3 }, { "C0 05", 2 },      { "E0 00 40", 3 },
        { "B0 07", 0 },       { "C0 05 01", 0 },   { "B0 80 00", 0 },     { "07 64 00", 0 },   { "F8", 0 },
        { "B0 07 64 00", 0 }, { "B0 0G 64", 0 },   { "B0 100 64", 0 },    { "", 0 },           { "hello", 0 },
    };
    for (const auto& c : cases)
    {
        const auto messages = StandaloneTestProbe::parseMidiLines (c.line);
        ASSERT_EQ (messages.size(), c.bytes > 0 ? 1 : 0) << c.line;
        if (c.bytes > 0)
        {
            EXPECT_EQ (messages[0].getRawDataSize(), c.bytes) << c.line;
        }
    }
    // A refused line must not cost its neighbours, and both kinds of line ending are split.
    // Hexadecimal 64 is 6 * 16 + 4 = 100, the controller value expected below.
    const auto both = StandaloneTestProbe::parseMidiLines ("B0 07 64\nnonsense\r\nC0 05\n");
    ASSERT_EQ (both.size(), 2);
    EXPECT_TRUE (both[0].isControllerOfType (7));
    EXPECT_EQ (both[0].getControllerValue(), 100);
    EXPECT_TRUE (both[1].isProgramChange());
}

TEST_F (StandaloneTestProbeTest, DescribesShowingComponentsWithScreenBoundsAndTexts)
{
    juce::Component content;
    content.setSize (300, 200);
    juce::Label label ("caption", "Hello");
    label.setBounds (10, 20, 100, 30);
    juce::TextButton button ("Press");
    button.setBounds (10, 60, 80, 24);
    button.setToggleState (true, juce::dontSendNotification);
    juce::Label hidden ("hidden", "Nobody sees me");
    content.addAndMakeVisible (label);
    content.addAndMakeVisible (button);
    // Unlike addAndMakeVisible, this leaves the label invisible: it is in the component tree but
    // must not be described.
    content.addChildComponent (hidden);
    Corvane::Testing::RepaintRecordingWindow window;
    window.setTopLeftPosition (40, 50);
    window.open (content);
    // The expected screen positions are this corner plus the label's own bounds: x is 40 + 10 = 50
    // and y is 50 + 20 = 70.
    window.setTopLeftPosition (40, 50);

    const auto described = entries();
    // Gives the first entry of that name, or a void var when there is none. isObject() is false
    // for a void var, which is how the check on the hidden label works.
    auto find = [&] (const char* name) -> juce::var {
        for (const auto& e : described)
            if (e["name"].toString() == name)
                return e;
        return {};
    };
    const auto caption = find ("caption");
    ASSERT_TRUE (caption.isObject());
    EXPECT_EQ (caption["class"].toString(), "juce::Label");
    EXPECT_EQ (caption["text"].toString(), "Hello");
    EXPECT_EQ ((int) caption["x"], 50);
    EXPECT_EQ ((int) caption["y"], 70);
    EXPECT_EQ ((int) caption["w"], 100);
    EXPECT_EQ ((int) caption["depth"], 2);
    const auto press = find ("Press");
    ASSERT_TRUE (press.isObject());
    EXPECT_EQ (press["text"].toString(), "Press");
    EXPECT_TRUE ((bool) press["on"]);
    EXPECT_TRUE ((bool) press["pressable"]);
    EXPECT_FALSE (find ("hidden").isObject()) << "a hidden component is described";
}

TEST_F (StandaloneTestProbeTest, PollWritesTheDescriptionAndTakesTheMidiFile)
{
    // This only picks an unused name and creates nothing, so the folder has to exist by the time
    // the probe is constructed: midi.in is written into it right after.
    const juce::File folder = juce::File::createTempFile ("probe");
    std::vector<juce::MidiMessage> received;
    {
        StandaloneTestProbe probe (folder, [&] (const juce::MidiMessage& m) { received.push_back (m); });
        ASSERT_TRUE (folder.getChildFile ("midi.in").replaceWithText ("B0 07 64\nC0 02\n"));
        probe.poll();
        EXPECT_TRUE (folder.getChildFile ("ui.jsonl").existsAsFile());
        EXPECT_FALSE (folder.getChildFile ("midi.in").exists()) << "the MIDI file is taken once";
        // With midi.in gone, a second poll delivers nothing more. Were the file read again, four
        // messages would have arrived instead of two.
        probe.poll();
    }
    folder.deleteRecursively();
    ASSERT_EQ (received.size(), 2u);
    EXPECT_TRUE (received[0].isControllerOfType (7));
    EXPECT_TRUE (received[1].isProgramChange());
}
