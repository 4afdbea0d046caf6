/*
 * Lays three pedals out on one board and passes each idle call on to them. The positions are
 * reference coordinates that the resize helper turns into real ones on every resize.
 */
#include "graphics/PedalsViewComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/resources/BinaryResources.h"

PedalsViewComponent::PedalsViewComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : AudioApplicationEditor (p, name)
    , screamer (p, "Screamer Pedal")
    , delay (p, "Delay Pedal")
    , reverb (p, "Reverb Pedal")
    , background (BinaryResources::getScreenSizedPicture ("Commons", "BackgroundShadow.png"))
{
    // The board lies over the whole window: only its pedals' controls take clicks.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (screamer);
    addAndMakeVisible (delay);
    addAndMakeVisible (reverb);
    setReferenceSize (referenceWidth, referenceHeight);
}

void PedalsViewComponent::paint (juce::Graphics& g)
{
    background.draw (g, getLocalBounds().toFloat());
}

void PedalsViewComponent::onIdle()
{
    screamer.idle (false);
    delay.idle (false);
    reverb.idle (false);
}

void PedalsViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper there is nothing to convert the reference coordinates, so the pedals stay
    // where they are.
    if (helper == nullptr)
        return;
    // All centres lie at y = 450. Pedals 650 wide with centres 533 apart overlap by 117.
    helper->setCenter (screamer, screamerX, referenceHeight / 2);
    helper->setCenter (delay, delayX, referenceHeight / 2);
    helper->setCenter (reverb, reverbX, referenceHeight / 2);
}
