#include "StandalonePluginEditor.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/AmpViewComponent.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "utils/NativeWindowBackground.h"

#include <corvane_gui_basics/FrameCache.h>
#include <corvane_gui_basics/RunOnThreads.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>

namespace
{
constexpr float editorReferenceWidth = 1600.0f;
}

//==============================================================================
namespace
{
/** A display that reports no refresh rate (a virtual X server, some remote desktops) is taken to refresh
    at 60 Hz, as nearly every monitor does. A window repaints on its display's refresh ticks, and without
    a rate it would tick 100 times a second: 100 wake-ups of the message thread even while nothing
    changes. Asked before the window makes its native window, which reads the rate. */
void assumeUsualRefreshRateWhereUnknown()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        if (! display.verticalFrequencyHz.has_value() || ! (*display.verticalFrequencyHz >= 1.0))
            display.verticalFrequencyHz = 60.0;
}
} // namespace

StandalonePluginEditor::StandalonePluginEditor (const juce::String& title,
                                                juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<StandalonePluginHolder::PluginInOuts>& channels,
                                                bool autoOpenMidiDevices,
                                                StandalonePluginHolder::ProcessorFactory processorFactory,
                                                bool finishStartingWhenShown)
    // Not on the desktop until it has its content, place and size: a window on the desktop is mapped each
    // time its title bar or resizability changes, and would show empty in the corner meanwhile.
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
    , startsWhenShown (finishStartingWhenShown)
{
    assumeUsualRefreshRateWhereUnknown();
    // Pictures are resampled to the sizes the window draws them at on workers, never in a paint: a paint
    // at a new size draws what it has stretched, and the window paints again as the copies arrive.
    ScreenSizedPicture::makeCopiesOnWorkers (pictureThreads(), [this] { picturesArrived(); });
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    Component::addChildComponent (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.setAlwaysOnTop (true);

    setUsingNativeTitleBar (true);
    setResizable (false, false);

    // The holder builds the processor and restores its saved state while the audio device opens.
    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings,
                                                             preferredDefaultDeviceName, preferredSetupOptions,
                                                             channels, autoOpenMidiDevices,
                                                             std::move (processorFactory));
    // The amplifier face the editor opens on (the saved one) decodes on worker threads while the editor is
    // built and the device finishes opening.
    if (auto* application = dynamic_cast<QRVVelmoraQJAudioApplication*> (pluginHolder->getProcessor()))
        AmpViewComponent::prefetchShownFace (*application);
    setContentOwned (new MainContentComponent (*this), true);

    auto* settings = pluginHolder->getSettings();
    const int x = settings != nullptr ? settings->getIntValue ("windowX", -100) : -100;
    const int y = settings != nullptr ? settings->getIntValue ("windowY", -100) : -100;
    if (x != -100 && y != -100)
        setBoundsConstrained ({ x, y, getWidth(), getHeight() });
    else
        centreWithSize (getWidth(), getHeight());

    // The native window is made once, at its place and size, and mapped when the window is made visible.
    addToDesktop();
    // The X server fills what the window shows before its first paint, and the area it gains when it
    // grows, with the pages' own dark colour rather than white.
    if (auto* peer = getPeer())
        NativeWindowBackground::set (*peer, DravelLookAndFeel::getThemeBackgroundColour());
    // The editor's first frame is painted before the window shows: the first paint only draws it.
    if (auto* cache = getEditorFrameCache())
        cache->paintAhead (juce::Component::getApproximateScaleFactorForComponent (this));
    makeBackingImageForEverySize();
    // Input that would otherwise wait for the next mouse move is handled at the next display refresh.
    xEventQueueWatcher = std::make_unique<XEventQueueWatcher> (*this);

    // Audio starts once the device is open and the processor attached; the message loop has not run since
    // the device began to open.
    if (! startsWhenShown)
        pluginHolder->finishStarting();
    startTimer (2000);
}

void StandalonePluginEditor::paintNow()
{
    if (auto* peer = getPeer(); peer != nullptr && isShowing())
    {
        repaint();
        peer->performAnyPendingRepaintsNow();
    }
}

void StandalonePluginEditor::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    // The first picture goes out as soon as the window maps, not at the next repaint tick.
    if (! isShowing())
        return;
    paintNow();
    // A start left for the first show finishes once that picture is out (the message loop has not run
    // since the device began to open: the window is shown before it runs), sent to the X server first.
    if (startsWhenShown && pluginHolder != nullptr)
    {
        XEventQueueWatcher::sendRequests();
        pluginHolder->finishStarting();
    }
}

