#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the bass amplifier ("Amp 6"): five knobs in a row, the ultra-high switch and the two three-way
    switches (midrange frequency, ultra low) above them, power switch and lamp at the right, and the bright and
    normal inputs at the left, each input lit by a click on its jack. */
class AmpegSVTComponent : public BaseAmpComponent
{
public:
    AmpegSVTComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~AmpegSVTComponent() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpegSVTComponent)
};
