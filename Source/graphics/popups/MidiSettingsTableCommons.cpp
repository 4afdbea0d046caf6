/*
 * Implements the row, sort and widget helpers used by both binding tables. A row's message text
 * from getMessageName serves as the button caption and as the sort key of the message comparator,
 * so changing its format also changes the sort order.
 */
#include "graphics/popups/MidiSettingsTableCommons.h"

#include "graphics/lookAndFeel/DravelLookAndFeel.h"

#include <cstring>

namespace MidiSettingsTableCommons
{
namespace
{
int compareBytes (const juce::String& a, const juce::String& b)
{
    // strcmp compares as unsigned char: the UTF-8 byte order.
    const int r = std::strcmp (a.toRawUTF8(), b.toRawUTF8());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
} // namespace

Corvane::MidiMessageReference DataEntry::getMessageReference() const
{
    Corvane::MidiMessageReference reference;
    reference.messageType = static_cast<Corvane::MidiMessageType::Value> (messageType);
    reference.messageNumber = messageNumber;
    return reference;
}

juce::String DataEntry::getMessageName() const
{
    // The number decides, not the type: a CC row with number 255 still reads "None", while type
    // None with number 7 gives " # 7".
    if (! hasMessage())
        return "None";
    juce::String type;
    switch (messageType)
    {
        case Corvane::MidiMessageType::CC: type = "CC"; break;
        case Corvane::MidiMessageType::PC: type = "PC"; break;
        case Corvane::MidiMessageType::EXP: type = "EXP"; break;
        case Corvane::MidiMessageType::None: break;
        default: type = "N.A."; break;
    }
    return type + " # " + juce::String (static_cast<int> (messageNumber));
}

int MidiBindingsParameterNameComparator::compare (const DataEntry& a, const DataEntry& b) const
{
    return compareBytes (a.name, b.name);
}

// A result of 0 means the same text, not the same row: two unbound features both read "None" and
// compare as 0, yet equals() tells them apart by target.
int MidiBindingsMidiMessageComparator::compare (const DataEntry& a, const DataEntry& b) const
{
    return compareBytes (a.getMessageName(), b.getMessageName());
}

MidiBindingActionButton::MidiBindingActionButton (int rowIndex, const DataEntry& entry, int buttonAction)
    : juce::TextButton (buttonAction == remove ? juce::String ("Remove") : entry.getMessageName()),
      row (rowIndex),
      target (entry.target),
      reference (entry.getMessageReference()),
      action (buttonAction),
      data (entry.data),
      tap (entry.tap)
{
}

MidiValueSlider::MidiValueSlider (int rowIndex, int index, bool maximum)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight),
      row (rowIndex),
      parameterIndex (index),
      editsMaximum (maximum)
{
    // Values snap to hundredths, so a stored 0.333 shows as 0.33.
    setRange (0.0, 1.0, 0.01);
    setNumDecimalPlacesToDisplay (2);
    setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 16);
    setSize (160, 16);
    setColour (juce::Slider::backgroundColourId, DravelLookAndFeel::getThemeBackgroundColour());
    setColour (juce::Slider::trackColourId, DravelLookAndFeel::getThemeBackgroundColour());
}
} // namespace MidiSettingsTableCommons
