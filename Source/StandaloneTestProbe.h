#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

/** A window-side probe for scripted runs of the stand-alone application. It exists only when the
    environment variable ARDMOOR_TEST_PROBE names a folder; the application makes none otherwise.

    Five times a second it writes "<folder>/ui.jsonl": one JSON object per showing component of every
    window on the desktop (main window, menus, alert and file-chooser windows), with its screen bounds and
    what it shows or says to a screen reader (title, text, description, value, toggle state). A script
    reads note names, dialog texts and menu items from it and clicks where they are.

    It also takes MIDI for machines without a MIDI device: each line of "<folder>/midi.in" ("B0 07 64",
    hexadecimal bytes of one short message) goes to the sink as if a device had sent it; the file is
    removed once read.

    For start-up measurements it notes the window's first paint: "<folder>/first_paint" receives the
    steady clock's time of that paint in nanoseconds (the clock is the system's monotonic clock, which
    another process reads alike), and "<folder>/first_callback" the time of the first device callback
    that ran the processor.

    It watches the message thread for stalls: a timer due every 5 ms notes each time it came more than
    20 ms late, and "<folder>/stalls" receives a line "<steady clock ns at the end> <stall ms>" for each
    (appended five times a second); "<folder>/stalls_since" holds when the watch began: at the window's
    first paint when the probe watches for it (so the work between that paint and the message loop's next
    turn counts as a stall), else at the timer's first tick. Message thread only. */
class StandaloneTestProbe : private juce::Timer
{
public:
    using MidiSink = std::function<void (const juce::MidiMessage&)>;

    StandaloneTestProbe (const juce::File& folder, MidiSink midiSink);
    ~StandaloneTestProbe() override;

    /** The probe for this process, or null when ARDMOOR_TEST_PROBE is unset or empty. */
    static std::unique_ptr<StandaloneTestProbe> fromEnvironment (MidiSink midiSink);

    /** One JSON line per showing component under every desktop window, topmost window last. */
    static juce::String describeDesktop();
    /** The short MIDI messages of the text, one per line of hexadecimal bytes; malformed lines are skipped. */
    static juce::Array<juce::MidiMessage> parseMidiLines (const juce::String& text);

    /** Notes the first paint of the window (which must outlive the probe's mark: the probe goes first), and
        watches for stalls from that paint on. Call it before the window shows. */
    void watchFirstPaint (juce::Component& window);
    /** Notes the first block the processor ran, as the function tells it (steady clock, zero while none
        ran yet); polled with the rest. */
    void watchFirstBlock (std::function<std::chrono::steady_clock::time_point()> firstBlockTime);

    /** Writes the description and takes waiting MIDI now (the timer does this five times a second). */
    void poll();

private:
    void timerCallback() override { poll(); }

    juce::File folder;
    MidiSink sink;
    std::unique_ptr<juce::Component> firstPaintMark;
    std::unique_ptr<juce::Timer> stallWatch;
    std::function<std::chrono::steady_clock::time_point()> firstBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneTestProbe)
};
