#pragma once

#include "StandalonePluginHolder.h"
#include "utils/XEventQueueWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FrameCache;

/** The application's main window: the processor's editor with the input-mute notification bar
    above it while input muting is on, and a floating "I/O Setup" button otherwise.

    The window finishes its holder's start (waits for the audio device, attaches and prepares the processor)
    in its constructor, or, with finishStartingWhenShown, as soon as it has first shown and painted: then
    the window must be shown before the message loop runs again.

    While it shows, it paints one pixel every two seconds: the window system layer lets go of the window's
    backing image after three seconds without a paint and makes it again, at the size of the next area
    painted, when the window next paints. Making a window-sized backing image (shared memory, touched page
    by page) costs the message thread tens of milliseconds, and growing it one paint after another costs
    that again each time, so the image the window painted whole is kept. The window system layer makes a
    new backing image each time the window grows past it, which costs that at every step of a drag of the
    window's corner: the window paints once, before it first shows, at the size of the largest display. */
class StandalonePluginEditor : public juce::DocumentWindow, public juce::Button::Listener, private juce::Timer
{
public:
    StandalonePluginEditor (const juce::String& title,
                            juce::Colour backgroundColour,
                            juce::PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                            const juce::Array<StandalonePluginHolder::PluginInOuts>& channels,
                            bool autoOpenMidiDevices,
                            StandalonePluginHolder::ProcessorFactory processorFactory = createPluginFilter,
                            bool finishStartingWhenShown = false);
    ~StandalonePluginEditor() override;

    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void visibilityChanged() override;
    void closeButtonPressed() override;
    void buttonClicked (juce::Button* button) override;

    virtual StandalonePluginHolder& getPluginHolder();

    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }

    /** Paints the whole window now, without waiting for the next repaint tick (nothing while hidden). */
    void paintNow();

    class MainContentComponent;

private:
    void timerCallback() override;
    /** Picture copies the window's paint waited for have arrived. */
    void picturesArrived();
    FrameCache* getEditorFrameCache() const;
    /** Before the window first shows: paints it once at the size of the largest display, so that the
        window's backing image has that size (see the class's description). */
    void makeBackingImageForEverySize();

    juce::TextButton optionsButton { "I/O Setup" };
    std::unique_ptr<StandalonePluginHolder> pluginHolder;
    std::unique_ptr<XEventQueueWatcher> xEventQueueWatcher;
    bool startsWhenShown = false;
    bool sizingBackingImage = false; ///< the content keeps its layout while this is set
    /** Where the window's top-left corner stays while its content changes size, and when it last did. */
    juce::Point<int> resizeAnchor;
    juce::uint32 lastContentResizeMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginEditor)
};

/** The window's content: the editor, and the notification bar while input muting is on. */
class StandalonePluginEditor::MainContentComponent : public juce::Component,
                                                     public juce::Value::Listener,
                                                     public juce::Button::Listener,
                                                     public juce::ComponentListener
{
public:
    explicit MainContentComponent (StandalonePluginEditor& ownerWindow);
    ~MainContentComponent() override;

    void resized() override;

    bool isNotificationShown() const noexcept { return shouldShowNotification; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    static constexpr int notificationHeight = 30;

    class NotificationArea;

private:
    void valueChanged (juce::Value& value) override;
    void buttonClicked (juce::Button* button) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    /** Makes the editor smaller when a size it took would not fit on the screen below the window's top;
        true when it did (its listener runs again for that size). */
    bool keepEditorOnScreen();
    void updateNotification();

    StandalonePluginEditor& owner;
    std::unique_ptr<NotificationArea> notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool shouldShowNotification = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

/** "Audio input is muted to avoid feedback loop" with its own "I/O Setup" button. */
class StandalonePluginEditor::MainContentComponent::NotificationArea : public juce::Component
{
public:
    explicit NotificationArea (juce::Button::Listener* settingsButtonListener);
    ~NotificationArea() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }
    juce::Label& getLabel() noexcept { return notification; }

private:
    juce::Label notification { "notification", "Audio input is muted to avoid feedback loop" };
    juce::TextButton settingsButton { "I/O Setup" };
};
