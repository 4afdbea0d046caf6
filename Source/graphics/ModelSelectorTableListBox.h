#pragma once

#include "graphics/model/Amplifier.h"

#include <corvane_components/ComponentResizeHelper.h>
#include <corvane_core/containers/AbstractComparator.h>
#include <corvane_core/memory/Singleton.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The grid of the model selector: one cell per amplifier model (guide picture, name, description) and a
    last cell with the trademark disclaimer, read from an in-memory "models" document. A click on a model
    cell applies that model to the processor; any click that ends the choice (a model cell or empty grid
    space) sends one change message. The grid draws no background of its own. */
class ModelSelectorTableListBox : public juce::TableListBoxModel,
                                  public juce::TableListBox,
                                  public juce::ChangeBroadcaster
{
public:
    static constexpr int referenceCellWidth = 1500;
    static constexpr int referenceHeight = 615;
    static constexpr int referenceRowHeight = 143;

    /** One model before sorting. */
    struct DataEntry
    {
        Ardmoor::Model::Amplifier::Value value = Ardmoor::Model::Amplifier::Amp1;
        juce::String name;

        /** Orders entries by name ignoring case; equal when the values are equal. */
        class Comparator : public Corvane::AbstractComparator<DataEntry>, public Corvane::Singleton<Comparator>
        {
        public:
            int compare (DataEntry const& a, DataEntry const& b) const override;
            bool equals (DataEntry const& a, DataEntry const& b) const override;
        };
    };

    static const juce::String& getDisclaimerText();

    ModelSelectorTableListBox (QRVVelmoraQJAudioApplication& processor, int columns);
    ~ModelSelectorTableListBox() override;

    /** Rebuilds the document: the six models sorted by name, then the disclaimer. */
    void loadData();

    /** Writes the model of that name (Amp 1 for an unknown name) to "Amp Model" inside a change gesture
        and, when the preset locks amplifier and cabinet together, sets both built-in cabinets to the
        cabinet belonging to the amplifier. */
    void setAndLoadAmpModel (const juce::String& name);

    /** Writes model value (its centre of a sixth) to "Amp Model" inside a change gesture, then the
        cabinet rule of setAndLoadAmpModel. */
    void applyModel (int value);

    /** Lays the grid out for its current size (row height and column widths follow the width). */
    void layoutForWidth();

    const juce::XmlElement* getDocument() const { return document.get(); }

    // juce::TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    /** The document's child shown in a cell, or null. */
    const juce::XmlElement* childForCell (int rowNumber, int columnId) const;

    QRVVelmoraQJAudioApplication& processor;
    int columns;
    std::unique_ptr<juce::XmlElement> document;
    std::map<juce::String, juce::Image> images;
    Corvane::juce_ext::ComponentResizeHelper resizeHelper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableListBox)
};
