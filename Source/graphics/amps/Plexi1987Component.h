#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the first lead amplifier ("Amp 3"): six knobs in one row, power switch and lamp at its left, and
    the bright and normal mode lamps at its right, each lit by a click on it. */
class Plexi1987Component : public BaseAmpComponent
{
public:
    Plexi1987Component (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~Plexi1987Component() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Plexi1987Component)
};
