/*
 * Supplies the table for the "Amp 6" panel and hands it to BaseAmpComponent, which does the
 * building, refreshing and layout. The knobs stand 98 reference pixels apart, from x = 604 to 996,
 * with their labels 50 below.
 */
#include "graphics/amps/AmpegSVTComponent.h"

const BaseAmpComponent::Face& AmpegSVTComponent::description()
{
    // Built on the first call and shared by later panels; buildFace copies it. Parameter 59 is
    // missing from the control list because the two input buttons write it.
    static const Face table{
        "Amp 6",
        "AmpSkin6.png",
        {
            {Kind::knob, "KnobAmp6Volume.png", 60, 604, 349, 0.61f, false},
            {Kind::knob, "KnobAmp6Treble.png", 66, 702, 349, 0.61f, false},
            {Kind::knob, "KnobAmp6Midrange.png", 64, 800, 349, 0.61f, false},
            {Kind::knob, "KnobAmp6Bass.png", 63, 898, 349, 0.61f, false},
            {Kind::knob, "KnobAmp6MasterVol.png", 67, 996, 349, 0.61f, false},
            {Kind::toggle, "ButtonAmp6UltraHigh.png", 62, 703, 243, 0.61f, true},
            {Kind::threeWay, "ButtonAmp6123.png", 65, 800, 243, 0.61f, false},
            {Kind::threeWay, "ButtonAmp6123.png", 61, 897, 243, 0.61f, false},
            {Kind::powerLamp, "ButtonAmp6PowerLED.png", -1, 1258, 243, 0.61f, true},
            {Kind::powerSwitch, "ButtonAmp6PowerSwitch.png", -1, 1269, 342, 0.61f, true},
        },
        399, // value labels below the knobs
        {60, 63, 64, 66, 67, 61, 65, 62},
        {63, 64, 66, 67, 60},
        59, // input: 1.0 bright, 0.0 normal
        {"Bright Input", 260, 340, "IndicatorAmp6Bright.png"},
        {"Normal Input", 337, 340, "IndicatorAmp6Normal.png"},
    };
    return table;
}

AmpegSVTComponent::AmpegSVTComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : BaseAmpComponent (p, name)
{
    // Called here and not in the base constructor, where virtual calls would not yet reach this
    // class's onResize for the first layout.
    buildFace (description());
}

AmpegSVTComponent::~AmpegSVTComponent() = default;
