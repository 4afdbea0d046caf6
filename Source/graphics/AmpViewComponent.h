#pragma once

#include "graphics/ModelSelectorComponent.h"
#include "graphics/amps/BaseAmpComponent.h"

#include <corvane_components/AudioApplicationEditor.h>

#include <array>
#include <atomic>
#include <future>
#include <vector>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The window's amplifier page: the six amplifier faces laid over each other, of which it shows the one
    that "Amp Model" (parameter 20) selects, and above them the model button, which names the model and
    opens the model selector over the page.

    A face is built, and its pictures decoded, the first time it is shown (or asked for), so opening the
    window decodes one face, not six. Only the face showing and the one shown before it keep their
    screen-sized pictures (switching between two models costs no decoding); the other faces let theirs go
    and decode them again, on several threads, when shown again.

    With faces prepared ahead (the window turns it on), a moment after the page first painted it readies the other
    faces one after another: a face's pictures are decoded on worker threads, then, at an idle pass, the
    face is built and drawn once off screen, which leaves it holding its pictures at the size they are
    drawn, and the full pictures go. While pictures are copied on workers (ScreenSizedPicture, the stand-alone
    window turns it on), that drawing only asks the workers for the copies, the face counts as prepared once
    they arrived, and the next face begins only while the player leaves the mouse and the page's size alone. Prepared faces keep their screen-sized pictures, so a change of model
    shows the new face at once, without decoding on the message thread. A change of page size makes them
    let their pictures go and be prepared again at the new size.

    While pictures are copied on workers, a face picked before it was built (not readied yet) is not built on
    the message thread either: its pictures are decoded on a worker at once, the page shows without a face
    meanwhile (the window's background under the model button), and the face is built and shown at the
    first idle pass after they are decoded, its copies made on the workers as for any face.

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
    /** The model button's centre height in reference pixels while a model's face shows: above the face,
        between the window's header and the face's top edge (Amp 6's head reaches higher than the others). */
    static int modelButtonCentreY (int model) { return model == 5 ? 96 : 165; }

    /** The image archive group of a model's face. */
    static juce::String faceGroup (int model);

    /** Starts decoding, on worker threads, the face of the processor's amplifier model when the window
        opens on the amplifier page, so that the face is ready by the time the window is built. */
    static void prefetchShownFace (QRVVelmoraQJAudioApplication& processor);

    void paint (juce::Graphics&) override;
    void onIdle() override;
    void onResize() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // For tests and the end-to-end driver.
    juce::TextButton& getModelButton() { return modelButton; }
    ModelSelectorComponent& getSelector() { return selector; }
    /** The face of a model (0..5), built if it was not yet. */
    BaseAmpComponent& getPanel (int model);

    /** Whether a model's face has been built (faces are built when first shown, or once their pictures
        are decoded when picked while pictures are copied on workers). */
    bool isPanelBuilt (int model) const { return panels[static_cast<size_t> (model)] != nullptr; }

    /** The face shown before the one showing now (-1 for none): the other one that keeps its pictures. */
    int getPreviousModel() const { return previousModel; }

    /** Whether the page readies the faces not showing ahead of a change of model (off until set). */
    void setPreparesFacesAhead (bool shouldPrepare) { preparesAhead = shouldPrepare; }
    /** Whether a model's face holds its pictures at the size they are drawn now, ready to show. */
    bool isFacePrepared (int model) const { return prepared[static_cast<size_t> (model)]; }
    /** Whether a face's pictures are being decoded, or its copies made, on worker threads now. */
    bool isPreparingFace() const { return decodingModel >= 0 || copyingModel >= 0; }

private:
    void openSelector();
    /** Follows a change of the model shown: brings back the pictures of the face shown now if it had let
        them go, and lets go of those of every face but it and the one shown before it. */
    void showModel (int model);
    /** One step of readying the faces ahead: starts decoding the next face not prepared on worker threads,
        or, once that is done, builds the face and draws it once off screen. */
    void prepareNextFace();
    /** Lets the hidden faces that were prepared at another size go back to holding nothing. */
    void forgetPreparedFaces();
    /** Whether the player left the mouse and the page's size alone for a moment (no button held either). */
    bool isPlayerIdle() const;
    /** Builds a model's face, whose pictures were decoded already (the same as getPanel() otherwise). */
    BaseAmpComponent& buildPanel (int model);
    /** For a face picked before it was built, while pictures are copied on workers: has its pictures
        decoded on a worker, then builds it (at a later pass). */
    void buildPickedFace (int model);

    QRVVelmoraQJAudioApplication& processor;
    juce::TextButton modelButton;
    std::array<std::unique_ptr<BaseAmpComponent>, modelCount> panels;
    ModelSelectorComponent selector;
    int shownModel = -1, previousModel = -1;

    bool preparesAhead = false;
    juce::uint32 firstPaintMs = 0; ///< when the page first painted (0: not yet)
    std::array<bool, modelCount> prepared {};
    int decodingModel = -1;                              ///< the face whose pictures the workers decode, or -1
    int copyingModel = -1;                               ///< the face whose copies the workers make, or -1
    juce::uint32 lastResizeMs = 0;                       ///< when the page last changed size
    std::future<std::vector<juce::Image>> decodedPictures; ///< what they decoded, held until the face is drawn
    int pickedModel = -1;                                ///< the picked face whose pictures a worker decodes, or -1
    std::future<std::vector<juce::Image>> pickedPictures; ///< what it decoded, held until the face is built
    std::atomic<bool> closing { false }; ///< set as the view closes: its workers begin no further picture
    juce::Rectangle<int> preparedBounds;                 ///< the page size the prepared faces were drawn at

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpViewComponent)
};