StandalonePluginEditor::~StandalonePluginEditor()
{
    stopTimer();
    if (auto* settings = pluginHolder->getSettings())
    {
        // The place of the window's frame: a start asks for the window at the saved place before it has a
        // frame, and a window manager puts the frame there. (The inside saved would come back one title bar
        // lower at every start.) Without a window manager the frame is the inside.
        juce::BorderSize<int> frame;
        if (auto* peer = getPeer())
            if (const auto known = peer->getFrameSizeIfPresent())
                frame = *known;
        settings->setValue ("windowX", getX() - frame.getLeft());
        settings->setValue ("windowY", getY() - frame.getTop());
    }
    pluginHolder->getPlayer().setProcessor (nullptr);
    ScreenSizedPicture::makeCopiesOnWorkers (0);
    clearContentComponent();
    pluginHolder = nullptr;
}

FrameCache* StandalonePluginEditor::getEditorFrameCache() const
{
    if (auto* content = dynamic_cast<MainContentComponent*> (getContentComponent()))
        if (auto* editor = content->getEditor())
            return dynamic_cast<FrameCache*> (editor->getCachedComponentImage());
    return nullptr;
}

void StandalonePluginEditor::makeBackingImageForEverySize()
{
    auto* peer = getPeer();
    if (peer == nullptr || isVisible())
        return;
    const auto kept = getBounds();
    juce::Rectangle<int> largest = kept;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        largest = largest.withWidth (juce::jmax (largest.getWidth(), display.totalArea.getWidth()))
                      .withHeight (juce::jmax (largest.getHeight(), display.totalArea.getHeight()));
    if (largest == kept)
        return;
    // The window is not mapped yet: nothing of this shows. The content keeps its size meanwhile, so only
    // the window's background and the editor's frame are painted (into an image the size of the display).
    {
        const juce::ScopedValueSetter<bool> keepLayout (sizingBackingImage, true);
        setBounds (largest);
        peer->repaint (getLocalBounds()); // (a component not yet visible asks for no paint)
        peer->performAnyPendingRepaintsNow();
        setBounds (kept);
    }
    // The first paint once shown goes out at once (a paint still unconfirmed by the server holds it back).
    XEventQueueWatcher::finishPaints (*peer);
}

void StandalonePluginEditor::picturesArrived()
{
    // The editor's frame is painted again in bands, so that no paint of the whole window holds the message
    // thread; the rest of the window holds no pictures.
    if (auto* cache = getEditorFrameCache())
        cache->repaintInBands();
    else
        repaint();
}

void StandalonePluginEditor::timerCallback()
{
    // Keeps the window's backing image (see the class's description).
    if (isShowing())
        repaint (0, 0, 1, 1);
}

StandalonePluginHolder& StandalonePluginEditor::getPluginHolder()
{
    return *pluginHolder;
}

void StandalonePluginEditor::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void StandalonePluginEditor::buttonClicked (juce::Button*)
{
    pluginHolder->showAudioSettingsDialog();
}

void StandalonePluginEditor::resized()
{
    if (sizingBackingImage)
        return;
    juce::DocumentWindow::resized();
    const float scale = static_cast<float> (getWidth()) / editorReferenceWidth;
    optionsButton.setSize (static_cast<int> (92.0f * scale), static_cast<int> (24.0f * scale));
    optionsButton.setCentrePosition (static_cast<int> (66.0f * scale),
                                     static_cast<int> (20.0f * scale + static_cast<float> (getTitleBarHeight())));
}

void StandalonePluginEditor::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != getContentComponent())
    {
        juce::DocumentWindow::childBoundsChanged (child);
        return;
    }
    const auto border = getContentComponentBorder();
    const int width = child->getWidth() + border.getLeftAndRight();
    const int height = child->getHeight() + border.getTopAndBottom();
    if (width == getWidth() && height == getHeight())
        return; // the window's own size given to its content (the window manager resized it)
    if (! isVisible())
    {
        setSize (width, height);
        return;
    }
    // The content asks for another size (a drag of its corner sends one with every motion): the window keeps
    // the top-left corner it had when that began. The place the window system reports while it applies a
    // stream of sizes can lag or lead the one asked for, and taking it for the next size walks the window.
    const auto now = juce::Time::getMillisecondCounter();
    if (lastContentResizeMs == 0 || now - lastContentResizeMs > 500)
        resizeAnchor = getPosition();
    lastContentResizeMs = now;
    setBounds (resizeAnchor.x, resizeAnchor.y, width, height);
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::MainContentComponent (StandalonePluginEditor& ownerWindow)
    : owner (ownerWindow)
{
    notification = std::make_unique<NotificationArea> (this);

    auto& holder = owner.getPluginHolder();
    if (auto* processor = holder.getProcessor())
        editor.reset (processor->createEditorIfNeeded());
    if (editor != nullptr)
    {
        // While the window's size changes, the editor's last frame is shown stretched, and the frame at the
        // new size is painted in bands once its pictures have arrived: no paint of every control per size.
        editor->setCachedComponentImage (new FrameCache (*editor, [] { return ScreenSizedPicture::getCopiesAwaited(); }));
        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }
    addChildComponent (notification.get());

    if (holder.hasPotentialFeedbackLoop())
    {
        holder.getShouldMuteInput().addListener (this);
        shouldShowNotification = static_cast<bool> (holder.getShouldMuteInput().getValue());
    }
    updateNotification();
}

