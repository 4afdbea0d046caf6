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
    setSize (referenceWidth, referenceHeight);
}

ModelSelectorTableDisclaimerItem::~ModelSelectorTableDisclaimerItem() = default;

void ModelSelectorTableDisclaimerItem::paint (juce::Graphics& g)
{
    g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorTableDisclaimerItem::resized()
{
    const auto ratio = static_cast<float> (resizeHelper.getRatio());
    resizeHelper.setCenter (titleLabel, 750, 36);
    resizeHelper.setCenter (textLabel, 750, 112);
    titleLabel.setFont (titleLabel.getFont().withHeight (18.0f * ratio));
    textLabel.setFont (textLabel.getFont().withHeight (18.0f * ratio));
}
