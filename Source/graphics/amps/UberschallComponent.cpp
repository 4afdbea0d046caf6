/*
 * Supplies the table for the "Amp 1" panel to BaseAmpComponent, which does the rest. Switch, lamp
 * and seven knobs form one row at steps of 95 reference pixels, from x = 372 to 1132.
 */
#include "graphics/amps/UberschallComponent.h"

const BaseAmpComponent::Face& UberschallComponent::description()
{
    // The reset order follows the knobs from left to right, while the refresh order starts at 25
    // and ends with 24. Both must name a new knob if it is to be refreshed and reset.
    static const Face table{
        "Amp 1",
        "AmpSkin1.png",
        {
            {Kind::knob, "KnobAmp1Bass.png", 26, 562, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Middle.png", 27, 657, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Treble.png", 28, 752, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Presence.png", 29, 847, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Contour.png", 24, 942, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Gain.png", 25, 1037, 603, 0.62f, false},
            {Kind::knob, "KnobAmp1Master.png", 30, 1132, 603, 0.62f, false},
            {Kind::powerSwitch, "ButtonAmp1PowerSwitch.png", -1, 372, 603, 0.62f, true},
            {Kind::powerLamp, "ButtonAmp1PowerLED.png", -1, 467, 603, 0.62f, true},
        },
        662, // value labels below the knobs
        {25, 26, 27, 28, 29, 30, 24},
        {26, 27, 28, 29, 24, 25, 30},
    };
    return table;
}

UberschallComponent::UberschallComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    buildFace (description());
}

UberschallComponent::~UberschallComponent() = default;
