/*
 * Exposes a running JUCE application to an outside script through files in one folder. A 200 ms
 * timer drives poll(), which flushes recorded stalls, writes the first-block time once it is
 * known, replaces the snapshot of the component tree and hands waiting MIDI lines to the sink. A
 * separate 5 ms timer measures how late the message thread serves it, and a tiny component placed
 * on the window reports the first paint, which can also start that measurement. The parts share
 * the folder and the stall watch without locks, because they run on the message thread.
 */
#include "StandaloneTestProbe.h"

#include <corvane_gui_basics/EditOnClickField.h>

#include <chrono>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace
{
// Gives the dynamic type in readable form. __cxa_demangle allocates its text with malloc, hence
// std::free as the deleter. If demangling fails, the raw typeid name is returned, so the entry
// still has a class.
juce::String className (const juce::Component& c)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> name (abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status),
                                                  std::free);
    return status == 0 && name != nullptr ? juce::String (name.get()) : juce::String (typeid (c).name());
}

/** What the component shows as text, where it is a kind that shows one. */
juce::String shownText (const juce::Component& c)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&c))
        return label->getText();
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getButtonText();
    if (auto* editor = dynamic_cast<const juce::TextEditor*> (&c))
        return editor->getText();
    if (auto* field = dynamic_cast<const EditOnClickField*> (&c))
        return field->getText();
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
        return box->getText();
    return {};
}

// Writes a component before its children, so a reader can rebuild the tree from the depth values.
// An invisible component ends the walk for its whole subtree; testing its own flag is enough,
// since the recursion does not get below a hidden parent.
void describe (juce::Component& c, int window, int depth, juce::String& out)
{
    if (! c.isVisible())
        return;
    auto* entry = new juce::DynamicObject();
    const auto bounds = c.getScreenBounds();
    entry->setProperty ("window", window);
    entry->setProperty ("depth", depth);
    entry->setProperty ("class", className (c));
    entry->setProperty ("name", c.getName());
    entry->setProperty ("x", bounds.getX());
    entry->setProperty ("y", bounds.getY());
    entry->setProperty ("w", bounds.getWidth());
    entry->setProperty ("h", bounds.getHeight());
    entry->setProperty ("enabled", c.isEnabled());
    entry->setProperty ("modal", c.isCurrentlyModal (false));
    entry->setProperty ("focused", c.hasKeyboardFocus (false));
    entry->setProperty ("text", shownText (c));
    // The component's own title and description are the fallback. Where an accessibility handler
    // exists its answers replace them, and value stays empty without one.
    juce::String title = c.getTitle(), description = c.getDescription(), value;
    if (auto* handler = c.getAccessibilityHandler())
    {
        title = handler->getTitle();
        description = handler->getDescription();
        if (auto* valueInterface = handler->getValueInterface())
            value = valueInterface->getCurrentValueAsString();
        const auto state = handler->getCurrentState();
        entry->setProperty ("highlighted", state.isSelected() || handler->hasFocus (false));
        entry->setProperty ("checked", state.isChecked());
        // A disabled menu item offers no press action; a button or an enabled item does.
        entry->setProperty ("pressable", handler->getActions().contains (juce::AccessibilityActionType::press));
    }
    entry->setProperty ("title", title);
    entry->setProperty ("description", description);
    entry->setProperty ("value", value);
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        entry->setProperty ("on", button->getToggleState());
    // The var takes a counted reference to the DynamicObject and frees it after this line. The
    // true asks for JSON on a single line, which the one-object-per-line format depends on.
    out << juce::JSON::toString (juce::var (entry), true) << "\n";

    for (auto* child : c.getChildren())
        describe (*child, window, depth + 1, out);
}
/** A transparent two-pixel speck on top of the window: it is painted last in the window's first paint, and
    then writes the time of that paint and hides itself. */
