/*
 * Stacks a note box and a deviation meter and refreshes both from the processor's tuner. The
 * constructor fixes colours and front-to-back order, each idle pass copies one reading into the
 * two children, and a resize places them in reference coordinates through the resize helper.
 */
#include "graphics/popups/TunerMiniComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/popups/TunerReadout.h"

TunerMiniComponent::TunerMiniComponent (QRVVelmoraQJAudioApplication& p)
    : Corvane::juce_ext::AudioApplicationEditor (p, "TunerMiniView"),
      processor (p),
      meter (DravelLookAndFeel::getThemePrimaryColour(), 100, "tunerMiniMeter")
{
    // The second false covers the children too, so a click on the meter or the note box also
    // passes through.
    setInterceptsMouseClicks (false, false);

    meter.setSize (static_cast<int> (referenceWidth * 0.9), 12);
    meter.setBackgroundColour (juce::Colours::transparentBlack);
    meter.setOutlineColour (juce::Colours::transparentBlack);
    addAndMakeVisible (meter);

    noteDisplay.setSize (64, 54);
    noteDisplay.setColour (juce::Label::backgroundColourId, DravelLookAndFeel::getThemeBackgroundColourBrighter());
    noteDisplay.setMinimumHorizontalScale (0.5f);
    noteDisplay.setFont (juce::Font (DravelLookAndFeel::Fonts::getLCDFont()).withHeight (18.0f));
    noteDisplay.setText (TunerReadout::getNoteName (0), juce::dontSendNotification);
    addAndMakeVisible (noteDisplay);
    // The meter's strip lies over the lower edge of the note box: keep it in front, or the box hides it.
    meter.toFront (false);

    setReferenceSize (referenceWidth, referenceHeight);
}

TunerMiniComponent::~TunerMiniComponent() = default;

void TunerMiniComponent::onIdle()
{
    auto& tuner = processor.getTuner();
    Corvane::GuitarTuner::State state;
    tuner.getCurrentState (state);
    meter.setValue (static_cast<float> (tuner.getCurrentPitchSmoothed()));
    meter.setReadingShown (state.hasPitch);
    // Without a pitch the box goes blank rather than keeping the last note.
    noteDisplay.setText (state.hasPitch ? TunerReadout::getNoteName (state.noteClass) : juce::String(),
                         juce::dontSendNotification);
}

void TunerMiniComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    // In reference units the meter's centre is y = 72 (104 x 0.7, truncated); at 12 high it spans
    // 66 to 78, inside the note box's 25 to 79.
    helper->setCenter (meter, referenceWidth / 2, static_cast<int> (referenceHeight * 0.7));
    helper->setCenter (noteDisplay, referenceWidth / 2, 52);
    // The height starts from the constant 34, not the current height, so repeated resizes don't
    // compound: a ratio of 0.5 gives 17.
    noteDisplay.setFont (noteDisplay.getFont().withHeight (34.0f * static_cast<float> (helper->getRatio())));
}
