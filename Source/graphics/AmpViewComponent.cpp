#include "graphics/AmpViewComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "application/ApplicationParameters.h"
#include "graphics/amps/AmpegSVTComponent.h"
#include "graphics/amps/BassmanComponent.h"
#include "graphics/amps/Plexi1987Component.h"
#include "graphics/amps/SuperReverbComponent.h"
#include "graphics/amps/UberschallComponent.h"
#include "graphics/amps/WizardComponent.h"
#include "graphics/model/Amplifier.h"
#include "graphics/resources/BinaryResources.h"

AmpViewComponent::AmpViewComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : AudioApplicationEditor (p, name)
    , processor (p)
    , selector (p, 1)
{
    modelButton.setAlwaysOnTop (true);
    modelButton.setSize (260, 36);
    modelButton.onClick = [this] { openSelector(); };

    selector.setAlwaysOnTop (true);
    selector.addChangeListener (this);

    addAndMakeVisible (modelButton);
    addChildComponent (selector);

    setReferenceSize (referenceWidth, referenceHeight);
}

AmpViewComponent::~AmpViewComponent()
{
    selector.removeChangeListener (this);
    if (selector.isCurrentlyModal (false))
        selector.exitModalState (0);
    // Members go in reverse order: the selector, then the panels from the last to the first, then the button.
}

BaseAmpComponent& AmpViewComponent::getPanel (int model)
{
    auto& panel = panels[static_cast<size_t> (model)];
    if (panel != nullptr)
        return *panel;
    // The face's pictures are decoded on several threads first; the face then finds them decoded.
    const auto pictures = BinaryResources::decodeGroup (faceGroup (model));
    switch (model)
    {
        case 0: panel = std::make_unique<UberschallComponent> (processor, "RhythmAmp1"); break;
        case 1: panel = std::make_unique<WizardComponent> (processor, "RhythmAmp2"); break;
        case 2: panel = std::make_unique<Plexi1987Component> (processor, "LeadAmp1"); break;
        case 3: panel = std::make_unique<SuperReverbComponent> (processor, "CleanAmp1"); break;
        case 4: panel = std::make_unique<BassmanComponent> (processor, "CleanAmp2"); break;
        default: panel = std::make_unique<AmpegSVTComponent> (processor, "Amp6"); break;
    }
    // Below the model button and the selector, which stay on top.
    addChildComponent (*panel);
    if (auto* helper = getResizeHelper())
        helper->setPosition (*panel, 0, 0);
    return *panel;
}

juce::String AmpViewComponent::faceGroup (int model)
{
    return "Amp " + juce::String (model + 1);
}

void AmpViewComponent::prefetchShownFace (QRVVelmoraQJAudioApplication& p)
{
    using M = ApplicationMetadata;
    const auto& view = p.getSessionMetadataValue (M::Session::ActiveView);
    if (view.isString() && ! view.stringValue().equals (M::Session::Value::ActiveViewAmp))
        return;
    const int model = modelIndexFor (p.getParameters()[ApplicationParameters::AmpModel]->getValue());
    if (model >= 0)
        BinaryResources::prefetchGroup (faceGroup (model));
}

int AmpViewComponent::modelIndexFor (float value)
{
    const float x = value * 6.0f;
    if (!(x > -1.0f && x < 8.0f)) // NaN and anything far outside 0..1 names no model
        return -1;
    int n = static_cast<int> (x);
    if (n >= modelCount)
        n -= 1;
    return n >= 0 && n < modelCount ? n : -1;
}

void AmpViewComponent::openSelector()
{
    selector.setVisible (true);
    selector.enterModalState (true, nullptr, false);
}

void AmpViewComponent::onIdle()
{
    for (auto& panel : panels)
        if (panel != nullptr)
            panel->idle (false);

    const int n = modelIndexFor (processor.getParameters()[ApplicationParameters::AmpModel]->getValue());
    if (n >= 0)
        showModel (n);
    for (int i = 0; i < modelCount; ++i)
        if (auto& panel = panels[static_cast<size_t> (i)])
            panel->setVisible (i == n);

    const juce::String text = Ardmoor::Model::Amplifier::getName (n);
    if (modelButton.getButtonText() != text)
        modelButton.setButtonText (text);

    selector.idle (false);
}

void AmpViewComponent::showModel (int model)
{
    if (model == shownModel)
        return;
    const bool built = isPanelBuilt (model);
    auto& panel = getPanel (model);
    if (built && ! panel.holdsPictures())
    {
        // Decoded on several threads and held until the face holds them itself.
        const auto pictures = BinaryResources::decodeGroup (faceGroup (model));
        panel.holdPictures();
    }
    if (shownModel >= 0)
        previousModel = shownModel;
    shownModel = model;
    for (int i = 0; i < modelCount; ++i)
        if (auto& other = panels[static_cast<size_t> (i)]; other != nullptr && i != shownModel && i != previousModel)
            other->releasePictures();
}

void AmpViewComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    helper->setCenter (modelButton, referenceWidth / 2, 165);
    helper->setCenter (selector, referenceWidth / 2, referenceHeight / 2 + 100);
    // The faces cover the page exactly. Centring them on (800, 450) would put them a pixel low at sizes
    // whose height is odd (675 at three quarters).
    for (auto& panel : panels)
        if (panel != nullptr)
            helper->setPosition (*panel, 0, 0);
}

void AmpViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &selector)
        onResize();
}
