/*
 * Hosts the cabinet editor at the editor's own reference size and hands idle passes on to it. The
 * centre is read back from the resize helper, so the placement follows whatever reference size was
 * set.
 */
#include "graphics/CabViewComponent.h"

#include "QRVVelmoraQJAudioApplication.h"

CabViewComponent::CabViewComponent (QRVVelmoraQJAudioApplication& processor, int, const juce::String& name)
    : AudioApplicationEditor (processor, name), editor (processor, "CabinetLegacyComponent")
{
    addAndMakeVisible (editor);
    setReferenceSize (CabinetLegacyComponent::referenceWidth, CabinetLegacyComponent::referenceHeight);
}

CabViewComponent::~CabViewComponent() = default;

void CabViewComponent::onIdle()
{
    editor.idle (false);
}

void CabViewComponent::onResize()
{
    if (auto* helper = getResizeHelper())
        helper->setCenter (editor, helper->getReferenceWidth() / 2, helper->getReferenceHeight() / 2);
}
