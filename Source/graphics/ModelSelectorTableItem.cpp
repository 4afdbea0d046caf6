/*
 * Draws one model cell and passes presses on to the table's model. The constructor fills the two
 * labels and wraps the guide image; paint() then chooses background and guide opacity from where
 * the mouse is at that moment, which is why entering and leaving the cell ask for a repaint. What
 * a press does is decided by the owner's cellClicked(), not here.
 */
#include "graphics/ModelSelectorTableItem.h"

#include "graphics/lookAndFeel/DravelLookAndFeel.h"

void ModelSelectorTableItem::setUpLabel (juce::Label& label, const juce::String& text, juce::Typeface::Ptr typeface,
                                         float height, juce::Justification justification, int width, int labelHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (typeface).withHeight (height));
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, DravelLookAndFeel::getThemeTextColour());
    // Lets presses fall through to the cell behind, whose mouseDown() reports them. Otherwise a
    // press on the text would stop at the label.
    label.setInterceptsMouseClicks (false, false);
    label.setSize (width, labelHeight);
}

// An invalid image gives an empty guide, which paint() skips. The lambda captures its own
// juce::Image handle, so it does not depend on the caller's reference staying alive.
ModelSelectorTableItem::ModelSelectorTableItem (juce::TableListBoxModel& ownerModel, int row, int column,
                                                Ardmoor::Model::Amplifier::Value modelValue,
                                                const juce::Image& image)
    : owner (ownerModel),
      rowNumber (row),
      columnId (column),
      model (modelValue),
      guide (image.isValid() ? ScreenSizedPicture (image, 1, "Model guide " + juce::String (static_cast<int> (modelValue)),
                                                   [image] { return image; })
                             : ScreenSizedPicture()),
      resizeHelper (this, referenceWidth, referenceHeight)
{
    using Amplifier = Ardmoor::Model::Amplifier;
    setUpLabel (nameLabel, Amplifier::getName (model), DravelLookAndFeel::Fonts::getDefaultFontBold(), 18.0f,
                juce::Justification::centredLeft, 1125, 36);
    setUpLabel (descriptionLabel, Amplifier::getDescription (model), DravelLookAndFeel::Fonts::getDefaultFont(),
                14.0f, juce::Justification::topLeft, 1109, 92);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (descriptionLabel);
    setOpaque (true); // it fills its cell
    setSize (referenceWidth, referenceHeight);
}

ModelSelectorTableItem::~ModelSelectorTableItem() = default;

void ModelSelectorTableItem::paint (juce::Graphics& g)
{
    // Read afresh on each paint instead of being stored, with child components counted as part of
    // the cell.
    const bool hovered = isMouseOver (true);
    if (hovered)
    {
        const auto buttonColour = DravelLookAndFeel::getInstance().findColour (juce::TextButton::buttonColourId);
        g.fillAll (buttonColour.overlaidWith (DravelLookAndFeel::getThemeAltColour().withMultipliedAlpha (0.75f)));
    }
    else
    {
        g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
    }

    // For example, a 400 by 200 guide in a 1500 by 152 cell scales by 152 / 200 = 0.76 to 304 by
    // 152, placed at the top left.
    if (guide.isValid())
    {
        // Fitted into the cell at its top left corner, as large as the cell's height allows.
        const auto area = juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop)
                              .appliedTo (juce::Rectangle<float> (static_cast<float> (guide.getWidth()), static_cast<float> (guide.getHeight())),
                                          getLocalBounds().toFloat());
        // Keeps the guide's opacity from carrying over to the drawing after this block.
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (hovered ? 1.0f : 0.8f);
        guide.draw (g, area);
    }

    // The separator is drawn last because the guide can reach the bottom edge. It stays one pixel
    // high at every cell size.
    g.setColour (DravelLookAndFeel::getThemeSecondaryColour());
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void ModelSelectorTableItem::resized()
{
    // Both labels start near 382 at reference size (945 - 1125 / 2 and 936 - 1109 / 2), which
    // leaves the left of the cell to the guide.
    resizeHelper.setCenter (nameLabel, 945, 60);
    resizeHelper.setCenter (descriptionLabel, 936, 122);
    resizeHelper.resizeLabelFont (nameLabel, 27.0f);
    resizeHelper.resizeLabelFont (descriptionLabel, 24.0f);
}

void ModelSelectorTableItem::mouseDown (const juce::MouseEvent& event)
{
    // This component covers the table's row and receives the press in its place, so it has to
    // report the click itself.
    owner.cellClicked (rowNumber, columnId, event);
}

void ModelSelectorTableItem::mouseEnter (const juce::MouseEvent&)
{
    resetLabelColours();
    repaint();
}

void ModelSelectorTableItem::mouseExit (const juce::MouseEvent&)
{
    resetLabelColours();
    repaint();
}

// Runs on both enter and exit, so a changed theme text colour reaches the labels at the next
// hover.
void ModelSelectorTableItem::resetLabelColours()
{
    nameLabel.setColour (juce::Label::textColourId, DravelLookAndFeel::getThemeTextColour());
    descriptionLabel.setColour (juce::Label::textColourId, DravelLookAndFeel::getThemeTextColour());
}