class FirstPaintMark : public juce::Component
{
public:
    FirstPaintMark (juce::File fileToWrite, std::function<void (juce::int64)> onFirstPaint)
        : file (std::move (fileToWrite)), firstPaint (std::move (onFirstPaint))
    {
        // The mark must not disturb what it measures: clicks pass through to whatever lies
        // beneath, and the window still paints under it.
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
        // Siblings paint from back to front, so staying in front, even of components added later,
        // makes this paint come after theirs.
        setAlwaysOnTop (true);
        setAccessible (false);
    }

    void paint (juce::Graphics&) override
    {
        // Another repaint can arrive before the deferred hide has run; it must not overwrite the
        // first time.
        if (written)
            return;
        written = true;
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
        file.replaceWithText (juce::String (now));
        if (firstPaint != nullptr)
            firstPaint (now);
        // Hiding waits for the next message because it would otherwise change the component tree
        // in the middle of painting it. The SafePointer covers a mark deleted before that message
        // is handled.
        juce::Component::SafePointer<juce::Component> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->setVisible (false);
        });
    }

private:
    juce::File file;
    std::function<void (juce::int64)> firstPaint;
    bool written = false;
};

juce::int64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** A timer due every few milliseconds that notes how late it came whenever it came late by more than a
    little: the message thread was busy elsewhere for that long. The watch begins at its first tick, or
    earlier when told where (the window's first paint: the stretch from there to the message loop counts). */
class StallWatch : public juce::Timer
{
public:
    // Files left by an earlier run go first, so what a script finds belongs to this run.
    StallWatch (juce::File stallsFile, juce::File sinceFile) : file (std::move (stallsFile)), since (std::move (sinceFile))
    {
        file.deleteFile();
        since.deleteFile();
        startTimer (intervalMs);
    }

    /** Counts from `ns` (steady clock) on, unless the watch has begun already. */
    void beginAt (juce::int64 ns)
    {
        // Zero stands for not begun, and the first caller wins: once a paint has set last, the
        // tick's own call to beginAt changes nothing.
        if (last != 0)
            return;
        last = ns;
        since.replaceWithText (juce::String (ns));
    }

    ~StallWatch() override
    {
        stopTimer();
        flush();
    }

    void timerCallback() override
    {
        const auto now = steadyNanoseconds();
        beginAt (now);
        // Lateness is the gap since the previous tick less the interval. A gap of 32 ms gives 27.0
        // and is noted; a gap of 25 ms gives 20, which is not above the limit. On the tick that
        // begins the watch, last equals now and the result is -5.
        const double late = static_cast<double> (now - last) / 1.0e6 - intervalMs;
        if (late > reportedAboveMs)
            pending << juce::String (now) << " " << juce::String (late, 1) << "\n";
        last = now;
    }

    // Writing is left to poll() and the destructor, so the timer callback merely extends a string
    // and adds little to the delay it measures.
    void flush()
    {
        if (pending.isNotEmpty())
            file.appendText (pending);
        pending.clear();
    }

private:
    static constexpr int intervalMs = 5;
    static constexpr double reportedAboveMs = 20.0;
    juce::File file, since;
    juce::int64 last = 0;
    juce::String pending;
};
} // namespace

StandaloneTestProbe::StandaloneTestProbe (const juce::File& f, MidiSink midiSink) : folder (f), sink (std::move (midiSink))
{
    folder.createDirectory();
    // Present from construction on, which poll() and the first-paint callback rely on when they
    // dereference it unchecked.
    stallWatch = std::make_unique<StallWatch> (folder.getChildFile ("stalls"), folder.getChildFile ("stalls_since"));
    startTimer (200);
}

StandaloneTestProbe::~StandaloneTestProbe()
{
    // Polling stops before the members go. The stall watch then writes its remaining stalls as it
    // is destroyed.
    stopTimer();
}

void StandaloneTestProbe::watchFirstPaint (juce::Component& window)
{
    folder.getChildFile ("first_paint").deleteFile();
    // The cast holds because stallWatch is given nothing but a StallWatch. The probe owns the
    // mark, so the captured this outlives the callback.
    firstPaintMark = std::make_unique<FirstPaintMark> (folder.getChildFile ("first_paint"), [this] (juce::int64 ns) {
        static_cast<StallWatch&> (*stallWatch).beginAt (ns);
    });
    window.addAndMakeVisible (*firstPaintMark);
    // The position is taken once, so the window should have its size by now; the mark is not moved
    // when the window is resized.
    firstPaintMark->setBounds (window.getLocalBounds().withSizeKeepingCentre (2, 2));
}

