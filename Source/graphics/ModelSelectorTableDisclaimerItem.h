/*
 * Declares a passive cell that remembers its place in the grid and leaves its text to two child
 * labels.
 */
#pragma once

#include <corvane_components/ComponentResizeHelper.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The last cell of the model selector's grid: "Disclaimer:" over the trademark notice. Clicking it
    does nothing. */
class ModelSelectorTableDisclaimerItem : public juce::Component
{
public:
    /* Same reference size as ModelSelectorTableItem, so coordinates mean the same in both kinds of
       cell. */
    static constexpr int referenceWidth = 1500;
    static constexpr int referenceHeight = 152;

    ModelSelectorTableDisclaimerItem (juce::TableListBoxModel& owner, int rowNumber, int columnId,
                                      const juce::String& text);
    ~ModelSelectorTableDisclaimerItem() override;

    juce::TableListBoxModel& getOwner() const { return owner; }
    int getRow() const { return rowNumber; }
    int getColumnId() const { return columnId; }
    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getTextLabel() { return textLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /* Held by reference, not owned: the model must outlive the cell. ModelSelectorTableListBox
       ensures this by dropping its rows in its destructor. */
    juce::TableListBoxModel& owner;
    int rowNumber;
    int columnId;
    juce::Label titleLabel;
    juce::Label textLabel;
    Corvane::juce_ext::ComponentResizeHelper resizeHelper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableDisclaimerItem)
};
