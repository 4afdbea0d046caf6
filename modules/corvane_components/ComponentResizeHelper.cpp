/*
 * Places child components by scaling coordinates given at a reference size to the component's
 * current size. The layout calls that also size a child look up the size recorded for it, multiply
 * it by the width ratio and set the bounds in one call. Records are keyed by the child's address
 * and the first one wins, so repeated layouts start from the same numbers.
 */
#include <corvane_components/ComponentResizeHelper.h>

#include <cmath>

namespace Corvane
{
namespace juce_ext
{

namespace
{
/** To the nearest integer, a half to the even neighbour. */
int roundHalfEven (double value)
{
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int> (std::nearbyint (value));
}
} // namespace

ComponentResizeHelper::ComponentResizeHelper (juce::Component* c, int width, int height)
    : component (c), referenceWidth (width), referenceHeight (height)
{
    jassert (width != 0 && height != 0);
}

ComponentResizeHelper::~ComponentResizeHelper() = default;

double ComponentResizeHelper::getRatio() const
{
    return referenceWidth != 0 ? static_cast<double> (component->getWidth()) / static_cast<double> (referenceWidth) : 1.0;
}

const ComponentResizeHelper::Dimensions& ComponentResizeHelper::recordedSizeOf (juce::Component& child)
{
    if (auto* entry = recordedSizes.findEntry (&child))
        return entry->value;
    // Whatever size the child has at this moment becomes its reference size, so it must be set
    // before the first layout.
    recordedSizes.put (&child, Dimensions { child.getWidth(), child.getHeight() });
    return recordedSizes.findEntry (&child)->value;
}

void ComponentResizeHelper::setPosition (juce::Component& child, int x, int y)
{
    const Dimensions size = recordedSizeOf (child);
    const double r = getRatio();
    // Widened to 64 bits so that coordinate times size cannot overflow an int.
    const long long w = component->getWidth();
    const long long h = component->getHeight();
    // At width 750 over a reference of 500, x = 101 gives 75750 / 500 = 151, the fraction dropped.
    const int left = referenceWidth != 0 ? static_cast<int> (static_cast<long long> (x) * w / referenceWidth) : x;
    const int top = referenceHeight != 0 ? static_cast<int> (static_cast<long long> (y) * h / referenceHeight) : y;
    child.setBounds (left, top, roundHalfEven (size.width * r), roundHalfEven (size.height * r));
}

void ComponentResizeHelper::setCenter (juce::Component& child, int x, int y)
{
    const Dimensions size = recordedSizeOf (child);
    placeCentred (child, x, y, size);
}

void ComponentResizeHelper::setCenter (juce::Component& child, int x, int y, int width, int height)
{
    // The given size counts only when nothing is recorded yet; later calls with another size keep
    // the first.
    if (recordedSizes.findEntry (&child) == nullptr)
        recordedSizes.put (&child, Dimensions { width, height });
    placeCentred (child, x, y, recordedSizeOf (child));
}

void ComponentResizeHelper::placeCentred (juce::Component& child, int x, int y, Dimensions size)
{
    // One change of bounds, not a resize and then a move: each change of a showing control asks the window
    // system whether the window is minimised.
    const double r = getRatio();
    // The transform is applied on top of the bounds, so the centre goes through its inverse to
    // appear at the intended point.
    const juce::Point<int> centre (roundHalfEven (x * r), roundHalfEven (y * r));
    child.setBounds (juce::Rectangle<int> (roundHalfEven (size.width * r), roundHalfEven (size.height * r))
                         .withCentre (centre.transformedBy (child.getTransform().inverted())));
}

void ComponentResizeHelper::setCenterPreservingSize (juce::Component& child, int x, int y)
{
    const double r = getRatio();
    child.setCentrePosition (roundHalfEven (x * r), roundHalfEven (y * r));
}

void ComponentResizeHelper::centerInParent (juce::Component& child, int x, int y)
{
    // With a reference width of 800, x = -100 becomes 300 before scaling.
    setCenter (child, x + referenceWidth / 2, y + referenceHeight / 2);
}

void ComponentResizeHelper::resizeLabelFont (juce::Label& label, float height)
{
    // Scales the height passed in, not the label's present one, so repeated calls do not compound.
    label.setFont (label.getFont().withHeight (height * static_cast<float> (getRatio())));
}

} // namespace juce_ext
} // namespace Corvane
