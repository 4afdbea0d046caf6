#pragma once

#include "graphics/popups/BasePopupComponent.h"

#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/VectorVerticalMeter.h>

/** The modal panel that calibrates the input level. The player picks the pickup type and plays; every
    louder input peak the processor holds sets the session "InputLevel" so that the input gain brings that
    peak to the pickup's target level (0.5, 1.0 or 2.0). The panel shows the level as a knob (display
    only) and in dB, and the first input channel on a meter. The footer owns it, drives its idle passes
    while it shows and shows or hides it; its close button or Escape hide it too. */
class InputLevelListenerComponent : public BasePopupComponent
{
public:
    enum PickupType
    {
        lowOutput = 1,
        mediumOutput = 2,
        highOutput = 3
    };

    static constexpr int referenceWidth = 798;
    static constexpr int referenceHeight = 360;

    explicit InputLevelListenerComponent (QRVVelmoraQJAudioApplication& processor);
    ~InputLevelListenerComponent() override;

    /** The level a pickup aims the loudest peak at: 0.5, 1.0, 2.0; 1.0 for any other id. */
    static float getPickupFactor (int pickupType);
    /** The "InputLevel" value (0..1) that brings the held peak p (> 0) to the pickup factor k:
        g = 20 log10 (k / p) - 6 dB, clamped to ±12 dB and mapped linearly onto 0..1. */
    static float calibratedLevel (float peak, float pickupFactor);
    /** The shown level of an "InputLevel" value: 24 x - 12 dB. */
    static float levelToDecibels (float level);

    int getPickupType() const { return pickupType; }
    float getLastPeakUsed() const { return lastPeakUsed; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void onIdle() override;
    void onResize() override;

    // The children, for the footer's layout and for tests.
    juce::ComboBox& getPickupSelector() { return pickupSelector; }
    juce::Label& getLevelLabel() { return levelLabel; }
    juce::Label& getInstructions() { return instructions; }
    juce::Button& getCloseButton() { return *closeButton; }
    FilmStripKnob& getLevelKnob() { return levelKnob; }
    VectorVerticalMeter& getMeter() { return meter; }

private:
    float readLevel();

    AutoResizableLabel title { "title", "Input Level Listener" };
    std::unique_ptr<IconButton> closeButton;
    VectorVerticalMeter meter;
    FilmStripKnob levelKnob;
    juce::ComboBox pickupSelector { "pickupSelector" };
    AutoResizableLabel levelLabel { "levelLabel", juce::String() };
    AutoResizableLabel instructions { "instructions", juce::String() };
    AutoResizableLabel pickupCaption { "pickupCaption", "Pickup Type" };

    int pickupType = mediumOutput;
    int notifiedSelectorId = mediumOutput; ///< the selector's id its last delivered notification saw
    float lastPeakUsed = 0.0f;
    float lastLevelShown = -200.0f;
};
