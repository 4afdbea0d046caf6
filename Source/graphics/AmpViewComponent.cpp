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

#include <corvane_gui_basics/RunOnThreads.h>

#include <chrono>
#include <utility>

namespace
{
/** How long after the page's first paint the faces not showing begin to be prepared. */
constexpr juce::uint32 preparationDelayMs = 1500;
/** How long the player leaves the mouse and the window's size alone before the next face is prepared. */
constexpr juce::uint32 playerIdleMs = 1000;

/** Decodes a face's pictures on a thread of its own (which decodes on several) and measures its channel
    lamps, for a face built later on the message thread. A face readied ahead is decoded at a lower priority
    than the message thread; a face the player picked and waits for, at the normal one. Once `stop` is set
    (the view closes) it begins no further picture. */
std::future<std::vector<juce::Image>> decodeFaceOnWorker (const juce::String& group, bool ahead,
                                                          const std::atomic<bool>& stop)
{
    return std::async (std::launch::async, [group, ahead, &stop] {
        juce::Thread::setCurrentThreadName ("Face decoder");
        if (ahead)
            yieldToMessageThread();
        auto pictures = BinaryResources::decodeGroup (group, &stop);
        if (! stop)
            BaseAmpComponent::measureIndicators (group);
        return pictures;
    });
}
} // namespace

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
    // Workers still decoding finish the pictures they began (and then let them go), and begin no more: a
    // quit does not wait for faces nobody will see.
    closing = true;
    for (auto* decoding : { &decodedPictures, &pickedPictures })
        if (decoding->valid())
            decoding->wait();
    selector.removeChangeListener (this);
    if (selector.isCurrentlyModal (false))
        selector.exitModalState (0);
    // Members go in reverse order: the selector, then the panels from the last to the first, then the button.
}

BaseAmpComponent& AmpViewComponent::getPanel (int model)
{
    if (auto& panel = panels[static_cast<size_t> (model)])
        return *panel;
    // The face's pictures are decoded on several threads first; the face then finds them decoded.
    const auto pictures = BinaryResources::decodeGroup (faceGroup (model));
    return buildPanel (model);
}

BaseAmpComponent& AmpViewComponent::buildPanel (int model)
{
    auto& panel = panels[static_cast<size_t> (model)];
    if (panel != nullptr)
        return *panel;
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
    // A face picked before it was built shows once a worker has decoded its pictures.
    if (n >= 0 && ! isPanelBuilt (n))
        buildPickedFace (n);
    // The face showing paints at the page's size: once it is left it is as ready as a face prepared ahead.
    if (preparesAhead && n >= 0 && isPanelBuilt (n) && ! preparedBounds.isEmpty() && preparedBounds == getLocalBounds())
        prepared[static_cast<size_t> (n)] = true;
    for (int i = 0; i < modelCount; ++i)
        if (auto& panel = panels[static_cast<size_t> (i)])
            panel->setVisible (i == n);

    const juce::String text = Ardmoor::Model::Amplifier::getName (n);
    if (modelButton.getButtonText() != text)
    {
        modelButton.setButtonText (text);
        if (auto* helper = getResizeHelper())
            helper->setCenter (modelButton, referenceWidth / 2, modelButtonCentreY (n));
    }

    selector.idle (false);

    // Not while the window is starting: the player's first steps come first.
    if (preparesAhead && firstPaintMs != 0 && juce::Time::getMillisecondCounter() - firstPaintMs >= preparationDelayMs)
        prepareNextFace();
}

bool AmpViewComponent::isPlayerIdle() const
{
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastResizeMs < playerIdleMs)
        return false;
    auto& desktop = juce::Desktop::getInstance();
    for (const auto& source : desktop.getMouseSources())
        if (source.isDragging())
            return false;
    const auto sinceClick = juce::Time::getCurrentTime() - desktop.getMainMouseSource().getLastMouseDownTime();
    return sinceClick.inMilliseconds() >= static_cast<juce::int64> (playerIdleMs);
}

void AmpViewComponent::paint (juce::Graphics&)
{
    if (firstPaintMs == 0)
        firstPaintMs = juce::jmax<juce::uint32> (1, juce::Time::getMillisecondCounter());
}

