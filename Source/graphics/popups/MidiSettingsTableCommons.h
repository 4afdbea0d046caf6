#pragma once

#include <corvane_audio/midi/MidiMessageReference.h>
#include <corvane_audio/midi/MidiMessageType.h>
#include <corvane_core/containers/AbstractComparator.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/values/Variant.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** What the two MIDI binding tables share: the row type, its sort orders and the widgets of its cells. */
namespace MidiSettingsTableCommons
{
/** One row: a copy of one binding of the MIDI learn handler (or a placeholder for an unbound feature). */
struct DataEntry
{
    std::int32_t target = -1;           ///< parameter index, or a special id 0x10000..0x10004
    juce::String name;                  ///< the parameter's external name, or the feature's name
    std::int32_t messageType = Corvane::MidiMessageType::None;
    std::uint8_t messageNumber = 255;   ///< 128 or more: no message
    float minValue = 0.0f;
    float maxValue = 1.0f;
    Corvane::Variant data;              ///< the binding's data (feature table only)
    bool tap = false;

    bool hasMessage() const noexcept { return messageNumber < 128; }
    Corvane::MidiMessageReference getMessageReference() const;
    /** "None" without a message; otherwise the type ("CC", "PC", "EXP", "" for none, "N.A." for anything
        else), " # " and the number: "CC # 7", "PC # 12". */
    juce::String getMessageName() const;
};

/** Orders rows by name, comparing the UTF-8 bytes (case-sensitive, not numeric). Equal: same target. */
class MidiBindingsParameterNameComparator : public Corvane::AbstractComparator<DataEntry>,
                                            public Corvane::Singleton<MidiBindingsParameterNameComparator>
{
public:
    int compare (const DataEntry& a, const DataEntry& b) const override;
    bool equals (const DataEntry& a, const DataEntry& b) const override { return a.target == b.target; }
};

/** Orders rows by message text, byte-wise: "CC # 10" before "CC # 9", "None" between CC and PC texts. */
class MidiBindingsMidiMessageComparator : public Corvane::AbstractComparator<DataEntry>,
                                          public Corvane::Singleton<MidiBindingsMidiMessageComparator>
{
public:
    int compare (const DataEntry& a, const DataEntry& b) const override;
    bool equals (const DataEntry& a, const DataEntry& b) const override { return a.target == b.target; }
};

/** A row's message or Remove button, carrying what its click needs, so that the click does not depend
    on the table's rows still being the ones it was made from. */
class MidiBindingActionButton : public juce::TextButton
{
public:
    enum Action
    {
        bindDifferentMessage = 0,
        remove = 1
    };

    MidiBindingActionButton (int row, const DataEntry& entry, int action);

    const int row;
    const std::int32_t target;
    const Corvane::MidiMessageReference reference;
    const int action;
    const Corvane::Variant data;
    const bool tap;
};

/** The minimum or maximum of a parameter binding: 0..1 in steps of 0.01 with an editable text box. */
class MidiValueSlider : public juce::Slider
{
public:
    MidiValueSlider (int row, int parameterIndex, bool editsMaximum);

    const int row;
    const int parameterIndex;
    const bool editsMaximum;
};
} // namespace MidiSettingsTableCommons
