#pragma once

#include "graphics/popups/TunerNoteLabel.h"

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/VectorSimpleTunerMeterV2.h>

class QRVVelmoraQJAudioApplication;

/** The small tuner read-out of the footer: the note and the deviation meter, nothing else. It takes no
    mouse clicks and paints nothing itself. The footer shows it while the session "TunerMiniVisibility"
    is true and the tuner panel is hidden, and drives its idle passes. */
class TunerMiniComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int referenceWidth = 72;
    static constexpr int referenceHeight = 104;

    explicit TunerMiniComponent (QRVVelmoraQJAudioApplication& processor);
    ~TunerMiniComponent() override;

    void paint (juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;

    juce::Label& getNoteDisplay() { return noteDisplay; }
    VectorSimpleTunerMeterV2& getMeter() { return meter; }

private:
    QRVVelmoraQJAudioApplication& processor;
    VectorSimpleTunerMeterV2 meter;
    TunerNoteLabel noteDisplay { "noteDisplay" };
};
