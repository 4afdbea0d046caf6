/*
 * Builds the closing cell of the grid from two labels, which share their set-up code with the
 * model cells, and lays them out in reference coordinates each time the cell is resized.
 */
#include "graphics/ModelSelectorTableDisclaimerItem.h"

#include "graphics/ModelSelectorTableItem.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

ModelSelectorTableDisclaimerItem::ModelSelectorTableDisclaimerItem (juce::TableListBoxModel& ownerModel, int row,
                                                                    int column, const juce::String& text)
    : owner (ownerModel), rowNumber (row), columnId (column), resizeHelper (this, referenceWidth, referenceHeight)
{
    ModelSelectorTableItem::setUpLabel (titleLabel, "Disclaimer:", DravelLookAndFeel::Fonts::getDefaultFontBold(), 18.0f,
                                        juce::Justification::bottomLeft, 1484, 36);
    ModelSelectorTableItem::setUpLabel (textLabel, text, DravelLookAndFeel::Fonts::getDefaultFont(), 14.0f,
                                        juce::Justification::topLeft, 1484, 92);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (textLabel);
    // Comes last because the change from an empty size calls resized(), which expects both labels
    // to be set up.
    setSize (referenceWidth, referenceHeight);
}

ModelSelectorTableDisclaimerItem::~ModelSelectorTableDisclaimerItem() = default;

void ModelSelectorTableDisclaimerItem::paint (juce::Graphics& g)
{
    // The grid draws no background of its own, so the cell fills its whole area.
    g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorTableDisclaimerItem::resized()
{
    // At reference size the 1484 wide labels run from 8 to 1492 in the 1500 wide cell.
    resizeHelper.setCenter (titleLabel, 750, 36);
    resizeHelper.setCenter (textLabel, 750, 112);
    resizeHelper.resizeLabelFont (titleLabel, 18.0f);
    resizeHelper.resizeLabelFont (textLabel, 18.0f);
}
