/*
 * Builds JUCE alert windows as children of the asking component and runs them modally without
 * blocking. The box functions share one path: createAndInitializeAlert makes the hidden window,
 * buttons and an optional extra component are added, then showAlert fixes the size and enters the
 * modal state. That order matters because showAlert measures the finished window. The result
 * arrives later in AlertModalCallback, which holds the caller's callback and the extra component
 * until then. Two further helpers make a scrollable text and find an enclosing plug-in editor.
 */
#include <corvane_gui_basics/AlertManager.h>

#include <memory>

namespace
{

/** Delivers the answer only while the asking component exists; always disposes of the caller's callback
    and the extra component. */
class AlertModalCallback : public juce::ModalComponentManager::Callback
{
public:
    AlertModalCallback (juce::ModalComponentManager::Callback* cb, juce::Component* extra, juce::Component* parent,
                        bool keepAlert, juce::AlertWindow* alertWindow)
        : callback (cb), extraComponent (extra), parentReference (parent), keep (keepAlert), alert (alertWindow)
    {
    }

    void modalStateFinished (int result) override
    {
        if (auto* parent = parentReference.getComponent())
        {
            // The caller's callback runs first, while the alert is still in its parent and the
            // extra component still exists, so it can read input from it.
            if (callback != nullptr)
                callback->modalStateFinished (result);
            // Tested here because the callback may itself have deleted the alert, which empties
            // this safe pointer.
            if (keep && alert != nullptr)
                parent->removeChildComponent (alert.getComponent());
        }
        else if (!keep)
        {
            // JUCE ends the modal state of a component whose parent is being deleted and then leaves the
            // component alone, expecting the parent to own it; nobody does, so it goes here.
            alert.deleteAndZero();
        }
        // Reached on both paths, so a kept alert loses its extra component here.
        extraComponent.reset();
        callback.reset();
    }

private:
    std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    std::unique_ptr<juce::Component> extraComponent;
    // Goes null when the asking component is deleted, which is how modalStateFinished knows not to
    // deliver the answer.
    juce::Component::SafePointer<juce::Component> parentReference;
    bool keep;
    juce::Component::SafePointer<juce::AlertWindow> alert;
};

} // namespace

juce::AlertWindow* AlertManager::createAndInitializeAlert (juce::MessageBoxIconType iconType, const juce::String& title,
                                                           const juce::String& message, juce::Component* parent,
                                                           juce::LookAndFeel* lookAndFeel)
{
    jassert (parent != nullptr);
    auto* alert = new juce::AlertWindow (title, message, iconType,
                                         parent != nullptr ? parent->getTopLevelComponent() : nullptr);
    // Added without being made visible; enterModalState in showAlert does that, once size and
    // position are set.
    if (parent != nullptr)
        parent->addChildComponent (alert);
    alert->setLookAndFeel (lookAndFeel != nullptr ? lookAndFeel
                                                  : (parent != nullptr ? &parent->getLookAndFeel() : nullptr));
    alert->setDropShadowEnabled (true);
    alert->setAlwaysOnTop (true);
    alert->setOpaque (false);
    return alert;
}

void AlertManager::showAlert (juce::AlertWindow* alert, juce::ModalComponentManager::Callback* callback, bool keep,
                              juce::Component* extraComponent, int extraHeight)
{
    auto* parent = alert->getParentComponent();
    const int width = alert->getWidth();
    // The size comes from the alert's own layout, which addButton and addCustomComponent
    // recompute, so those calls must come first. An alert of 400 × 180 with extraHeight 40 in a
    // 1000 × 700 parent becomes 400 × 220 at x 300, y 240.
    const int height = alert->getHeight() + extraHeight;
    if (parent != nullptr)
        alert->setBounds (parent->getLocalBounds().withSizeKeepingCentre (width, height));
    else
        alert->setSize (width, height);

    // Takes keyboard focus so the button shortcuts work, hands the wrapper to JUCE's modal
    // manager, which deletes it afterwards, and has the alert deleted on dismissal unless it is
    // kept. Returns at once.
    alert->enterModalState (true, new AlertModalCallback (callback, extraComponent, parent, keep, alert), !keep);
}

