#pragma once

#include "graphics/CabinetLegacyComponent.h"

#include <corvane_components/AudioApplicationEditor.h>

class QRVVelmoraQJAudioApplication;

/** The cabinet view of the window: a thin host of the reference size 1600 x 900 that holds the two-slot
    cabinet editor, centres it and passes the idle pass on while it shows. Message thread only. */
class CabViewComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    /** The integer is not used (the window passes 0). */
    CabViewComponent (QRVVelmoraQJAudioApplication& processor, int unused, const juce::String& name);
    ~CabViewComponent() override;

    void paint (juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;

    CabinetLegacyComponent& getEditor() { return editor; }

private:
    CabinetLegacyComponent editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabViewComponent)
};
