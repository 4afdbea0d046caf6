/*
 * Builds the grid of models, answers the table's questions about rows and cells, and applies the
 * chosen model to the processor. loadData() writes an XML document in display order and a map of
 * pictures keyed by model name. Showing a cell and clicking it both find their element through
 * childForCell(), so a cell applies the model it shows. A click runs from cellClicked() through
 * applyModel() and ends in a change message to the listeners.
 */
#include "graphics/ModelSelectorTableListBox.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/ModelSelectorTableDisclaimerItem.h"
#include "graphics/ModelSelectorTableItem.h"

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_core/containers/Array.h>

#include <cmath>

namespace
{
// Indexes both the processor's parameter list and the values stored in a program; applyModel()
// relies on the two agreeing.
constexpr int ampModelParameterIndex = 20;

// Column ids start at 1, hence the - 1. With two columns, row 1 and column id 1 give 1 + 1 * 2 - 1
// = 2, the third element.
int cellIndex (int rowNumber, int columnId, int columns)
{
    return columnId + rowNumber * columns - 1;
}
} // namespace

int ModelSelectorTableListBox::DataEntry::Comparator::compare (DataEntry const& a, DataEntry const& b) const
{
    return a.name.compareIgnoreCase (b.name);
}

bool ModelSelectorTableListBox::DataEntry::Comparator::equals (DataEntry const& a, DataEntry const& b) const
{
    return a.value == b.value;
}

const juce::String& ModelSelectorTableListBox::getDisclaimerText()
{
    static const juce::String text (
        "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are trademarks "
        "owned by their respective manufacturers and are in no way affiliated with Quarvel.\n"
        "Product names are simply used for the purpose of identifying the hardware that was used as reference "
        "when creating the digital models.");
    return text;
}

// The table starts without a model and is given this object only after loadData() has filled the
// document. A column count below 1 becomes 1, which also keeps the division in getNumRows() valid.
ModelSelectorTableListBox::ModelSelectorTableListBox (QRVVelmoraQJAudioApplication& p, int columnCount)
    : juce::TableListBox ("ModelSelectorTableListBox", nullptr),
      processor (p),
      columns (juce::jmax (1, columnCount)),
      resizeHelper (this, referenceCellWidth * columns, referenceHeight)
{
    // The ids are column + 1 because a table header does not accept 0 as an id. The minimum width
    // is 30, and -1 sets no maximum.
    for (int column = 0; column < columns; ++column)
        getHeader().addColumn ("Column" + juce::String (column), column + 1, referenceCellWidth, 30, -1);
    // Hides the header, while its columns still define the cell widths.
    setHeaderHeight (0);
    getViewport()->setScrollBarsShown (true, false);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    loadData();
    setModel (this);
    setSize (referenceCellWidth * columns, referenceHeight);
}

ModelSelectorTableListBox::~ModelSelectorTableListBox()
{
    // The rows hold cell components that point back at this model: let the table drop them first.
    setModel (nullptr);
}

void ModelSelectorTableListBox::loadData()
{
    using Amplifier = Ardmoor::Model::Amplifier;
    document = std::make_unique<juce::XmlElement> ("models");
    images.clear();

    Corvane::Array<DataEntry> entries;
    for (int value = 0; value < Amplifier::count; ++value)
        entries.add (DataEntry { static_cast<Amplifier::Value> (value), Amplifier::getName (value) });
    // After sorting, a row number says nothing about the model value, so cells and clicks get back
    // to the model through its name.
    entries.sort (DataEntry::Comparator::getInstance(), true);

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // The name is the key, so model names must be distinct. Being in this map is also what
        // marks an element as a model in refreshComponentForCell().
        images[entry.name] = Amplifier::getBackgroundImage (entry.value);
        auto* child = document->createNewChildElement ("model");
        child->setAttribute ("name", entry.name);
        child->setAttribute ("description", Amplifier::getDescription (entry.value));
    }

    auto* disclaimer = document->createNewChildElement ("model");
    disclaimer->setAttribute ("name", "disclaimer");
    disclaimer->setAttribute ("description", getDisclaimerText());
    // Only the presence of this third attribute counts: models have two, and the attribute count
    // tells the disclaimer apart.
    disclaimer->setAttribute ("flag", juce::String());

    updateContent();
}

void ModelSelectorTableListBox::setAndLoadAmpModel (const juce::String& name)
{
    applyModel (Ardmoor::Model::Amplifier::fromName (name));
}