void AmpViewComponent::prepareNextFace()
{
    const bool onWorkers = ScreenSizedPicture::makesCopiesOnWorkers();
    if (copyingModel >= 0)
    {
        // Its copies are made on workers: the face is ready once they all arrived.
        if (ScreenSizedPicture::getCopiesInTheMaking() > 0)
            return;
        prepared[static_cast<size_t> (std::exchange (copyingModel, -1))] = true;
        return;
    }
    if (decodingModel >= 0)
    {
        if (decodedPictures.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
            return;
        // The face's pictures are decoded and held here: building the face and drawing it once only
        // resamples them to the size they are drawn at. Then the full pictures go.
        const auto pictures = decodedPictures.get();
        const int model = std::exchange (decodingModel, -1);
        if (preparedBounds != getLocalBounds())
            return; // the page changed size meanwhile: prepared again at the new size
        auto& panel = buildPanel (model);
        if (onWorkers)
        {
            // The workers make the face's copies at the sizes it is drawn at; nothing is drawn here.
            const ScreenSizedPicture::QuietRequests quiet;
            panel.askForPictures();
            copyingModel = model;
            return;
        }
        panel.createComponentSnapshot (panel.getLocalBounds(), true,
                                       juce::Component::getApproximateScaleFactorForComponent (this));
        prepared[static_cast<size_t> (model)] = true;
        return;
    }
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // The next face begins only while the player leaves the window alone, and not while a question waits
    // for an answer (the quit prompt among them: a quit would wait for the face's pictures).
    if ((onWorkers && ! isPlayerIdle()) || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    if (preparedBounds != getLocalBounds())
        forgetPreparedFaces();
    for (int model = 0; model < modelCount; ++model)
    {
        if (prepared[static_cast<size_t> (model)] || model == shownModel)
            continue;
        decodingModel = model;
        decodedPictures = decodeFaceOnWorker (faceGroup (model), true, closing);
        return;
    }
}

void AmpViewComponent::forgetPreparedFaces()
{
    // Copies made for the old size that no face took yet go too.
    if (ScreenSizedPicture::makesCopiesOnWorkers() && ! preparedBounds.isEmpty())
        ScreenSizedPicture::forgetUntakenCopies();
    preparedBounds = getLocalBounds();
    copyingModel = -1;
    for (int model = 0; model < modelCount; ++model)
    {
        auto& ready = prepared[static_cast<size_t> (model)];
        if (ready && model != shownModel && model != previousModel)
            if (auto& panel = panels[static_cast<size_t> (model)])
                panel->releasePictures();
        ready = false;
    }
}

void AmpViewComponent::showModel (int model)
{
    if (model == shownModel)
        return;
    const bool built = isPanelBuilt (model);
    const bool onWorkers = ScreenSizedPicture::makesCopiesOnWorkers();
    if (! built && onWorkers && shownModel >= 0)
    {
        // Picked before it was readied: decoded on a worker, built once that is done.
        buildPickedFace (model);
    }
    else
    {
        auto& panel = getPanel (model);
        // With copies made on workers the face's draw asks for them: nothing is decoded here.
        if (built && ! panel.holdsPictures() && ! onWorkers)
        {
            // Decoded on several threads and held until the face holds them itself.
            const auto pictures = BinaryResources::decodeGroup (faceGroup (model));
            panel.holdPictures();
        }
    }
    if (shownModel >= 0)
        previousModel = shownModel;
    shownModel = model;
    // Faces prepared ahead keep their pictures; the others but the one shown before let theirs go.
    for (int i = 0; i < modelCount; ++i)
        if (auto& other = panels[static_cast<size_t> (i)];
            other != nullptr && i != shownModel && i != previousModel && ! prepared[static_cast<size_t> (i)])
            other->releasePictures();
}

void AmpViewComponent::buildPickedFace (int model)
{
    if (pickedModel >= 0)
    {
        // One face at a time: a face picked while another decodes begins once that one is done.
        if (pickedPictures.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
            return;
        const auto pictures = pickedPictures.get();
        // Its pictures are decoded and held here: building the face only looks them up.
        if (std::exchange (pickedModel, -1) == model)
            buildPanel (model);
    }
    // A face being readied ahead decodes at a low priority, behind whatever else the machine runs: now that
    // the player waits for it, it is decoded at the normal priority too (what the other decode has finished
    // is found, what it is decoding is decoded again rather than waited for), and built as either finishes.
    if (isPanelBuilt (model))
        return;
    pickedModel = model;
    pickedPictures = decodeFaceOnWorker (faceGroup (model), false, closing);
}

void AmpViewComponent::onResize()
{
    lastResizeMs = juce::Time::getMillisecondCounter();
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    helper->setCenter (modelButton, referenceWidth / 2,
                       modelButtonCentreY (modelIndexFor (processor.getParameters()[ApplicationParameters::AmpModel]->getValue())));
    helper->setCenter (selector, referenceWidth / 2, referenceHeight / 2 + 100);
    // The faces cover the page exactly. Centring them on (800, 450) would put them a pixel low at sizes
    // whose height is odd (675 at three quarters).
    for (auto& panel : panels)
        if (panel != nullptr)
            helper->setPosition (*panel, 0, 0);
    // Faces prepared at another size would have to decode again: they are prepared anew at this one.
    if (preparesAhead && ! preparedBounds.isEmpty() && preparedBounds != getLocalBounds())
        forgetPreparedFaces();
}

void AmpViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &selector)
        onResize();
}
