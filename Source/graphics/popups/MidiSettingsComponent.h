#pragma once

#include "graphics/HoverTooltipWindow.h"
#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"
#include "graphics/popups/MidiSettingsTableListBox.h"

#include <corvane_core/values/Result.h>

#include <functional>
#include <memory>

/** The MIDI bindings panel, with two tabs: "Global Bindings" (the special-feature table above the global
    parameter table, and Import / Export of the global bindings file) and "Preset Bindings" (the current
    preset's table and a reminder to save the preset). Unlike the other panels it neither dims the editor
    nor becomes modal: showing it only reloads its tables. The footer owns it, toggles it with its MIDI
    button and calls refreshContent() when a MIDI learn ends other than by cancelling. */
class MidiSettingsComponent : public BasePopupComponent
{
public:
    static constexpr int referenceWidth = 900;
    static constexpr int referenceHeight = 780;

    /** What a file dialog of the panel is opened with. */
    struct ChooserSettings
    {
        juce::String title;
        juce::File startLocation;
        juce::String pattern;
        int flags = 0;
    };

    explicit MidiSettingsComponent (QRVVelmoraQJAudioApplication& processor);
    ~MidiSettingsComponent() override;

    /** Reloads the global, the special and the preset table, in that order. */
    void refreshContent();
    /** Shown: refreshContent() and the panel starts watching for the mouse to show tips. Hidden: it stops (no
        modal state, no dimmer either way). */
    void onVisibilityChanged() override;

    void paint (juce::Graphics& g) override;
    void onResize() override;
    void buttonClicked (juce::Button* button) override;

    bool isGlobalTabActive() const { return globalTabActive; }
    void showGlobalTab (bool global);

    ChooserSettings getExportChooserSettings() const;
    ChooserSettings getImportChooserSettings() const;
    /** Opens the save dialog; a chosen path goes unchanged to exportGlobalBindings. */
    void launchExport();
    /** Opens the open dialog; a chosen file goes to importGlobalBindings. */
    void launchImport();
    /** Writes the global bindings to the file; a failure is reported through onFailure. */
    Corvane::Result exportGlobalBindings (const juce::File& file);
    /** Reads the global bindings from the file; success reloads the tables, a failure is reported. */
    Corvane::Result importGlobalBindings (const juce::File& file);

    /** Shows a failed import or export; by default an asynchronous warning box "Error" with one "OK". */
    std::function<void (const juce::String& message)> onFailure;

    juce::Button& getGlobalTab() { return globalTab; }
    juce::Button& getPresetTab() { return presetTab; }
    juce::Button& getImportButton() { return importButton; }
    juce::Button& getExportButton() { return exportButton; }
    juce::Button& getCloseButton() { return *closeButton; }
    juce::Label& getReminder() { return reminder; }
    MidiSettingsTableListBox& getGlobalTable() { return globalTable; }
    MidiSettingsTableListBox& getPresetTable() { return presetTable; }
    MidiSettingsSpecialBindingsTableListBox& getSpecialTable() { return specialTable; }

private:
    juce::File getBindingsFolder() const;
    void launchChooser (const ChooserSettings& settings, void (MidiSettingsComponent::*action) (const juce::File&));
    void exportFromChooser (const juce::File& file) { exportGlobalBindings (file); }
    void importFromChooser (const juce::File& file) { importGlobalBindings (file); }

    juce::Label title { "title", "MIDI Bindings" };
    std::unique_ptr<IconButton> closeButton;
    juce::TextButton globalTab { "Global Bindings" };
    juce::TextButton presetTab { "Preset Bindings" };
    juce::TextButton exportButton { "Export" };
    juce::TextButton importButton { "Import" };
    MidiSettingsTableListBox globalTable;
    MidiSettingsTableListBox presetTable;
    MidiSettingsSpecialBindingsTableListBox specialTable;
    juce::Label reminder { "reminder", "* Remember to save the current Preset to persist the MIDI Bindings" };
    // A tooltip window polls the mouse several times a second for as long as it exists, so the panel has
    // one only while the mouse is over it, and watches for the mouse only while it is shown.
    std::unique_ptr<HoverTooltipWindow> tooltips;
    std::unique_ptr<juce::FileChooser> chooser;
    bool globalTabActive = true;
};
