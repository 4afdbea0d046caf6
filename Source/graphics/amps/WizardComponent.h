#pragma once

#include "graphics/amps/BaseAmpComponent.h"

/** The face of the second rhythm amplifier ("Amp 2"): six knobs in one row, power switch and lamp at its left,
    and the lead and clean channel lamps at its right, each lit by a click on it. */
class WizardComponent : public BaseAmpComponent
{
public:
    WizardComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~WizardComponent() override;

    void paint (juce::Graphics& g) override { paintFace (g); }
    void onIdle() override { refreshFace(); }
    void onResize() override { layoutFace(); }

private:
    /** What the face holds and where. */
    static const Face& description();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WizardComponent)
};
