#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

#include <functional>

/** A combo box that runs its click callback just before its list opens (an owner can fill the list
    there), with the configuration menu. */
class ComboBoxWithClickCallback : public MidiConfigurableComponent<juce::ComboBox>
{
public:
    explicit ComboBoxWithClickCallback (const juce::String& name);

    void setClickCallback (std::function<void()> callback) { clickCallback = std::move (callback); }

    void showPopup() override;

private:
    std::function<void()> clickCallback;
};
