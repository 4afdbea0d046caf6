#pragma once

#include <corvane_core/containers/HashMap.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Corvane
{
namespace juce_ext
{

/** Lays children out against a fixed reference size, scaled by the component's current width.

    Layout coordinates are given at the reference size; the ratio r is the current width over the
    reference width (heights scale by the same ratio, so children keep their aspect). Each child's size
    is recorded at its first layout and every later layout derives from that first size, so layouts
    at changing window sizes never accumulate rounding. */
class ComponentResizeHelper
{
public:
    struct Dimensions
    {
        int width = 0;
        int height = 0;
    };

    /** The reference width and height must not be 0. */
    ComponentResizeHelper (juce::Component* component, int referenceWidth, int referenceHeight);
    ~ComponentResizeHelper();

    int getReferenceWidth() const { return referenceWidth; }
    int getReferenceHeight() const { return referenceHeight; }
    /** The current width over the reference width. */
    double getRatio() const;

    /** Top-left at (x, y) of the reference area (each scaled by its own axis, truncated); the first size
        scaled by r. */
    void setPosition (juce::Component& child, int x, int y);
    /** The first size scaled by r, centred at (x, y) scaled by r. */
    void setCenter (juce::Component& child, int x, int y);
    /** The same, for a child whose size at the reference is width x height (recorded at its first layout,
        whatever size it has then). */
    void setCenter (juce::Component& child, int x, int y, int width, int height);
    /** Centred at (x, y) scaled by r; the size is left alone. */
    void setCenterPreservingSize (juce::Component& child, int x, int y);
    /** setCenter with (x, y) taken from the centre of the reference area. */
    void centerInParent (juce::Component& child, int x, int y);
    /** The label's font at height × r. */
    void resizeLabelFont (juce::Label& label, float height);

private:
    const Dimensions& recordedSizeOf (juce::Component& child);
    void placeCentred (juce::Component& child, int x, int y, Dimensions size);

    juce::Component* component;
    int referenceWidth;
    int referenceHeight;
    HashMap<juce::Component*, Dimensions> recordedSizes { 16, 0.75f };
};

} // namespace juce_ext
} // namespace Corvane
