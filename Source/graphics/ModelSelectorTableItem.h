#pragma once

#include "graphics/model/Amplifier.h"

#include <corvane_components/ComponentResizeHelper.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** One model cell of the model selector's grid: the guide picture (dimmed unless the mouse is over the
    cell), the model name and its description. A press anywhere in the cell reports a click on the
    cell to the grid; the labels take no clicks.

    The guide is drawn from a copy at the size it covers on screen (made on the picture workers where the
    window has them), dimmed by the drawing's opacity: a paint neither copies nor resamples the picture. */
class ModelSelectorTableItem : public juce::Component
{
public:
    static constexpr int referenceWidth = 1500;
    static constexpr int referenceHeight = 152;

    ModelSelectorTableItem (juce::TableListBoxModel& owner, int rowNumber, int columnId,
                            Ardmoor::Model::Amplifier::Value model, const juce::Image& guideImage);
    ~ModelSelectorTableItem() override;

    /** Sets a cell label up: text, typeface at that height, justification, theme text colour, no clicks,
        first size. */
    static void setUpLabel (juce::Label& label, const juce::String& text, juce::Typeface::Ptr typeface, float height,
                            juce::Justification justification, int width, int labelHeight);

    Ardmoor::Model::Amplifier::Value getModel() const { return model; }
    int getRow() const { return rowNumber; }
    int getColumnId() const { return columnId; }
    juce::Label& getNameLabel() { return nameLabel; }
    juce::Label& getDescriptionLabel() { return descriptionLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void resetLabelColours();

    juce::TableListBoxModel& owner;
    int rowNumber;
    int columnId;
    Ardmoor::Model::Amplifier::Value model;
    ScreenSizedPicture guide;
    juce::Label nameLabel;
    juce::Label descriptionLabel;
    Corvane::juce_ext::ComponentResizeHelper resizeHelper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorTableItem)
};
