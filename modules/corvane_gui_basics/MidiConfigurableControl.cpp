#include <corvane_gui_basics/MidiConfigurableControl.h>

MidiConfigurableControl::MidiConfigurableControl() : selfReference (std::make_shared<MidiConfigurableControl*> (this))
{
}

MidiConfigurableControl::~MidiConfigurableControl() = default;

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
        const std::weak_ptr<MidiConfigurableControl*> self = selfReference;
        for (int type : { (int) Corvane::MidiBinding::Type::Preset, (int) Corvane::MidiBinding::Type::Global })
            addConfigurationMenuItem (type == Corvane::MidiBinding::Type::Preset ? presetLearnItemText : globalLearnItemText,
                                      [self, type] {
                                          if (const auto control = self.lock())
                                              (*control)->requestMidiLearn (type);
                                      });
        addConfigurationMenuSeparator();
    }
    midiLearnListener = listener;
}

void MidiConfigurableControl::requestMidiLearn (int bindingType)
{
    if (midiLearnListener == nullptr)
        return;

    MidiLearnRequest request (bindingType, midiLearnData);
    if (requestPreprocessor != nullptr && requestPreprocessor->callback)
        requestPreprocessor->callback (request);
    midiLearnListener->onMidiLearn (request);
}

const ConfigurableControl::ConfigurationMenuItemStatusChecker* MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker()
{
    static const ConfigurationMenuItemStatusChecker checker (
        [] (int, const juce::String& text) { return text != presetLearnItemText; }, nullptr);
    return &checker;
}
