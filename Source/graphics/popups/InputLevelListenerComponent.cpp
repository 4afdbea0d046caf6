/*
 * Turns the loudest input peak since the last restart into a session input level. Each idle pass
 * reads the stored level and the meter, refreshes the display, then stores a new level if a louder
 * peak has arrived. Choosing a pickup or attaching the panel to a parent starts the measurement
 * again. The session value is the single source for the knob and the label, so a level stored in
 * one pass is shown by a later one.
 */
#include "graphics/popups/InputLevelListenerComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <corvane_core/math/Curves.h>

#include <cmath>

namespace
{
using LnF = DravelLookAndFeel;
using Session = ApplicationMetadata::Session;
constexpr float levelKnobScale = 0.75f;

const char* const instructionText = "1. Select your pickup type\n"
                                    "\n"
                                    "2. Set your guitar volume potentiometer to max\n"
                                    "\n"
                                    "3. Adjust your soundcard input level to peak around -6dB\n"
                                    "\n"
                                    "4. Play a few chords (5-10 seconds), the software will automatically adjust the Input "
                                    "Level for best performances";

// A minimum horizontal scale of 1 stops the label from squeezing its text sideways to make it fit.
void styleValueLabel (AutoResizableLabel& label, juce::Justification justification, float fontRatio)
{
    label.setJustificationType (justification);
    label.setFont (juce::Font (LnF::Fonts::getDefaultFont()), fontRatio);
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

// Children get their sizes here, and onResize gives only their centres, both in the units of the
// 798 x 360 reference size.
InputLevelListenerComponent::InputLevelListenerComponent (QRVVelmoraQJAudioApplication& p)
    : BasePopupComponent (p, "InputLevelListenerView"),
      meter (LnF::getThemePrimaryColour(), LnF::getThemePrimaryColour().withBrightness (0.2f), 48, "inputMeter"),
      levelKnob (BinaryResources::getImage ("KnobDefault.png"), 111, false, juce::String(), true)
{
    title.setSize (798, 32);
    meter.setSize (24, 280);
    pickupSelector.setSize (200, 36);
    levelLabel.setSize (128, 36);
    instructions.setSize (512, 280);
    pickupCaption.setSize (128, 36);

    title.setColour (juce::Label::backgroundColourId, LnF::getThemeBackgroundColour());
    title.setColour (juce::Label::outlineColourId, LnF::getThemeBackgroundColour());
    styleTitle (title);
    title.setFont (juce::Font (LnF::Fonts::getDefaultFontBold()), 0.75f);
    addAndMakeVisible (title);

    closeButton = makeCloseButton();
    addAndMakeVisible (*closeButton);

    meter.setEnabled (false);
    meter.setOpaque (true);
    addAndMakeVisible (meter);

    BinaryResources::keepStripAtDrawnSize (levelKnob, "Commons", "KnobDefault.png");
    // The knob only displays the level, so it is disabled and takes no input from the player.
    levelKnob.setEnabled (false);
    addAndMakeVisible (levelKnob);

    // The ids start at 1 because a juce::ComboBox uses 0 for "nothing selected".
    pickupSelector.addItem ("Low Output", lowOutput);
    pickupSelector.addItem ("Medium Output", mediumOutput);
    pickupSelector.addItem ("High Output", highOutput);
    pickupSelector.setSelectedId (mediumOutput, juce::dontSendNotification);
    addMakeVisibleAndListen (pickupSelector);

    levelLabel.setColour (juce::Label::backgroundColourId, LnF::getThemeBackgroundColour());
    levelLabel.setColour (juce::Label::outlineColourId, LnF::getThemeBackgroundColour());
    levelLabel.setColour (juce::Label::textColourId, LnF::getThemeTextColour());
    styleValueLabel (levelLabel, juce::Justification::centred, 0.5f);
    addAndMakeVisible (levelLabel);

    instructions.setText (instructionText, juce::dontSendNotification);
    styleValueLabel (instructions, juce::Justification::topLeft, 0.07f);
    addAndMakeVisible (instructions);

    styleValueLabel (pickupCaption, juce::Justification::centred, 0.5f);
    addAndMakeVisible (pickupCaption);

    levelKnob.setValue (readLevel(), juce::dontSendNotification);
    // This stays last: onResize dereferences closeButton, so the button has to exist before a
    // layout can run.
    setReferenceSize (referenceWidth, referenceHeight);
}

InputLevelListenerComponent::~InputLevelListenerComponent() = default;

float InputLevelListenerComponent::getPickupFactor (int type)
{
    switch (type)
    {
        case lowOutput: return 0.5f;
        case highOutput: return 2.0f;
        default: return 1.0f;
    }
}

float InputLevelListenerComponent::calibratedLevel (float peak, float pickupFactor)
{
    const float g = 20.0f * std::log10 (pickupFactor / peak) - 6.0f;
    if (g >= 12.0f)
        return 1.0f;
    if (g <= -12.0f)
        return 0.0f;
    return Corvane::Math::Curves::applyReverseCurve ((g + 12.0f) / 24.0f, Corvane::ScaleType::linear, 0.0f, 0.0f);
}

float InputLevelListenerComponent::levelToDecibels (float level)
{
    return Corvane::Math::Curves::applyCurve (level, Corvane::ScaleType::linear, 0.0f, 0.0f) * 24.0f - 12.0f;
}

// A missing or non-numeric session value counts as 0, which the label shows as -12 dB.
float InputLevelListenerComponent::readLevel()
{
    const Corvane::Variant& v = getProcessor().getSessionMetadataValue (Session::InputLevel);
    return v.isNumeric() ? v.numericValue<float>() : 0.0f;
}

void InputLevelListenerComponent::parentHierarchyChanged()
{
    BasePopupComponent::parentHierarchyChanged();
    if (getParentComponent() == nullptr)
        return;
    // The held peak and lastPeakUsed are reset together. Clearing only the holder would leave
    // quieter new peaks ignored, and resetting only lastPeakUsed would let the old peak be used
    // again.
    getProcessor().getInputPeakHolder().clear();
    lastPeakUsed = 0.0f;
}

void InputLevelListenerComponent::paint (juce::Graphics& g)
{
    g.fillAll (LnF::getThemeBackgroundColour());
}

void InputLevelListenerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &pickupSelector)
        return;
    pickupType = pickupSelector.getSelectedId();
    notifiedSelectorId = pickupType;
    // A new pickup changes the target, so the level has to be measured afresh from what is played
    // after the choice.
    getProcessor().getInputPeakHolder().clear();
    lastPeakUsed = 0.0f;
}

