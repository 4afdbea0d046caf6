/*
 * Supplies the table for the "Amp 2" panel, from which BaseAmpComponent builds the widgets. The
 * six knobs stand 98 reference pixels apart with labels 90 above them, and the two channel buttons
 * sit one above the other at x = 1146.
 */
#include "graphics/amps/WizardComponent.h"

const BaseAmpComponent::Face& WizardComponent::description()
{
    static const Face table{
        "Amp 2",
        "AmpSkin2.png",
        {
            {Kind::knob, "KnobAmp2Bass.png", 33, 554, 610, 0.6f, false},
            {Kind::knob, "KnobAmp2Mids.png", 34, 652, 610, 0.6f, false},
            {Kind::knob, "KnobAmp2Treble.png", 35, 750, 610, 0.6f, false},
            {Kind::knob, "KnobAmp2Presence.png", 36, 848, 610, 0.6f, false},
            {Kind::knob, "KnobAmp2Gain.png", 32, 946, 610, 0.6f, false},
            {Kind::knob, "KnobAmp2Master.png", 37, 1044, 610, 0.6f, false},
            {Kind::powerSwitch, "ButtonAmp2Powerswitch.png", -1, 392, 610, 0.6f, false},
            {Kind::powerLamp, "ButtonAmp2PowerLED.png", -1, 456, 610, 0.6f, true},
        },
        520, // value labels above the knobs
        {32, 33, 34, 35, 36, 37},
        {33, 34, 35, 36, 32, 37},
        31, // channel: 1.0 lead, 0.0 clean
        {"Lead Channel", 1146, 575, "IndicatorAmp2Lead.png"},
        {"Clean Channel", 1146, 646, "IndicatorAmp2Clean.png"},
    };
    // The reference stays valid because the table is static. A value of 0.5 or more in parameter
    // 31 lights the lead lamp, anything lower the clean one.
    return table;
}

WizardComponent::WizardComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    buildFace (description());
}

WizardComponent::~WizardComponent() = default;