void StandaloneTestProbe::watchFirstBlock (std::function<std::chrono::steady_clock::time_point()> firstBlockTime)
{
    folder.getChildFile ("first_callback").deleteFile();
    firstBlock = std::move (firstBlockTime);
}

std::unique_ptr<StandaloneTestProbe> StandaloneTestProbe::fromEnvironment (MidiSink midiSink)
{
    const juce::String path = juce::SystemStats::getEnvironmentVariable ("ARDMOOR_TEST_PROBE", {});
    // A relative path gives no probe either, as juce::File needs an absolute one.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    return std::make_unique<StandaloneTestProbe> (juce::File (path), std::move (midiSink));
}

juce::String StandaloneTestProbe::describeDesktop()
{
    juce::String out;
    auto& desktop = juce::Desktop::getInstance();
    // The index becomes the window number in the output. It is a place in the current stacking
    // order, not a lasting identity.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            describe (*window, i, 0, out);
    return out;
}

// Accepts a line only if its bytes form one complete channel message. "B0 07 64" passes, as does
// "C0 05", whose status needs two bytes. "B0 07" fails on length, "B0 07 80" on its last data
// byte, and statuses from F0 up are refused.
juce::Array<juce::MidiMessage> StandaloneTestProbe::parseMidiLines (const juce::String& text)
{
    juce::Array<juce::MidiMessage> messages;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto tokens = juce::StringArray::fromTokens (line.trim(), " ", {});
        // More than three tokens would overrun bytes, so such a line is dropped before the loop. A
        // blank line ends here too.
        if (tokens.isEmpty() || tokens.size() > 3 || tokens[0].isEmpty())
            continue;
        juce::uint8 bytes[3] {};
        bool valid = true;
        for (int i = 0; i < tokens.size(); ++i)
        {
            valid = valid && tokens[i].length() <= 2 && tokens[i].containsOnly ("0123456789abcdefABCDEF");
            bytes[i] = static_cast<juce::uint8> (tokens[i].getHexValue32());
        }
        // A status byte first, data bytes after it, and as many bytes as that status needs.
        valid = valid && bytes[0] >= 0x80 && bytes[0] < 0xf0
                && juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]) == tokens.size();
        for (int i = 1; valid && i < tokens.size(); ++i)
            valid = bytes[i] < 0x80;
        if (valid)
            messages.add (juce::MidiMessage (bytes, tokens.size()));
    }
    return messages;
}

void StandaloneTestProbe::poll()
{
    static_cast<StallWatch&> (*stallWatch).flush();
    if (firstBlock)
        if (const auto time = firstBlock(); time != std::chrono::steady_clock::time_point {})
        {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (time.time_since_epoch()).count();
            folder.getChildFile ("first_callback").replaceWithText (juce::String (ns));
            // One answer is enough: clearing the function stops later polls from asking and
            // rewriting the file.
            firstBlock = nullptr;
        }
    const juce::File out = folder.getChildFile ("ui.jsonl");
    const juce::File temporary = folder.getChildFile ("ui.jsonl.tmp");
    // The text is completed under another name and then moved, so a reader of ui.jsonl does not
    // meet a half-written snapshot. If the write fails, the earlier snapshot stays.
    if (temporary.replaceWithText (describeDesktop()))
        temporary.moveFileTo (out);

    const juce::File midi = folder.getChildFile ("midi.in");
    if (midi.existsAsFile())
    {
        const juce::String text = midi.loadFileAsString();
        // Removed before sending, so the next poll does not play the same lines again. Without a
        // sink the file is still consumed.
        midi.deleteFile();
        if (sink)
            for (auto message : parseMidiLines (text))
            {
                // JUCE stamps device input in seconds of this same counter: 12500 ms becomes 12.5.
                message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                sink (message);
            }
    }
}
