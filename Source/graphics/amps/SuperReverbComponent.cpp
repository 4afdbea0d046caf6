/*
 * Supplies the table for the "Amp 4" panel, built and run by BaseAmpComponent. The knobs stand 130
 * reference pixels apart and the power switch continues that spacing, from 1127 to 1257.
 */
#include "graphics/amps/SuperReverbComponent.h"

const BaseAmpComponent::Face& SuperReverbComponent::description()
{
    // There is no power lamp, so the switch alone resets the knobs. Parameter 45, the toggle, is
    // refreshed last and left out of the reset.
    static const Face table{
        "Amp 4",
        "AmpSkin4Alt.png",
        {
            {Kind::toggle, "ButtonAmp4BrightNormal.png", 45, 347, 414, 0.62f, true},
            {Kind::knob, "KnobAmp4Bass.png", 47, 477, 412, 0.62f, false},
            {Kind::knob, "KnobAmp4Mids.png", 48, 607, 412, 0.62f, false},
            {Kind::knob, "KnobAmp4Treble.png", 49, 737, 412, 0.62f, false},
            {Kind::knob, "KnobAmp4Presence.png", 50, 867, 412, 0.62f, false},
            {Kind::knob, "KnobAmp4Gain.png", 46, 997, 412, 0.62f, false},
            {Kind::knob, "KnobAmp4Master.png", 51, 1127, 412, 0.62f, false},
            {Kind::powerSwitch, "ButtonAmp4Power.png", -1, 1257, 412, 0.62f, true},
        },
        482, // value labels below the knobs
        {46, 47, 48, 49, 50, 51, 45},
        {47, 48, 49, 50, 46, 51},
    };
    return table;
}

SuperReverbComponent::SuperReverbComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    buildFace (description());
}

SuperReverbComponent::~SuperReverbComponent() = default;