void ModelSelectorTableListBox::applyModel (int value)
{
    using Amplifier = Ardmoor::Model::Amplifier;
    auto& parameters = processor.getParameters();
    // With too short a parameter list nothing is written, neither the model nor the cabinets.
    if (ampModelParameterIndex >= parameters.size())
        return;

    // An out-of-range value is clamped to the nearest model, so -1 selects the first.
    Corvane::juce_ext::AudioApplicationEditor::writeWithGesture (
        *parameters[ampModelParameterIndex], Amplifier::toParameterValue (juce::jlimit (0, Amplifier::count - 1, value)));

    // Anything but a boolean true counts as unlocked and leaves the cabinets as they are.
    const auto& locked = processor.getMetadataValue (QRVVelmoraQJAudioApplication::Metadata::AmpCabinetLocked);
    if (! (locked.isBoolean() && locked.boolValue()))
        return;

    // The cabinet that belongs to the amplifier, read back from the preset the change was stored in.
    auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    auto* program = bank != nullptr ? bank->getDefaultProgram() : nullptr;
    if (program == nullptr)
        return;
    // Must follow the write above, since it expects the program to hold the new value already. A
    // stored value that maps to model 2 gives "Cab 3" for both cabinets.
    const auto stored = program->getParameterValue (ampModelParameterIndex);
    const auto cabinet = Corvane::String ("Cab ") + Corvane::String (Amplifier::fromParameterValue (stored) + 1, "%i");
    processor.setMetadataValue (QRVVelmoraQJAudioApplication::Metadata::Cab1InternalCabinetModel, cabinet);
    processor.setMetadataValue (QRVVelmoraQJAudioApplication::Metadata::Cab2InternalCabinetModel, cabinet);
}

void ModelSelectorTableListBox::layoutForWidth()
{
    const auto ratio = resizeHelper.getRatio();
    // Fractions are cut off: a ratio of 0.5 gives 143 * 0.5 = 71.5, so 71. The lower limit keeps
    // the row height above zero.
    setRowHeight (juce::jmax (1, static_cast<int> (referenceRowHeight * ratio)));
    const int columnWidth = static_cast<int> (ratio * referenceCellWidth);
    for (int column = 0; column < columns; ++column)
        getHeader().setColumnWidth (column + 1, juce::jmax (30, columnWidth));
}

void ModelSelectorTableListBox::resized()
{
    juce::TableListBox::resized();
    // At zero width there is nothing to scale by, so the previous row height and column widths
    // stay.
    if (getWidth() > 0)
        layoutForWidth();
}

int ModelSelectorTableListBox::getNumRows()
{
    if (document == nullptr)
        return 0;
    // Rounds up so a partly filled last row counts. Seven elements in two columns give (7 + 1) / 2
    // = 4 rows, the last with one empty cell.
    return (document->getNumChildElements() + columns - 1) / columns;
}

const juce::XmlElement* ModelSelectorTableListBox::childForCell (int rowNumber, int columnId) const
{
    if (document == nullptr || rowNumber < 0 || columnId < 1 || columnId > columns)
        return nullptr;
    // No upper check on the row is needed: getChildElement() returns null past the last element.
    return document->getChildElement (cellIndex (rowNumber, columnId, columns));
}

// The table hands over ownership of the existing component, so each path must either return it or
// delete it.
juce::Component* ModelSelectorTableListBox::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                     juce::Component* existingComponentToUpdate)
{
    const auto* child = childForCell (rowNumber, columnId);
    if (child == nullptr)
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    const auto name = child->getStringAttribute ("name");
    if (const auto image = images.find (name); image != images.end())
    {
        // A cell's position, model and picture are fixed when it is built, so it is replaced, not
        // updated.
        delete existingComponentToUpdate;
        return new ModelSelectorTableItem (*this, rowNumber, columnId, Ardmoor::Model::Amplifier::fromName (name),
                                           image->second);
    }

    if (child->getNumAttributes() >= 3)
    {
        delete existingComponentToUpdate;
        return new ModelSelectorTableDisclaimerItem (*this, rowNumber, columnId,
                                                     child->getStringAttribute ("description"));
    }

    return existingComponentToUpdate;
}

void ModelSelectorTableListBox::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    const auto* child = childForCell (rowNumber, columnId);
    // Empty cells and the disclaimer end here, with no model applied and no message sent, so the
    // panel stays open.
    if (child == nullptr || child->getNumAttributes() > 2)
        return;
    setAndLoadAmpModel (child->getStringAttribute ("name"));
    // Sent after the model is applied. Delivery is asynchronous, so listeners run once this click
    // has been handled.
    sendChangeMessage();
}

void ModelSelectorTableListBox::backgroundClicked (const juce::MouseEvent&)
{
    // The same message as after a choice, but with no model applied: listeners cannot tell the two
    // apart from the message alone.
    sendChangeMessage();
}
