#pragma once

#include "graphics/ModelSelectorComponent.h"
#include "graphics/amps/BaseAmpComponent.h"

#include <corvane_components/AudioApplicationEditor.h>

#include <array>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The window's amplifier page: the six amplifier faces laid over each other, of which it shows the one
    that "Amp Model" (parameter 20) selects, and above them the model button, which names the model and
    opens the model selector over the page.

    A face is built, and its pictures decoded, the first time it is shown (or asked for), so opening the
    window decodes one face, not six. Only the face showing and the one shown before it keep their
    screen-sized pictures (switching between two models costs no decoding); the other faces let theirs go
    and decode them again, on several threads, when shown again.

    The page never writes the model itself: the selector does, and the page follows the parameter on
    every idle pass (preset loads, MIDI and undo included). Only the face that is showing refreshes its
    controls. Message thread only. */
class AmpViewComponent : public Corvane::juce_ext::AudioApplicationEditor, public juce::ChangeListener
{
public:
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;
    static constexpr int modelCount = 6;

    AmpViewComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~AmpViewComponent() override;

    /** The face that an "Amp Model" value shows: int(6 × value) truncated toward zero, 6 counting as 5;
        -1 (no face) for a value that names no model. */
    static int modelIndexFor (float amplifierModelValue);

    /** The image archive group of a model's face. */
    static juce::String faceGroup (int model);

    /** Starts decoding, on worker threads, the face of the processor's amplifier model when the window
        opens on the amplifier page, so that the face is ready by the time the window is built. */
    static void prefetchShownFace (QRVVelmoraQJAudioApplication& processor);

    void paint (juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // For tests and the end-to-end driver.
    juce::TextButton& getModelButton() { return modelButton; }
    ModelSelectorComponent& getSelector() { return selector; }
    /** The face of a model (0..5), built if it was not yet. */
    BaseAmpComponent& getPanel (int model);

    /** Whether a model's face has been built (faces are built when first shown). */
    bool isPanelBuilt (int model) const { return panels[static_cast<size_t> (model)] != nullptr; }

    /** The face shown before the one showing now (-1 for none): the other one that keeps its pictures. */
    int getPreviousModel() const { return previousModel; }

private:
    void openSelector();
    /** Follows a change of the model shown: brings back the pictures of the face shown now if it had let
        them go, and lets go of those of every face but it and the one shown before it. */
    void showModel (int model);

    QRVVelmoraQJAudioApplication& processor;
    juce::TextButton modelButton;
    std::array<std::unique_ptr<BaseAmpComponent>, modelCount> panels;
    ModelSelectorComponent selector;
    int shownModel = -1, previousModel = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpViewComponent)
};
