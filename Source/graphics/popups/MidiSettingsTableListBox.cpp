/*
 * Fills and serves the parameter binding table of one scope. loadData copies the handler's
 * bindings into sorted rows, and refreshComponentForCell turns a row into text, buttons and range
 * sliders. Edits go to the handler: sliderDragEnded writes one end of a range, while buttonClicked
 * removes a binding or starts learning a new message for it and then reloads.
 */
#include "graphics/popups/MidiSettingsTableListBox.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <corvane_core/text/JuceStringConversion.h>

using namespace MidiSettingsTableCommons;

MidiSettingsTableListBox::MidiSettingsTableListBox (QRVVelmoraQJAudioApplication& p, bool global, int w, int h)
    : MidiBindingsTableBase (p, global, "MidiSettingsTableListBox", w, h)
{
    // The last argument is the column's share of the table width; the five shares add up to 1.
    addColumn (parameterColumn, "Parameter", 200, 40, true, 0.3f);
    addColumn (messageColumn, "Message", 80, 40, true, 0.2f);
    addColumn (minColumn, "Min", 160, 60, false, 0.2f);
    addColumn (maxColumn, "Max", 160, 60, false, 0.2f);
    addColumn (actionColumn, "Action", 54, 40, false, 0.1f);
    refreshContent();
}

void MidiSettingsTableListBox::loadData (Corvane::MidiLearnHandler& handler)
{
    rows.clear();
    const Corvane::Program& prototype = handler.getPrototypeProgram();
    const auto bindings = handler.getAllBindings (! isGlobal());
    for (int i = 0; i < bindings.size(); ++i)
    {
        const Corvane::MidiBinding& b = bindings[i];
        // Only parameters this application has get a row; special features have their own table.
        if (b.isSpecial() || ! prototype.isValidParameterIndex (b.parameterIndex))
            continue;
        DataEntry entry = makeRow (b);
        entry.data = Corvane::Variant(); // the parameter table keeps no data
        const Corvane::String& external = prototype.getParameterExternalName (b.parameterIndex);
        // The external name is preferred; a null or empty one falls back to the parameter's plain
        // name.
        entry.name = (external.isNull() || external.isEmpty() ? prototype.getParameterName (b.parameterIndex) : external)
                         .toJuceString();
        rows.add (entry);
    }
    // Rows arrive in the handler's order, so the chosen sort has to be applied again after each
    // load.
    sortRows();
}

juce::Component* MidiSettingsTableListBox::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    delete existing;
    if (row < 0 || row >= rows.size())
        return nullptr;
    const DataEntry& entry = rows[row];
    switch (columnId)
    {
        case parameterColumn: return makeTextCell (entry.tap ? entry.name + " [TAP]" : entry.name);
        case messageColumn: return makeMessageButton (row);
        case minColumn:
        case maxColumn:
        {
            // A tap binding shows a dash in both range columns, so its range cannot be edited
            // here.
            if (entry.tap)
                return makeTextCell ("-");
            const bool isMax = columnId == maxColumn;
            auto* slider = new MidiValueSlider (row, entry.target, isMax);
            // The value is set silently and before the listener is added, so building a cell never
            // writes to the handler.
            slider->setValue (isMax ? entry.maxValue : entry.minValue, juce::dontSendNotification);
            slider->addListener (this);
            return slider;
        }
        case actionColumn: return makeRemoveButton (row);
        default: return nullptr;
    }
}

// Writes the range when the gesture ends; sliderValueChanged is empty in the base class, so
// nothing is sent during a drag. Dragging the Max slider to 0.75 passes 0.75 with editsMaximum
// true, and the handler's minimum is not part of the call.
void MidiSettingsTableListBox::sliderDragEnded (juce::Slider* s)
{
    auto* slider = dynamic_cast<MidiValueSlider*> (s);
    auto* handler = processor.getMidiLearnHandler();
    if (slider == nullptr || handler == nullptr)
        return;
    const float value = static_cast<float> (slider->getValue());
    handler->setBindingMinOrMaxValue (slider->parameterIndex, value, ! isGlobal(), slider->editsMaximum);
}

void MidiSettingsTableListBox::buttonClicked (juce::Button* b)
{
    auto* button = dynamic_cast<MidiBindingActionButton*> (b);
    auto* handler = processor.getMidiLearnHandler();
    if (button == nullptr || handler == nullptr)
        return;

    if (button->action == MidiBindingActionButton::remove)
        removeBinding (*button);
    else if (button->action == MidiBindingActionButton::bindDifferentMessage)
    {
        // The binding may have gone since the rows were loaded: then the click only reloads the table.
        const auto binding = handler->getBinding (getBindingType(), button->reference.messageType, button->target,
                                                  button->reference.messageNumber);
        // Range, data and tap flag come from the handler's current binding, not from the row: the
        // row's data was cleared in loadData, and its range may be older than the last slider
        // edit.
        if (binding.has_value())
        {
            Corvane::MidiMessageReference replaced;
            replaced.messageType = button->reference.messageType;
            replaced.messageNumber = static_cast<std::uint8_t> (binding->messageNumber);
            startLearning (binding->parameterIndex, binding->minValue, binding->maxValue, binding->data, binding->tap,
                           replaced);
        }
    }
    // The reload can delete the clicked button, so everything needed from it has been read by now.
    refreshContent();
}
