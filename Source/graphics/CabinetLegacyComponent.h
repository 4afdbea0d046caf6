#pragma once

#include "graphics/CabinetMicPositionerComponent.h"

#include <corvane_audio/parameters/ParameterTextToValueMapper.h>
#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_core/containers/Array.h>
#include <corvane_core/files/File.h>
#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/ComboBoxWithClickCallback.h>
#include <corvane_gui_basics/FilmStripIconButton.h>
#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>
#include <corvane_gui_basics/SliderMidiAware.h>

#include <array>
#include <functional>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The two-slot cabinet editor. Slot 1 sits in the left half, slot 2 in the right half, the blend slider
    between them at the top. Each slot plays either a built-in cabinet heard through a movable microphone
    (menu of the 64 cabinets, previous/next, distance and angle knobs, microphone pad) or a user impulse
    response (menu of the WAV files beside the current one, "Load...", previous/next file); both share the
    filters, resonance, phase and level. The group that is not playing is dimmed but stays usable.

    Nothing is pushed from the processor: every idle pass reads the current preset's parameters and
    metadata and sets the controls without notifications, and every user action writes straight into the
    processor. Links copy a user move of slot 1's distance, high-pass or low-pass to slot 2 and back; what
    the idle pass sets is never copied.

    User impulse-response paths come from presets and bank files as much as from the chooser, so the editor
    treats them as outside input: only regular files up to maxImpulseResponseBytes are offered, listed or
    asked for, and stat() is all the menus ever do to a path, so a FIFO or a device node never blocks them.
    When a preset change brings a stored path the idle pass rebuilds that slot's menu; a path that exists
    but cannot play (not a regular file, too large, or refused by the processor) opens the error box.

    The file chooser runs asynchronously through a replaceable launcher (setFileChooserLauncher). The
    default launcher opens JUCE's file chooser, unless the environment variable named by
    chooserAnswerVariable is set: then its value is taken as the picked path, delivered asynchronously
    (an empty value cancels), which lets an end-to-end run load a file without driving a dialog.
    Message thread only. */
