/*
 * Gives a panel its modal behaviour and the dark layer behind it, both driven by the panel's
 * visibility. The close button only hides the panel; onVisibilityChanged then does the clean-up,
 * so other ways of hiding it end in the same state. The layer is a member of the panel but is
 * attached to the panel's parent while shown, so it has to be detached again on hiding and on
 * destruction.
 */
#include "graphics/popups/BasePopupComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

BasePopupComponent::BackgroundDimmer::BackgroundDimmer()
{
    setName ("BackgroundDimmer");
    setOpaque (false);
}

void BasePopupComponent::BackgroundDimmer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.5f));
}

BasePopupComponent::BasePopupComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : Corvane::juce_ext::AudioApplicationEditor (p, name), processor (p)
{
}

BasePopupComponent::~BasePopupComponent()
{
    // A panel destroyed while showing still has its layer in the parent, which does not own it.
    if (auto* holder = dimmer.getParentComponent())
        holder->removeChildComponent (&dimmer);
}

juce::Component* BasePopupComponent::findOutermostEditor (const juce::Component& component)
{
    juce::Component* outermost = nullptr;
    // The walk goes on to the top instead of stopping at the first match, so with nested editors
    // the last one found wins.
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            outermost = c;
    return outermost;
}

void BasePopupComponent::onVisibilityChanged()
{
    if (isVisible())
    {
        // This comes before the early return below, so a panel without an editor is modal too. The
        // last argument keeps the panel from being deleted when the modal state ends.
        enterModalState (true, nullptr, false);

        auto* editor = findOutermostEditor (*this);
        auto* parent = getParentComponent();
        if (editor == nullptr || parent == nullptr)
            return;
        parent->addAndMakeVisible (dimmer);
        const int w = editor->getWidth();
        const int h = editor->getHeight();
        dimmer.setSize (w, h);
        // Centring a layer of this size at half its size puts its top-left corner at the parent's
        // origin.
        dimmer.setCentrePosition (w / 2, h / 2);
        // A newly added child lies in front of its siblings, so without this step the layer would
        // cover the panel.
        dimmer.toBehind (this);
        return;
    }

    if (auto* holder = dimmer.getParentComponent())
        holder->removeChildComponent (&dimmer);
    exitModalState (0);
}

std::unique_ptr<IconButton> BasePopupComponent::makeCloseButton()
{
    auto button = std::make_unique<IconButton> (BinaryResources::getImage ("IconClose.png"), 0.75f, juce::String());
    button->setSize (28, 28);
    button->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    button->setTitle ("Close window");
    button->onClick = [this] { setVisible (false); };
    return button;
}

void BasePopupComponent::styleTitle (juce::Label& title)
{
    title.setJustificationType (juce::Justification::centred);
    title.setAccessible (false);
    title.setInterceptsMouseClicks (false, false);
}

// The caller has to keep the returned pointer: the panel does not own its children, and destroying
// the button removes it from the panel.
std::unique_ptr<IconButton> BasePopupComponent::addTitleAndCloseButton (juce::Label& title)
{
    title.setSize (798, 32);
    styleTitle (title);
    title.setFont (juce::Font (DravelLookAndFeel::Fonts::getDefaultFontBold()).withHeight (20.0f));
    addAndMakeVisible (title);
    auto button = makeCloseButton();
    addAndMakeVisible (*button);
    return button;
}