StandalonePluginEditor::MainContentComponent::~MainContentComponent()
{
    owner.getPluginHolder().getShouldMuteInput().removeListener (this);
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        if (auto* processor = owner.getPluginHolder().getProcessor())
            processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void StandalonePluginEditor::MainContentComponent::resized()
{
    auto r = getLocalBounds();
    if (shouldShowNotification)
        notification->setBounds (r.removeFromTop (std::min (notificationHeight, r.getHeight())));
    if (editor != nullptr)
        editor->setBounds (r);
}

void StandalonePluginEditor::MainContentComponent::valueChanged (juce::Value& value)
{
    shouldShowNotification = static_cast<bool> (value.getValue());
    updateNotification();
}

void StandalonePluginEditor::MainContentComponent::buttonClicked (juce::Button*)
{
    owner.getPluginHolder().showAudioSettingsDialog();
}

void StandalonePluginEditor::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || editor == nullptr || keepEditorOnScreen())
        return;
    setSize (editor->getWidth(), editor->getHeight() + (shouldShowNotification ? notificationHeight : 0));
    // Copies asked for at the old size are not made any more; the pictures are kept whole until the size rests.
    ScreenSizedPicture::forgetUntakenCopies();
    // A window resized once is often resized again soon after (a drag, then a size set by the window
    // manager): the full pictures stay for half a minute, so that the next size only resamples them.
    ScreenSizedPicture::holdFullPicturesWhileSizesChange (30000);
    // A size the window manager gives: the workers begin the pictures at the new size now, while the window
    // waits for its next refresh. Those of a corner drag are asked for once its stretched frame is out: the
    // message thread then paints it without the workers beside it, and keeps up with the pointer.
    if (auto* cache = owner.getEditorFrameCache();
        cache != nullptr && ! juce::Desktop::getInstance().getMainMouseSource().isDragging())
        cache->sizeChanged();
    // The window paints at its next refresh, not here: a corner drag sends a new size with every motion
    // of the pointer, and a paint for each would leave the window trailing the pointer. Area the window
    // gains later (a window manager may apply the size after a while) comes back as exposed and is
    // painted then. Until the pictures at the new size have arrived, the editor's frame cache shows its
    // last frame stretched.
}

bool StandalonePluginEditor::MainContentComponent::keepEditorOnScreen()
{
    // Only a size the editor takes itself (a drag of its corner), larger than what the window holds now: a
    // window manager keeps a window on the screen by moving it up, so the window stops growing at the
    // bottom of the screen instead.
    const int notificationShown = shouldShowNotification ? notificationHeight : 0;
    if (editor->getHeight() + notificationShown <= getHeight() && editor->getWidth() <= getWidth())
        return false;
    auto* constrainer = editor->getConstrainer();
    auto* peer = owner.getPeer();
    if (constrainer == nullptr || peer == nullptr || ! owner.isVisible())
        return false;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (owner.getScreenBounds());
    if (display == nullptr)
        return false;
    const int room = display->userArea.getBottom() - peer->getFrameSize().getBottom() - owner.getScreenY() - getY()
                     - notificationShown;
    const int height = juce::jmax (constrainer->getMinimumHeight(), room);
    if (height >= editor->getHeight())
        return false;
    const double aspect = constrainer->getFixedAspectRatio();
    editor->setSize (aspect > 0.0 ? juce::roundToInt (height * aspect) : editor->getWidth(), height);
    return true;
}

void StandalonePluginEditor::MainContentComponent::updateNotification()
{
    notification->setVisible (shouldShowNotification);
    if (editor != nullptr)
        setSize (editor->getWidth(), editor->getHeight() + (shouldShowNotification ? notificationHeight : 0));
    resized();
    owner.getOptionsButton().setVisible (! shouldShowNotification);
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* settingsButtonListener)
{
    setOpaque (true);
    setAlwaysOnTop (true);
    notification.setColour (juce::Label::textColourId, DravelLookAndFeel::getThemeTextColour());
    notification.setJustificationType (juce::Justification::right);
    addAndMakeVisible (notification);
    settingsButton.addListener (settingsButtonListener);
    addAndMakeVisible (settingsButton);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour (DravelLookAndFeel::getThemePrimaryColour().darker (0.4f));
    g.fillRect (r.removeFromBottom (std::min (1, r.getHeight())));
    g.setColour (DravelLookAndFeel::getThemePrimaryColour());
    g.fillRect (r);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::resized()
{
    auto r = getLocalBounds().reduced (5);
    settingsButton.setBounds (r.removeFromLeft (std::min (70, r.getWidth())));
    notification.setBounds (r);
}
