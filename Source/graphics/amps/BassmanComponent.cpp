/*
 * Supplies the table for the "Amp 5" panel, which BaseAmpComponent turns into widgets. Everything
 * is centred on y = 672, the knobs 119 reference pixels apart and their labels 100 above.
 */
#include "graphics/amps/BassmanComponent.h"

const BaseAmpComponent::Face& BassmanComponent::description()
{
    // The table ends after the reset order, so channelParameter keeps its default of -1 and no
    // channel buttons or lamps are made. Switch 52 is refreshed with the knobs but is not among
    // the parameters the power controls reset.
    static const Face table{
        "Amp 5",
        "AmpSkin5.png",
        {
            {Kind::knob, "KnobAmp5Bass.png", 54, 502, 672, 0.667f, false},
            {Kind::knob, "KnobAmp5Mids.png", 55, 621, 672, 0.667f, false},
            {Kind::knob, "KnobAmp5Treble.png", 56, 740, 672, 0.667f, false},
            {Kind::knob, "KnobAmp5Presence.png", 57, 859, 672, 0.667f, false},
            {Kind::knob, "KnobAmp5Gain.png", 53, 978, 672, 0.667f, false},
            {Kind::knob, "KnobAmp5Master.png", 58, 1097, 672, 0.667f, false},
            {Kind::toggle, "ButtonAmp5BrightNormal.png", 52, 1248, 672, 0.667f, true},
            {Kind::powerSwitch, "ButtonAmp5PowerSwitch.png", -1, 335, 672, 0.667f, false},
            {Kind::powerLamp, "ButtonAmp5PowerLED.png", -1, 398, 672, 0.667f, true},
        },
        572, // value labels above the knobs
        {53, 54, 55, 56, 57, 58, 52},
        {54, 55, 56, 57, 53, 58},
    };
    return table;
}

BassmanComponent::BassmanComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    buildFace (description());
}

BassmanComponent::~BassmanComponent() = default;
