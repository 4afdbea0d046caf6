#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the first rhythm amplifier ("Amp 1"): seven knobs in one row with the power switch and pilot
    lamp at its left; no channel controls. */
class UberschallComponent : public BaseAmpComponent
{
public:
    UberschallComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~UberschallComponent() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UberschallComponent)
};
