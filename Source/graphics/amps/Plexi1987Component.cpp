/*
 * Supplies the table for the "Amp 3" panel; BaseAmpComponent builds the widgets and keeps them up
 * to date. Six knobs stand 93 reference pixels apart, with labels 92 above them, and two channel
 * buttons share x = 1127.
 */
#include "graphics/amps/Plexi1987Component.h"

const BaseAmpComponent::Face& Plexi1987Component::description()
{
    // The knobs are a little larger than the switches; 0.6667 on purpose, not 2/3.
    static const Face table{
        "Amp 3",
        "AmpSkin3.png",
        {
            {Kind::knob, "KnobAmp3Bass.png", 40, 568, 622, 0.6667f, false},
            {Kind::knob, "KnobAmp3Mids.png", 41, 661, 622, 0.6667f, false},
            {Kind::knob, "KnobAmp3Treble.png", 42, 754, 622, 0.6667f, false},
            {Kind::knob, "KnobAmp3Presence.png", 43, 847, 622, 0.6667f, false},
            {Kind::knob, "KnobAmp3Gain.png", 39, 940, 622, 0.6667f, false},
            {Kind::knob, "KnobAmp3Master.png", 44, 1033, 622, 0.6667f, false},
            {Kind::powerSwitch, "ButtonAmp3PowerSwitch.png", -1, 415, 622, 0.6f, false},
            {Kind::powerLamp, "ButtonAmp3PowerLED.png", -1, 475, 622, 0.62f, true},
        },
        530, // value labels above the knobs
        {39, 40, 41, 42, 43, 44},
        {40, 41, 42, 43, 39, 44},
        38, // mode: 1.0 bright, 0.0 normal
        {"Bright Channel", 1127, 590, "IndicatorAmp3Bright.png"},
        {"Normal Channel", 1127, 658, "IndicatorAmp3Clean.png"},
    };
    // Parameter 38 is neither a control nor in the refresh order: refreshFace reads it separately
    // as the channel. The button centres are 68 apart, so two 40-pixel squares do not overlap.
    return table;
}

Plexi1987Component::Plexi1987Component (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    buildFace (description());
}

Plexi1987Component::~Plexi1987Component() = default;
