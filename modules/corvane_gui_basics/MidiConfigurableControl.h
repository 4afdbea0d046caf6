#pragma once

#include <corvane_gui_basics/ConfigurableControl.h>

#include <corvane_components/MidiLearnListener.h>

#include <functional>

/** A configurable control that can ask the application to learn a MIDI binding for what it drives: the
    first listener set gives its menu the items "MIDI Learn - Preset" and "MIDI Learn - Global", and
    choosing one sends a MidiLearnRequest (type 0 or 1 with a copy of the control's learn data) to the
    listener, after an optional preprocessor has amended it. */
class MidiConfigurableControl : public ConfigurableControl
{
public:
    static constexpr const char* presetLearnItemText = "MIDI Learn - Preset";
    static constexpr const char* globalLearnItemText = "MIDI Learn - Global";

    /** May amend a request before it is sent (for example to add the names of a preset to recall). */
    class MidiLearnRequestPreprocessor
    {
    public:
        explicit MidiLearnRequestPreprocessor (std::function<void (MidiLearnRequest&)> cb) : callback (std::move (cb)) {}

        std::function<void (MidiLearnRequest&)> callback;
    };

    MidiConfigurableControl() = default;

    /** Sets the listener (see setMidiLearnListener), then copies the data and keeps the preprocessor
        pointer (not owned; may be null). */
    void setMidiLearn (MidiLearnListener* listener, const MidiLearnRequest::Data& data,
                       const MidiLearnRequestPreprocessor* preprocessor = nullptr);

    /** The first listener ever set appends a separator, the two learn items and a separator to the menu;
        later calls only replace the listener. Not owned. */
    void setMidiLearnListener (MidiLearnListener* listener);

    MidiLearnListener* getMidiLearnListener() const { return midiLearnListener; }
    const MidiLearnRequest::Data& getMidiLearnData() const { return midiLearnData; }

    /** Sends a learn request of the given binding type as the menu items do; nothing without a listener. */
    void requestMidiLearn (int bindingType);

    /** One shared checker, kept until exit, that disables "MIDI Learn - Preset" (for targets that may only
        be bound globally) and ticks nothing. */
    static const ConfigurationMenuItemStatusChecker* getGlobalOnlyMenuItemStatusChecker();

private:
    MidiLearnRequest::Data midiLearnData;
    MidiLearnListener* midiLearnListener = nullptr;
    const MidiLearnRequestPreprocessor* requestPreprocessor = nullptr;
};
