/*
 * Shows the preset list and input level of the application and passes the user's changes back to
 * it. The application holds the state: the callbacks set in the constructor write to it, and
 * timerCallback() reads it again to pick up changes made elsewhere. Updates in that direction use
 * dontSendNotification, otherwise they would come back through the callbacks as if the user had
 * made them.
 */
#include "ApplicationEditorStandIn.h"

#include "QRVVelmoraQJAudioApplication.h"

ApplicationEditorStandIn::ApplicationEditorStandIn (QRVVelmoraQJAudioApplication& p)
    : juce::AudioProcessorEditor (p), application (p)
{
    const auto& scaleValue = application.getSessionMetadataValue (ApplicationMetadata::Session::GUIScalingFactor);
    // Without a numeric scale the editor opens at 0.75, that is 1200 x 675, which lies within the
    // resize limits and keeps their 16:9 ratio.
    const double scale = scaleValue.isNumeric() ? scaleValue.numericValue<double>() : 0.75;

    title.setText ("QRV Velmora - Ardmoor", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (40.0f));
    addAndMakeVisible (title);

    presets.setWantsKeyboardFocus (true);
    presets.onChange = [this] {
        const int index = presets.getSelectedItemIndex();
        // The index is -1 while no item is selected, and that must not reach the application as a
        // program number.
        if (index >= 0)
            application.setCurrentProgram (index, false);
    };
    addAndMakeVisible (presets);
    refreshPresetList();

    inputLevel.setRange (0.0, 1.0, 0.01);
    inputLevel.setValue (application.getSessionMetadataValue (ApplicationMetadata::Session::InputLevel)
                             .numericValue<double>(),
                         juce::dontSendNotification);
    inputLevel.onValueChange = [this] {
        application.setSessionMetadataValue (ApplicationMetadata::Session::InputLevel,
                                             Corvane::Variant (inputLevel.getValue()));
    };
    addAndMakeVisible (inputLevel);
    inputLevelLabel.attachToComponent (&inputLevel, true);

    setResizeLimits (800, 450, 1600, 900);
    getConstrainer()->setFixedAspectRatio (1600.0 / 900.0);
    setSize (juce::roundToInt (1600 * scale), juce::roundToInt (900 * scale));
}

ApplicationEditorStandIn::~ApplicationEditorStandIn() = default;

void ApplicationEditorStandIn::refreshPresetList()
{
    presets.clear (juce::dontSendNotification);
    auto* bank = application.getProgramBanks().getDefaultProgramBank();
    // The list has been cleared by now, so without a bank it stays empty.
    if (bank == nullptr)
        return;
    // JUCE reserves item id 0 for "nothing selected", so ids run from 1 while the selection below
    // uses the index from 0.
    for (int i = 0; i < bank->size(); ++i)
        presets.addItem ((*bank)[i].getName().toJuceString(), i + 1);
    presets.setSelectedItemIndex (bank->getDefaultProgramIndex(), juce::dontSendNotification);
}

void ApplicationEditorStandIn::timerCallback()
{
    auto* bank = application.getProgramBanks().getDefaultProgramBank();
    // Rebuilds only when the count or the selection differs, so an unchanged list is left alone on
    // each tick.
    if (bank != nullptr && (presets.getNumItems() != bank->size()
                            || presets.getSelectedItemIndex() != bank->getDefaultProgramIndex()))
        refreshPresetList();
    const auto& level = application.getSessionMetadataValue (ApplicationMetadata::Session::InputLevel);
    // While the mouse button is held the user's drag wins; otherwise a tick could pull the slider
    // from under the pointer.
    if (level.isNumeric() && ! inputLevel.isMouseButtonDown())
        inputLevel.setValue (level.numericValue<double>(), juce::dontSendNotification);
}

void ApplicationEditorStandIn::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    if (tunerVisible)
    {
        g.setColour (juce::Colours::white);
        g.drawText ("Tuner", getLocalBounds().removeFromBottom (40), juce::Justification::centred);
    }
}

void ApplicationEditorStandIn::resized()
{
    auto area = getLocalBounds().reduced (20);
    // At 1200 x 675 the reduced area is 1160 x 635: the title takes the top 317 pixels, then the
    // selector gets a 36 pixel row, centred and at most 400 wide.
    title.setBounds (area.removeFromTop (area.getHeight() / 2));
    presets.setBounds (area.removeFromTop (36).withSizeKeepingCentre (juce::jmin (400, area.getWidth()), 36));
    area.removeFromTop (20);
    inputLevel.setBounds (area.removeFromTop (30).withSizeKeepingCentre (juce::jmin (400, area.getWidth()), 30));
}
