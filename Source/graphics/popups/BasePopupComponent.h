#pragma once

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/IconButton.h>

class QRVVelmoraQJAudioApplication;

/** The base of the panels the footer opens over the editor (input-level calibration, tuner, MIDI
    settings). Showing a panel makes it modal and dims the whole editor behind it with a half-transparent
    black layer; hiding it removes the layer and ends the modal state. A panel that is shown outside any
    audio-processor editor still becomes modal, without the layer. Message thread only. */
class BasePopupComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    /** The layer that dims the editor: black at alpha 0.5 over its whole area. A member of the panel;
        while the panel shows, a child of the panel's parent placed directly behind the panel. */
    class BackgroundDimmer : public juce::Component
    {
    public:
        BackgroundDimmer();
        void paint (juce::Graphics& g) override;
    };

    BasePopupComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~BasePopupComponent() override;

    /** Shown: enters the modal state (taking the keyboard focus) and attaches the dimmer over the
        outermost audio-processor editor among the ancestors. Hidden: detaches the dimmer and leaves the
        modal state with result 0. */
    void onVisibilityChanged() override;

    QRVVelmoraQJAudioApplication& getProcessor() const { return processor; }
    const BackgroundDimmer& getDimmer() const { return dimmer; }

    /** The outermost juce::AudioProcessorEditor among the component's ancestors (not itself), or null. */
    static juce::Component* findOutermostEditor (const juce::Component& component);

protected:
    /** The close control every panel carries: "IconClose.png" at icon scale 0.75, Escape as its
        shortcut, the accessible title "Close window"; a click hides the panel. */
    std::unique_ptr<IconButton> makeCloseButton();
    /** A centred panel title in the bold face, hidden from accessibility. */
    static void styleTitle (juce::Label& title);
    /** Adds the title (798 x 32, bold 20) and a new close button (made by makeCloseButton) as children. */
    std::unique_ptr<IconButton> addTitleAndCloseButton (juce::Label& title);

private:
    QRVVelmoraQJAudioApplication& processor;
    BackgroundDimmer dimmer;
};
