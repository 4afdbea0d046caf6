/*
 * Sets up the reverb pedal on top of PedalComponent: the constructor ties each control to its
 * parameter, and onResize places controls and value labels.
 */
#include "graphics/ReverbComponent.h"

using Corvane::ParameterTextToValueMapper;
using Corvane::ScaleType;

ReverbComponent::ReverbComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : PedalComponent (p, name, "Reverb", "PedalReverb.png", "ButtonLEDReverb.png", statusParameter, "Reverb Status")
    , mix (knobStrip(), knobFrames, false, {})
    , time (knobStrip(), knobFrames, false, {})
    , preDelay (knobStrip(), knobFrames, false, {})
    , prePost (commonPicture ("ButtonPrePost.png"), true, {})
{
    addKnob (mix, mixParameter, mixLabel, ParameterTextToValueMapper (0.0f, 100.0f, ScaleType::linear, 1, "%"));
    // The unit is empty, so time reads as a plain 0 to 10 scale, unlike the pre-delay in ms.
    addKnob (time, timeParameter, timeLabel, ParameterTextToValueMapper (0.0f, 10.0f, ScaleType::linear, 1, ""));
    addKnob (preDelay, preDelayParameter, preDelayLabel,
             ParameterTextToValueMapper (0.0f, 200.0f, ScaleType::linear, 0, "ms"));
    addSwitch (prePost, positionParameter, true);
    setReferenceSize (referenceSize, referenceSize);
}

void ReverbComponent::onResize()
{
    // The order of the knobs matters: the second one, time, has its label higher up (y 145) than
    // the other two (y 261).
    placeKnobsAndStatus (mix, time, preDelay);
    place (prePost, prePostScale, 325, 325);
    auto* helper = getResizeHelper();
    helper->setCenterPreservingSize (mixLabel, 244, 261);
    helper->setCenterPreservingSize (preDelayLabel, 406, 261);
    helper->setCenterPreservingSize (timeLabel, 400, 145);
}
