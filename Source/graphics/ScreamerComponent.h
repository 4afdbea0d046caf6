/*
 * Declares the overdrive pedal's panel on top of PedalComponent, with three knobs and a value
 * label for each, all held by value.
 */
#pragma once

#include "application/ApplicationParameters.h"
#include "graphics/PedalComponent.h"

/** The overdrive pedal: drive, level and tone knobs (0 to 10 on their value labels), the footswitch and
    its lamp. */
class ScreamerComponent : public PedalComponent
{
public:
    /* These give the pedal's parameter indices short names, so code handling it need not spell out
       the ApplicationParameters entries. */
    static constexpr int statusParameter = ApplicationParameters::OdStatus, driveParameter = ApplicationParameters::OdDrive,
                         toneParameter = ApplicationParameters::OdTone, levelParameter = ApplicationParameters::OdLevel;

    ScreamerComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);

    void onResize() override;

    FilmStripKnob& getDriveKnob() { return drive; }
    FilmStripKnob& getLevelKnob() { return level; }
    FilmStripKnob& getToneKnob() { return tone; }
    KnobListeningValueLabel& getDriveLabel() { return driveLabel; }
    KnobListeningValueLabel& getLevelLabel() { return levelLabel; }
    KnobListeningValueLabel& getToneLabel() { return toneLabel; }

private:
    FilmStripKnob drive, level, tone;
    /* Declared after the knobs, so the labels are destroyed before the knobs they listen to. */
    KnobListeningValueLabel driveLabel, levelLabel, toneLabel;
};
