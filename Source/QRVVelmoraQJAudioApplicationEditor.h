#pragma once

#include "graphics/AmpViewComponent.h"
#include "graphics/CabViewComponent.h"
#include "graphics/FooterComponent.h"
#include "graphics/HoverTooltipWindow.h"
#include "graphics/PedalsViewComponent.h"
#include "graphics/PresetBankOperations.h"
#include "graphics/PresetSelectorMenu.h"

#include <corvane_gui_basics/DeferredCornerResizer.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/ComboBoxWithClickCallback.h>
#include <corvane_gui_basics/FilmStripIconButton.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/MidiConfigurableControl.h>
#include <corvane_gui_basics/TextButtonMidiAware.h>

#include <functional>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The application's window: the header bar (preset selector with previous and next, interface resize,
    tempo and tap, routing with its lock, user manual, version), the pedal board, amplifier and cabinet
    views laid over each other with one shown at a time, and the footer. Scales between half and full
    reference size (1600 x 900) at 16:9 and remembers the scale and the shown view in the session.

    The 30 Hz idle pass pulls everything from the processor; every user action writes straight into it.
    The preset menu and the preset and bank operations with their dialogs live here too; the file side
    of those operations is PresetBankOperations. Message thread only. */
class QRVVelmoraQJAudioApplicationEditor : public Corvane::juce_ext::AudioApplicationEditor,
                                           private FooterComponent::ViewHost,
                                           private juce::FocusChangeListener
{
public:
    struct View
    {
        enum Value
        {
            Stomps = 0,
            Amp = 1,
            Cab = 2
        };
    };

    explicit QRVVelmoraQJAudioApplicationEditor (QRVVelmoraQJAudioApplication& processor);
    ~QRVVelmoraQJAudioApplicationEditor() override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void onIdle() override;
    void onResize() override;

    void setActiveView (View::Value view);
    View::Value getActiveView() const { return activeView; }
    void changeTunerVisibility();

    /** true: the shown text only; false: the whole menu. Skipped while a pick is undelivered. */
    void refreshPresetSelector (bool textOnly);
    void populateSaveIntoBankMenu (juce::PopupMenu& menu);
    void evaluateProgramIsTemporary (const Corvane::Program& preset, std::function<void()> proceed,
                                     std::function<void()> cancel);
    void evaluateProgramIsUnsaved (const Corvane::Program& preset, std::function<void()> proceed,
                                   std::function<void()> cancel);

    // Preset and bank operations, each with its dialog.
    void addPreset();
    void savePreset();
    void savePresetIntoBank (int bankIndex);
    void renamePreset();
    void removePreset();
    void revertPreset();
    void copyPresetToClipboard() const;
    void pastePresetFromClipboard();
    void addBank();
    void renameBank();
    void removeBank();

    /** The tempo text typed into the tempo label: a number limited to [2, 960], anything else 120. */
    static double tempoFromText (const juce::String& text, bool& isNumber);
    /** The interface resize button's next scale for the current width ratio. */
    static double nextScale (double ratio);

    // For tests and the end-to-end driver.
    juce::ComboBox& getPresetSelector() { return presetSelector; }
    juce::ComboBox& getRoutingSelector() { return routingSelector; }
    juce::Button& getResizeButton() { return resizeButton; }
    juce::Button& getPreviousButton() { return previousButton; }
    juce::Button& getNextButton() { return nextButton; }
    juce::Button& getRoutingLock() { return routingLock; }
    juce::Button& getTapButton() { return tapButton; }
    juce::Label& getTempoLabel() { return tempoLabel; }
    juce::AlertWindow* getDialog() const { return dialog.get(); }
    PresetSelectorMenu& getPresetMenu() { return presetMenu; }
    FooterComponent& getFooter() { return footer; }
    Corvane::juce_ext::AudioApplicationEditor& getView (View::Value view)
    {
        return view == View::Stomps ? static_cast<Corvane::juce_ext::AudioApplicationEditor&> (pedalsView)
               : view == View::Cab  ? static_cast<Corvane::juce_ext::AudioApplicationEditor&> (cabView)
                                    : static_cast<Corvane::juce_ext::AudioApplicationEditor&> (ampView);
    }
    AmpViewComponent& getAmpView() { return ampView; }
    CabViewComponent& getCabView() { return cabView; }
    PedalsViewComponent& getPedalsView() { return pedalsView; }
    juce::ComponentBoundsConstrainer& getConstrainer() { return constrainer; }

private:
    int getShownView() const override { return activeView; }
    void showView (int view) override { setActiveView (static_cast<View::Value> (view)); }
    void switchToPreset (int bankIndex, int presetIndex);
    void stepPreset (int direction);
    void clickRoutingSelector();
    void tempoTextChanged();
    void tap();

    /** Opens a name dialog in the dialog slot; onName gets the trimmed name when "OK" is chosen. */
    void openNameDialog (const juce::String& title, const juce::String& message, const juce::String& field,
                         const juce::String& initial, std::function<void (const Corvane::String&)> onName);
    /** Opens a confirmation in the dialog slot; onYes runs for result 1. */
    void openConfirmation (const juce::String& title, const juce::String& message, const juce::String& yes,
                           const juce::String& no, std::function<void()> onYes);
    void hideDialog();
    /** Keeps the keyboard focus in the open operation dialog (see the definition). */
    void globalFocusChanged (juce::Component* focused) override;
    /** An "Error" box; again (may be empty) runs once it is closed. */
    void showError (const juce::String& text, std::function<void()> again);
    /** Says where the user guide was put when no program could open it. */
    void showManualLocation (const juce::String& path);
    /** The bank dialogs opened with a name in their field (a refused one comes back as typed). */
    void addBankNamed (const juce::String& initial);
    void renameBankTo (const juce::String& initial);
    /** What the open name dialog's field holds, as typed. */
    juce::String typedName() const;
    /** Shows the outcome's error: the name dialog is hidden first for the other-instance refusal. */
    void report (const PresetBankOperations::Outcome& outcome, std::function<void()> again);
    /** Asks before overwriting a preset of that name in the bank, then runs store and reports its outcome;
        again reopens the operation's dialog. */
    void storeUnderName (const Corvane::String& name, int bankIndex, std::function<PresetBankOperations::Outcome()> store,
                         std::function<void()> again);
    void evaluateProgramOverwrite (const Corvane::String& name, int bankIndex, bool current,
                                   std::function<void()> yes, std::function<void()> no);

    QRVVelmoraQJAudioApplication& processor;
    ScreenSizedPicture background; ///< the window's background, held at the size it is drawn
    bool painted = false, startPicturesReleased = false;
    PresetBankOperations operations;
    PresetSelectorMenu presetMenu;
    View::Value activeView = View::Amp;
    double lastTempoShown = 0.0;

    ComboBoxWithClickCallback presetSelector { {} };
    IconButton previousButton, nextButton, resizeButton;
    juce::TextButton manualButton { "?" };
    TextButtonMidiAware tapButton { "TAP" };
    FilmStripIconButton routingLock;
    AutoResizableLabel presetsCaption { "presetsCaption", "PRESETS" };
    AutoResizableLabel tempoCaption { "tempoCaption", "TEMPO (BPM)" };
    AutoResizableLabel tempoLabel { "tempoLabel", "120.0" };
    AutoResizableLabel routingCaption { "routingCaption", "ROUTING" };
    AutoResizableLabel versionLabel { "versionLabel", {} };
    ComboBoxWithClickCallback routingSelector { {} };
    HoverTooltipWindow tooltipWindow { *this, 700 };
    FooterComponent footer;
    PedalsViewComponent pedalsView;
    AmpViewComponent ampView;
    CabViewComponent cabView;
    juce::ComponentBoundsConstrainer constrainer;
    DeferredCornerResizer resizer { *this, &constrainer };
    MidiConfigurableControl::MidiLearnRequestPreprocessor presetLearnPreprocessor;
    juce::PopupMenu saveIntoBankMenu;

    std::unique_ptr<juce::AlertWindow> dialog;
    juce::String dialogField; // the open dialog's text field, empty for a confirmation

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QRVVelmoraQJAudioApplicationEditor)
};
