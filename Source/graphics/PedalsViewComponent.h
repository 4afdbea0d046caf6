#pragma once

#include "graphics/DelayComponent.h"
#include "graphics/ReverbComponent.h"
#include "graphics/ScreamerComponent.h"

#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_components/AudioApplicationEditor.h>

class QRVVelmoraQJAudioApplication;

/** The pedal board view (1600 x 900 reference): the overdrive, delay and reverb pedals side by side over
    the board's shadowed background, neighbours overlapping (the reverb lies on top). Its idle pass runs
    the pedals' passes in that order. Message thread only. */
class PedalsViewComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int referenceWidth = 1600, referenceHeight = 900;
    /** The pedals' centres along the board, at half its height. */
    static constexpr int screamerX = 267, delayX = 800, reverbX = 1334;

    PedalsViewComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    ScreamerComponent& getScreamer() { return screamer; }
    DelayComponent& getDelay() { return delay; }
    ReverbComponent& getReverb() { return reverb; }

private:
    ScreamerComponent screamer;
    DelayComponent delay;
    ReverbComponent reverb;
    ScreenSizedPicture background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsViewComponent)
};
