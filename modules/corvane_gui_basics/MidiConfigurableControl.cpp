/*
 * Puts MIDI learning into a control's configuration menu and sends the request chosen there. The
 * menu items capture only the control, so listener, data and preprocessor are read when an item is
 * chosen, and replacing them needs no change to the menu.
 */
#include <corvane_gui_basics/MidiConfigurableControl.h>

void MidiConfigurableControl::setMidiLearn (MidiLearnListener* listener, const MidiLearnRequest::Data& data,
                                            const MidiLearnRequestPreprocessor* preprocessor)
{
    setMidiLearnListener (listener);
    midiLearnData = data;
    requestPreprocessor = preprocessor;
}

void MidiConfigurableControl::setMidiLearnListener (MidiLearnListener* listener)
{
    if (midiLearnListener == nullptr && listener != nullptr)
    {
        addConfigurationMenuSeparator();
        addConfigurationMenuItem (presetLearnItemText, [this] { requestMidiLearn (Corvane::MidiBinding::Type::Preset); });
        addConfigurationMenuItem (globalLearnItemText, [this] { requestMidiLearn (Corvane::MidiBinding::Type::Global); });
        addConfigurationMenuSeparator();
    }
    midiLearnListener = listener;
}

void MidiConfigurableControl::requestMidiLearn (int bindingType)
{
    if (midiLearnListener == nullptr)
        return;

    // Each choice builds its own request, so what the preprocessor amends does not carry over to
    // the next one.
    MidiLearnRequest request (bindingType, midiLearnData);
    if (requestPreprocessor != nullptr && requestPreprocessor->callback)
        requestPreprocessor->callback (request);
    midiLearnListener->onMidiLearn (request);
}

const ConfigurableControl::ConfigurationMenuItemStatusChecker* MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker()
{
    // The item's number is ignored and its text alone decides, which lets one checker serve the
    // menus of different controls.
    static const ConfigurationMenuItemStatusChecker checker (
        [] (int, const juce::String& text) { return text != presetLearnItemText; }, nullptr);
    return &checker;
}
