#pragma once

#include "graphics/popups/MidiSettingsTableCommons.h"

#include <corvane_audio/midi/MidiBinding.h>
#include <corvane_core/containers/Array.h>

#include <juce_gui_basics/juce_gui_basics.h>

class QRVVelmoraQJAudioApplication;

namespace Corvane
{
class MidiLearnHandler;
}

/** What the MIDI binding tables share: a table list box that is its own model, holds copies of the MIDI
    learn handler's bindings as rows, sorts them with a chosen comparator and direction (kept across
    reloads), gives every column its share of the width, paints the rows in two shades and reloads when it
    becomes visible. The rows are never edited in place: every change goes to the handler, then the
    table reloads. Message thread only. */
class MidiBindingsTableBase : public juce::TableListBox,
                              public juce::TableListBoxModel,
                              public juce::Slider::Listener,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener
{
public:
    using DataEntry = MidiSettingsTableCommons::DataEntry;

    MidiBindingsTableBase (QRVVelmoraQJAudioApplication& processor, bool global, const juce::String& name,
                           int referenceWidth, int referenceHeight);
    ~MidiBindingsTableBase() override;

    bool isGlobal() const { return global; }
    Corvane::MidiBinding::Type::Value getBindingType() const;
    const Corvane::Array<DataEntry>& getRows() const { return rows; }
    bool isSortedAscending() const { return ascending; }
    const Corvane::AbstractComparator<DataEntry>& getComparator() const { return *comparator; }

    /** Reloads the rows from the handler (kept as they are without one) and updates the list. */
    void refreshContent();

    int getNumRows() override { return rows.size(); }
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void cellClicked (int, int, const juce::MouseEvent&) override {}
    void backgroundClicked (const juce::MouseEvent&) override {}
    /** Column 1 sorts by name, column 2 by message, others keep the comparator; then reloads. */
    void sortOrderChanged (int columnId, bool forwards) override;
    void sliderValueChanged (juce::Slider*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}

    void resized() override;
    void visibilityChanged() override;

protected:
    /** Clears and refills the rows from the handler (called only with a handler). */
    virtual void loadData (Corvane::MidiLearnHandler& handler) = 0;

    /** A row holding a copy of the binding: its target, message (controller or program change), range,
        data and tap flag; the name is left to the table. */
    static DataEntry makeRow (const Corvane::MidiBinding& binding);

    void addColumn (int id, const juce::String& title, int width, int minimumWidth, bool sortable, float share);
    void sortRows();

    /** Cell widgets shared by both tables. */
    juce::Component* makeTextCell (const juce::String& text) const;
    juce::Component* makeMessageButton (int row);
    juce::Component* makeRemoveButton (int row);

    /** Starts MIDI learn on the processor for this table's scope. */
    void startLearning (int target, float minValue, float maxValue, const Corvane::Variant& data, bool tap,
                        const Corvane::MidiMessageReference& replaced);
    /** Removes the binding of the button from the handler's scope (nothing when it is gone). */
    void removeBinding (const MidiSettingsTableCommons::MidiBindingActionButton& button);

    QRVVelmoraQJAudioApplication& processor;
    Corvane::Array<DataEntry> rows;

private:
    const bool global;
    const Corvane::AbstractComparator<DataEntry>* comparator;
    bool ascending = true;
    juce::Array<float> columnShares;
};
