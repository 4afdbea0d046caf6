/*
 * Sets up a see-through view; the two false flags exclude the view and its children from clicks.
 */
#include "standins/ViewStandIn.h"

ViewStandIn::ViewStandIn (Corvane::juce_ext::AudioApplication& application, const juce::String& name)
    : AudioApplicationEditor (application, name)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setReferenceSize (1600, 900);
}
