#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the first clean amplifier ("Amp 4"): the bright switch, six knobs and the power switch in one
    row across the top plate. */
class SuperReverbComponent : public BaseAmpComponent
{
public:
    SuperReverbComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~SuperReverbComponent() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuperReverbComponent)
};
