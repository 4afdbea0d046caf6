/*
 * Runs an optional callback before the list opens, so items added there already appear in it.
 */
#include <corvane_gui_basics/ComboBoxWithClickCallback.h>

ComboBoxWithClickCallback::ComboBoxWithClickCallback (const juce::String& name)
    : MidiConfigurableComponent<juce::ComboBox> (name)
{
}

void ComboBoxWithClickCallback::showPopup()
{
    if (clickCallback)
        clickCallback();
    juce::ComboBox::showPopup();
}
