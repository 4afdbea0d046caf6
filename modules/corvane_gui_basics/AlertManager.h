#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Message and question boxes that live inside the editor window: each alert is a child of the component
    that asks, centred over it, drawn with its look and feel (or the one passed), kept on top with a drop
    shadow and shown modally without blocking the message loop. The answer reaches the caller's modal
    callback later, and only while the asking component still exists; the callback and any extra
    component are deleted when the alert's modal state ends, whether or not the answer was delivered.

    Every operation returns the alert. JUCE deletes it after the answer unless `keep` is set; with `keep`
    it is removed from its parent after the answer and belongs to the caller. Message thread only; the
    parent must not be null. */
class AlertManager
{
public:
    AlertManager() = delete;

    /** One button (result 0; Escape and Return). */
    static juce::AlertWindow* showMessageBox (juce::MessageBoxIconType iconType, const juce::String& title,
                                              const juce::String& message, const juce::String& buttonText,
                                              juce::Component* parent, juce::ModalComponentManager::Callback* callback,
                                              juce::LookAndFeel* lookAndFeel = nullptr, bool keep = false,
                                              int extraHeight = 0);

    /** One button (result 0; Escape and Return) below an extra component (owned from now on). */
    static juce::AlertWindow* showMessageBoxWithCustomComponent (
        juce::MessageBoxIconType iconType, const juce::String& title, const juce::String& message,
        const juce::String& buttonText, juce::Component* extraComponent, juce::Component* parent,
        juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel = nullptr, bool keep = false,
        int extraHeight = 0);

    /** OK (result 1; Return) and cancel (result 0; Escape). */
    static juce::AlertWindow* showOkCancelBox (juce::MessageBoxIconType iconType, const juce::String& title,
                                               const juce::String& message, const juce::String& okText,
                                               const juce::String& cancelText, juce::Component* parent,
                                               juce::ModalComponentManager::Callback* callback,
                                               juce::LookAndFeel* lookAndFeel = nullptr, bool keep = false,
                                               int extraHeight = 0);

    /** The first button cancels (result 0; Escape), the second answers 1 (no key); an extra component
        (owned from now on) sits below the message. */
    static juce::AlertWindow* showOkCancelBoxWithCustomComponent (
        juce::MessageBoxIconType iconType, const juce::String& title, const juce::String& message,
        const juce::String& firstText, const juce::String& secondText, juce::Component* extraComponent,
        juce::Component* parent, juce::ModalComponentManager::Callback* callback,
        juce::LookAndFeel* lookAndFeel = nullptr, bool keep = false, int extraHeight = 0);

    /** A hidden, always-on-top, non-opaque alert with a drop shadow, associated with the parent's top-level
        component and added to the parent, drawn with the look and feel given or else the parent's. */
    static juce::AlertWindow* createAndInitializeAlert (juce::MessageBoxIconType iconType, const juce::String& title,
                                                        const juce::String& message, juce::Component* parent,
                                                        juce::LookAndFeel* lookAndFeel);

    /** Makes the alert extraHeight taller, centres it over its parent and enters its modal state; the
        wrapper owns the callback and the extra component from here on. */
    static void showAlert (juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback, bool keep,
                           juce::Component* extraComponent, int extraHeight);

    /** A read-only, word-wrapped, transparent text of width × height in the alert message font of the look
        and feel (not null), to put into an alert as its extra component. Owned by the caller until then. */
    static juce::TextEditor* createAlertScrollableMessage (const juce::String& text, int width, int height,
                                                           juce::LookAndFeel* lookAndFeel);

    /** The outermost ancestor of the component (not the component itself) that is an audio processor
        editor; null when there is none. */
    static juce::Component* getTopLevelAudioProcessorEditor (juce::Component* component);
};
