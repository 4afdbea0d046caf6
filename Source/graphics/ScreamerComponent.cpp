/*
 * Sets up the overdrive pedal on top of PedalComponent, with three knobs tied to their parameters
 * and labels, and lays them out on resize.
 */
#include "graphics/ScreamerComponent.h"

ScreamerComponent::ScreamerComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : PedalComponent (p, name, "Screamer", "PedalScreamerB.png", "ButtonLEDScreamer.png", statusParameter,
                      "Overdrive Status")
    , drive (knobStrip(), knobFrames, false, {})
    , level (knobStrip(), knobFrames, false, {})
    , tone (knobStrip(), knobFrames, false, {})
{
    // One mapper serves all three knobs, so changing its range or unit changes every label.
    const Corvane::ParameterTextToValueMapper zeroToTen (0.0f, 10.0f, Corvane::ScaleType::linear, 1, "");
    addKnob (drive, driveParameter, driveLabel, zeroToTen);
    addKnob (level, levelParameter, levelLabel, zeroToTen);
    addKnob (tone, toneParameter, toneLabel, zeroToTen);
    setReferenceSize (referenceSize, referenceSize);
}

void ScreamerComponent::onResize()
{
    placeKnobsAndStatus (drive, level, tone);
    auto* helper = getResizeHelper();
    // These centres belong to the knob order passed above; swapping knobs there means swapping
    // labels here.
    helper->setCenterPreservingSize (driveLabel, 244, 261);
    helper->setCenterPreservingSize (toneLabel, 406, 261);
    helper->setCenterPreservingSize (levelLabel, 400, 145);
}
