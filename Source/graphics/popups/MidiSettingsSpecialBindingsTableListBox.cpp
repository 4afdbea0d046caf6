/*
 * Fills and serves the table of special-feature bindings. loadData turns the handler's special
 * bindings into rows, adds placeholders for unbound features in the global scope and sorts the
 * result; refreshComponentForCell then builds the widgets from those rows. A click comes back
 * through buttonClicked, which works from the data stored in the button and ends by reloading the
 * table.
 */
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <corvane_core/text/JuceStringConversion.h>
#include <corvane_core/values/NamedVariantSet.h>

using namespace MidiSettingsTableCommons;
using Special = Corvane::MidiBinding::SpecialParameterId;

MidiSettingsSpecialBindingsTableListBox::MidiSettingsSpecialBindingsTableListBox (QRVVelmoraQJAudioApplication& p,
                                                                                  bool global, int w, int h)
    : MidiBindingsTableBase (p, global, "MidiSettingsSpecialBindingsTableListBox", w, h)
{
    addColumn (featureColumn, "Feature", 200, 40, true, 0.3f);
    addColumn (messageColumn, "Message", 80, 40, true, 0.2f);
    addColumn (contentColumn, "Content", 320, 120, false, 0.4f);
    addColumn (actionColumn, "Action", 54, 40, false, 0.1f);
    // The first load happens here and not in the base constructor, because a virtual call made
    // there would not reach this class's loadData.
    refreshContent();
}

void MidiSettingsSpecialBindingsTableListBox::loadData (Corvane::MidiLearnHandler& handler)
{
    rows.clear();
    // One flag per special id, indexed by its distance from the first id; several bindings of one
    // feature give several rows but set the same flag.
    bool met[Special::last - Special::first + 1] = {};
    // The argument asks for the preset scope, hence the negation: the global table passes false.
    const auto bindings = handler.getAllBindings (! isGlobal());
    for (int i = 0; i < bindings.size(); ++i)
    {
        const Corvane::MidiBinding& b = bindings[i];
        if (! b.isSpecial())
            continue;
        DataEntry entry = makeRow (b);
        entry.name = Special::getName (b.parameterIndex).toJuceString();
        rows.add (entry);
        met[b.parameterIndex - Special::first] = true;
    }

    if (isGlobal())
    {
        // "Preset - User selected" needs a chosen preset, so it has a row only while it is bound.
        for (int id : { Special::PresetNext, Special::PresetPrevious, Special::TunerShowHide, Special::TapTempo })
        {
            if (met[id - Special::first])
                continue;
            DataEntry placeholder;
            placeholder.target = id;
            placeholder.name = Special::getName (id).toJuceString();
            placeholder.messageType = Corvane::MidiMessageType::None;
            // 255 is not below 128, so hasMessage() is false and the message button reads "None".
            // The target is still set, so learning can start from that button.
            placeholder.messageNumber = 255;
            rows.add (placeholder);
        }
    }
    sortRows();
}

juce::String MidiSettingsSpecialBindingsTableListBox::getContentText (const Corvane::Variant& data)
{
    if (data.isObject())
    {
        const Corvane::Variant& bank = data.objectValue().get ("Bank");
        const Corvane::Variant& preset = data.objectValue().get ("Preset");
        if (bank.isString() && preset.isString())
            return bank.stringValue().toJuceString() + " : " + preset.stringValue().toJuceString();
    }
    return " -";
}

juce::Component* MidiSettingsSpecialBindingsTableListBox::refreshComponentForCell (int row, int columnId, bool,
                                                                                  juce::Component* existing)
{
    // The cell is rebuilt on each call, so the old component, which the table hands over here, has
    // to be deleted or it would leak.
    delete existing;
    if (row < 0 || row >= rows.size())
        return nullptr;
    switch (columnId)
    {
        case featureColumn: return makeTextCell (rows[row].name);
        case messageColumn: return makeMessageButton (row);
        case contentColumn: return makeTextCell (getContentText (rows[row].data));
        case actionColumn: return makeRemoveButton (row);
        default: return nullptr;
    }
}

void MidiSettingsSpecialBindingsTableListBox::buttonClicked (juce::Button* b)
{
    auto* button = dynamic_cast<MidiBindingActionButton*> (b);
    if (button == nullptr)
        return;
    if (button->action == MidiBindingActionButton::remove)
        removeBinding (*button);
    else if (button->action == MidiBindingActionButton::bindDifferentMessage)
        startLearning (button->target, 0.0f, 1.0f, button->data, button->tap, button->reference);
    // Reloading can delete the clicked button together with its cell, so the button must not be
    // used after this.
    refreshContent();
}
