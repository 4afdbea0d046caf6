#pragma once

#include <corvane_components/AudioApplicationEditor.h>

/** Placeholder for a view of the window that is built elsewhere (pedal board, amplifier, cabinet, footer):
    a transparent component of the reference size 1600 x 900 with the view's name that lets clicks through
    to what lies below it. It counts its idle passes so the window's idle wiring can be checked. */
class ViewStandIn : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    ViewStandIn (Corvane::juce_ext::AudioApplication& application, const juce::String& name);

    void onIdle() override { ++idlePasses; }
    int getIdlePasses() const { return idlePasses; }

    /** The footer's tuner panel toggle. */
    void changeTunerVisibility() { tunerVisible = ! tunerVisible; }
    bool isTunerVisible() const { return tunerVisible; }

private:
    int idlePasses = 0;
    bool tunerVisible = false;
};