class CabinetLegacyComponent : public Corvane::juce_ext::AudioApplicationEditor,
                               public CabinetMicPositionerComponent::MicPositionListener
{
public:
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;

    /** Cabinet menu items are 100 + the cabinet's position in the built-in table. */
    static constexpr int firstCabinetItemId = 100;
    /** Impulse-response menu: "Load..." and 1000 + the position in the slot's file list. */
    static constexpr int loadItemId = 1;
    static constexpr int firstFileItemId = 1000;

    /** The largest user impulse-response file the editor offers or asks the processor to load. */
    static constexpr juce::int64 maxImpulseResponseBytes = 64 * 1024 * 1024;

    /** With this variable set, the default chooser launcher answers with its value instead of opening
        a dialog (an empty value is a cancel). */
    static constexpr const char* chooserAnswerVariable = "ARDMOOR_IR_CHOOSER_ANSWER";

    static constexpr const char* chooserTitle = "Select an Impulse Response file to load...";
    static constexpr const char* loadErrorMessage = "The selected audio file format is not valid for this plug-in.";

    /** Opens a chooser for one "*.wav" file at the start location and calls done once with the pick, or
        with a default (empty) juce::File when the user cancels. done may come later or at once. */
    using FileChooserLauncher =
        std::function<void (const juce::File& start, std::function<void (const juce::File& picked)> done)>;

    /** What a user impulse-response path names, as far as the editor can tell without opening it. */
    enum class FileCheck
    {
        usable,      ///< a regular file no larger than maxImpulseResponseBytes
        missing,     ///< nothing there (or the path is empty)
        notRegular,  ///< a folder, FIFO, socket or device node
        tooLarge     ///< a regular file above the size cap
    };
    static FileCheck checkImpulseResponseFile (const juce::String& path);

    CabinetLegacyComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~CabinetLegacyComponent() override;

    void paint (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void onIdle() override;
    void onResize() override;

    void onMicPositionChanged (CabinetMicPositionerComponent* pad) override;
    void onMicDraggingStarted (CabinetMicPositionerComponent* pad) override;
    void onMicDraggingEnded (CabinetMicPositionerComponent* pad) override;

    /** Rebuilds both cabinet menus from the built-in table and the current preset. */
    void populateCabinetSelectors();
    /** Rebuilds the slot's (0 or 1) impulse-response menu, file list and missing-file warning. */
    void populateIRSelector (int slot);
    /** The "Error" box for a refused file; the slot's menu is rebuilt once it is closed. */
    void showIRLoadingErrorAlert (int slot);
    /** The application's metadata key for a cabinet block key; the empty key for any other. */
    Corvane::String getAudioProcessorMetadataKey (const Corvane::String& cabinetKey) const;

    /** "Load..." of the slot: the chooser at the slot's file, else the other slot's, else the documents. */
    void loadUserFile (int slot);
    /** Previous (-1) or next (+1) file of the slot's list, wrapping around. */
    void stepUserFile (int slot, int direction);
    /** Previous (-1) or next (+1) built-in cabinet by number, 64 wrapping to 1. */
    void stepCabinet (int slot, int direction);

    void setFileChooserLauncher (FileChooserLauncher launcher) { chooserLauncher = std::move (launcher); }
    /** The default launcher (see the class notes). */
    FileChooserLauncher makeDefaultFileChooserLauncher();

    /** The knob value-label mappers, in the order distance, angle, high-pass, low-pass, resonance. */
    static Corvane::ParameterTextToValueMapper knobMapper (int knob);

    //==============================================================================
    // For tests and the end-to-end driver.
    enum Knob
    {
        distanceKnob = 0,
        angleKnob,
        highPassKnob,
        lowPassKnob,
        resonanceKnob,
        knobCount
    };

    /** Every control of one slot. */
    struct Slot
    {
        Slot (QRVVelmoraQJAudioApplication& processor, int index);

        ComboBoxWithClickCallback cabinetMenu;
        ComboBoxWithClickCallback irMenu;
        IconButton previousCabinet, nextCabinet, previousFile, nextFile;
        FilmStripIconButton internalSource, externalSource, phase;
        FilmStripIconButton distanceLink, highPassLink, lowPassLink;
        std::array<std::unique_ptr<FilmStripKnob>, knobCount> knobs;
        std::array<KnobListeningValueLabel, knobCount> valueLabels;
        SliderMidiAware level;
        CabinetMicPositionerComponent pad;
        AutoResizableLabel cabinetName, blendShare, levelReadout, internalTitle, externalTitle;
        std::array<std::unique_ptr<AutoResizableLabel>, knobCount> captions;
        juce::ImageComponent missingFileWarning;
        Corvane::Array<Corvane::File> files { 16 };
        float levelShown = -1.0f; // the level parameter value the readout shows; -1 before the first pass
    };

    Slot& getSlot (int slot) { return *slots[static_cast<size_t> (slot & 1)]; }
    SliderMidiAware& getBlendSlider() { return blend; }
    juce::AlertWindow* getErrorAlert() const { return errorAlert.getComponent(); }
    /** The opacity the last paint gave the slot's cabinet picture. */
    float getCabinetPictureAlpha (int slot) const { return pictureAlpha[static_cast<size_t> (slot & 1)]; }

private:
    /** The slot's host parameter that chooses between the built-in cabinet and the user file. */
    static int sourceParameterOf (int slot);
    /** The slot's metadata keys: the user file's path, the built-in cabinet's identifier. */
    static const Corvane::String& irPathKey (int slot);
    static const Corvane::String& cabinetModelKey (int slot);

    void buildSlot (int slot);
    void layoutSlot (int slot);
    void idleSlot (int slot, bool linkDistance, bool linkHighPass, bool linkLowPass);
    /** A preset change brought another path: rebuild the menu, and report a file that cannot play. */
    void followStoredPath (int slot);
    void setSource (int slot, bool external);
    void setLink (const Corvane::String& key, bool on);
    /** Requests the slot's path; shows the error alert when the file is unusable or refused. True when accepted. */
    bool requestUserFile (int slot, const juce::String& path);
    juce::AudioProcessorParameter* parameter (int index) const;
    float parameterValue (int index) const;
    Corvane::String metadataText (const Corvane::String& key) const;
    bool metadataFlag (const Corvane::String& key) const;

    QRVVelmoraQJAudioApplication& processor;
    std::array<std::unique_ptr<Slot>, 2> slots;
    SliderMidiAware blend;
    ScreenSizedPicture leftPicture, rightPicture, shadowPicture; ///< held once first painted, at the drawn size
    bool picturesLoaded = false;
    std::array<float, 2> pictureAlpha { 1.0f, 1.0f };
    std::array<juce::String, 2> listedPath; ///< the stored path each menu was last built for
    FileChooserLauncher chooserLauncher;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> errorAlert;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetLegacyComponent)
};
