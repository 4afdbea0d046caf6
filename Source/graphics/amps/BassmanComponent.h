#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the second clean amplifier ("Amp 5"): power switch and lamp, six knobs and the bright switch in
    one row.  */
class BassmanComponent : public BaseAmpComponent
{
public:
    BassmanComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~BassmanComponent() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassmanComponent)
};