void InputLevelListenerComponent::onIdle()
{
    auto& processor = getProcessor();
    const float level = readLevel();
    const float shownLevel = levelToDecibels (level);

    const float v = juce::jlimit (0.0f, 1.0f,
                                  processor.getInputMeterLeft().getMemory()
                                      / QRVVelmoraQJAudioApplication::inputMeterScalingFactor);
    // This curve keeps 0 and 1 in place and lifts quiet signals: 0.1 becomes 0.9 / 1.8 = 0.5.
    meter.setValue (9.0f * v / (8.0f * v + 1.0f));

    levelKnob.setValue (level, juce::dontSendNotification);

    // The text is rebuilt only when the level changes. The starting value of -200 lies far below
    // the -12 dB end of the scale, so the first pass fills the label.
    if (shownLevel != lastLevelShown)
    {
        levelLabel.setText (juce::String (shownLevel, 1) + " dB", juce::dontSendNotification);
        lastLevelShown = shownLevel;
    }

    const float peak = processor.getInputPeakHolder().get();
    // Only a peak louder than the last one used counts, so quieter playing leaves the level alone.
    // While the panel is hidden lastPeakUsed stays as it is, and a louder peak still held when the
    // panel shows is used then.
    if (peak > lastPeakUsed && isVisible())
    {
        lastPeakUsed = peak;
        const float newLevel = calibratedLevel (peak, getPickupFactor (pickupType));
        processor.setSessionMetadataValue (Session::InputLevel, Corvane::Variant (static_cast<double> (newLevel)));
    }

    // A selection the player just made whose notification has not arrived yet is left alone.
    if (pickupSelector.getSelectedId() == notifiedSelectorId)
    {
        pickupSelector.setSelectedId (pickupType, juce::dontSendNotification);
        notifiedSelectorId = pickupType;
    }
}

void InputLevelListenerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    // The old scale is dropped before placing the knob, because its pivot belongs to the previous
    // layout.
    levelKnob.setTransform ({});
    helper->setCenter (title, 399, 20);
    helper->setCenter (*closeButton, 778, 20);
    helper->setCenter (meter, 36, 182);
    helper->setCenter (levelKnob, 160, 164);
    helper->setCenter (pickupSelector, 160, 302);
    helper->setCenter (levelLabel, 160, 74);
    helper->setCenter (instructions, 532, 200);
    helper->setCenter (pickupCaption, 160, 266);
    // Shrunk about its own centre, so the knob stays centred where it is placed.
    const auto c = levelKnob.getBounds().toFloat().getCentre();
    // The pivot is the knob's new centre, so a point 40 pixels to its right ends up 30 pixels to
    // its right.
    levelKnob.setTransform (juce::AffineTransform::scale (levelKnobScale, levelKnobScale, c.x, c.y));
}