juce::AlertWindow* AlertManager::showMessageBox (juce::MessageBoxIconType iconType, const juce::String& title,
                                                 const juce::String& message, const juce::String& buttonText,
                                                 juce::Component* parent, juce::ModalComponentManager::Callback* callback,
                                                 juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    return showMessageBoxWithCustomComponent (iconType, title, message, buttonText, nullptr, parent, callback,
                                              lookAndFeel, keep, extraHeight);
}

juce::AlertWindow* AlertManager::showMessageBoxWithCustomComponent (
    juce::MessageBoxIconType iconType, const juce::String& title, const juce::String& message,
    const juce::String& buttonText, juce::Component* extraComponent, juce::Component* parent,
    juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    auto* alert = createAndInitializeAlert (iconType, title, message, parent, lookAndFeel);
    if (extraComponent != nullptr)
        alert->addCustomComponent (extraComponent);
    // The number is the value that ends the modal state and reaches modalStateFinished; both keys
    // trigger this single button.
    alert->addButton (buttonText, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    showAlert (alert, callback, keep, extraComponent, extraHeight);
    return alert;
}

juce::AlertWindow* AlertManager::showOkCancelBox (juce::MessageBoxIconType iconType, const juce::String& title,
                                                  const juce::String& message, const juce::String& okText,
                                                  const juce::String& cancelText, juce::Component* parent,
                                                  juce::ModalComponentManager::Callback* callback,
                                                  juce::LookAndFeel* lookAndFeel, bool keep, int extraHeight)
{
    auto* alert = createAndInitializeAlert (iconType, title, message, parent, lookAndFeel);
    alert->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton (cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showAlert (alert, callback, keep, nullptr, extraHeight);
    return alert;
}

juce::AlertWindow* AlertManager::showOkCancelBoxWithCustomComponent (
    juce::MessageBoxIconType iconType, const juce::String& title, const juce::String& message,
    const juce::String& firstText, const juce::String& secondText, juce::Component* extraComponent,
    juce::Component* parent, juce::ModalComponentManager::Callback* callback, juce::LookAndFeel* lookAndFeel, bool keep,
    int extraHeight)
{
    auto* alert = createAndInitializeAlert (iconType, title, message, parent, lookAndFeel);
    if (extraComponent != nullptr)
        alert->addCustomComponent (extraComponent);
    // The first label belongs to result 0 here, the opposite of showOkCancelBox, so changing from
    // one function to the other means swapping the labels too.
    alert->addButton (firstText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    alert->addButton (secondText, 1);
    showAlert (alert, callback, keep, extraComponent, extraHeight);
    return alert;
}

juce::TextEditor* AlertManager::createAlertScrollableMessage (const juce::String& text, int width, int height,
                                                              juce::LookAndFeel* lookAndFeel)
{
    jassert (lookAndFeel != nullptr);
    auto* editor = new juce::TextEditor();
    editor->setMultiLine (true, true);
    editor->setSize (width, height);
    if (lookAndFeel != nullptr)
    {
        editor->setLookAndFeel (lookAndFeel);
        editor->setFont (lookAndFeel->getAlertWindowMessageFont());
    }
    editor->setReadOnly (true);
    editor->setCaretVisible (false);
    editor->setPopupMenuEnabled (false);
    // Clears the editor's own background, frame and selection fill so that the alert shows
    // through.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                     juce::TextEditor::shadowColourId })
        editor->setColour (id, juce::Colours::transparentBlack);
    const auto textColour = lookAndFeel != nullptr ? lookAndFeel->findColour (juce::Label::textColourId)
                                                   : juce::Colours::white;
    editor->setColour (juce::TextEditor::textColourId, textColour);
    editor->setColour (juce::TextEditor::highlightedTextColourId, textColour);
    // Comes last because the editor applies its current font and text colour as text is inserted;
    // false suppresses the change notification.
    editor->setText (text, false);
    return editor;
}

juce::Component* AlertManager::getTopLevelAudioProcessorEditor (juce::Component* component)
{
    juce::Component* outermost = nullptr;
    // The walk does not stop at the first match: with an outer editor around an inner one, the
    // outer overwrites the inner and is returned. A null component skips the loop and gives null.
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr;
         c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            outermost = c;
    return outermost;
}
