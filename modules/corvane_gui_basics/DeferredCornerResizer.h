#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A corner that resizes a component as it is dragged, drawn and constrained as juce::ResizableCornerComponent
    is, but that gives the component its new size once per turn of the message loop rather than once per
    mouse motion. A drag sends many motions between two turns, and each new size lays out every control of
    the component (each asks the window system whether the window is minimised: a round trip to the server):
    applying only the latest keeps the component following the pointer. The release applies the last size at
    once. Message thread only. */
class DeferredCornerResizer : public juce::Component, private juce::AsyncUpdater
{
public:
    /** `constrainer` (optional) limits the sizes; both must outlive this. */
    DeferredCornerResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer* constrainer);
    ~DeferredCornerResizer() override;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void handleAsyncUpdate() override;

    juce::Component& target;
    juce::ComponentBoundsConstrainer* const constrainer;
    juce::Rectangle<int> originalBounds, wanted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeferredCornerResizer)
};
