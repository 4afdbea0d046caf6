/*
 * Wraps a film-strip knob as a display-only picture: the constructor fixes its range and size, and
 * each later resize fits it to the whole component again.
 */
#include "graphics/PointerComponent.h"

#include "graphics/resources/BinaryResources.h"

PointerComponent::PointerComponent()
    : knob (BinaryResources::getImage ("Commons", "KnobMicrophone.png"), frameCount, false, juce::String(), true)
{
    setName ("PointerComponent");
    knob.setRange (0.0, 1.0);
    knob.setSize (size, size);
    knob.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (knob);
    setSize (size, size);
}

PointerComponent::~PointerComponent() = default;

void PointerComponent::resized()
{
    knob.setBounds (getLocalBounds().withSizeKeepingCentre (getWidth(), getHeight()));
}
