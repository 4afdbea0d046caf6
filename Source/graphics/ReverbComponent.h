#pragma once

#include "application/ApplicationParameters.h"
#include "graphics/PedalComponent.h"

/** The reverb pedal: mix (wet level), time and pre-delay knobs, the switch that runs the reverb before
    the amplifier or after the cabinet, the footswitch and its lamp. */
class ReverbComponent : public PedalComponent
{
public:
    static constexpr int statusParameter = ApplicationParameters::ReverbStatus,
                         mixParameter = ApplicationParameters::ReverbWetLevel,
                         preDelayParameter = ApplicationParameters::ReverbPreDelay,
                         timeParameter = ApplicationParameters::ReverbTime,
                         positionParameter = ApplicationParameters::ReverbPosition;

    ReverbComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);

    void onResize() override;

    FilmStripKnob& getMixKnob() { return mix; }
    FilmStripKnob& getTimeKnob() { return time; }
    FilmStripKnob& getPreDelayKnob() { return preDelay; }
    FilmStripToggleButton& getPrePostSwitch() { return prePost; }
    KnobListeningValueLabel& getMixLabel() { return mixLabel; }
    KnobListeningValueLabel& getTimeLabel() { return timeLabel; }
    KnobListeningValueLabel& getPreDelayLabel() { return preDelayLabel; }

private:
    FilmStripKnob mix, time, preDelay;
    FilmStripToggleButton prePost;
    KnobListeningValueLabel mixLabel, timeLabel, preDelayLabel;
};
