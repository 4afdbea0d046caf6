#pragma once

#include <corvane_audio/midi/MidiMessageType.h>

#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>

#include <cstdint>

namespace Corvane
{

/** One MIDI binding: a controller or program number of one scope driving one target, which is a
    parameter index of the application or one of the special features (ids from 0x10000).

    Two bindings are equal when their targets (parameterIndex) are equal; nothing else is compared, so a
    set of bindings holds each target once. */
class MidiBinding
{
public:
    /** The scope of a binding. */
    struct Type
    {
        enum Value : std::int32_t
        {
            Preset = 0,
            Global = 1
        };
    };

    /** The special targets, with the names they carry in documents and in the settings panel. */
    struct SpecialParameterId
    {
        enum Value : std::int32_t
        {
            PresetNext = 0x10000,
            PresetPrevious = 0x10001,
            PresetUserSelected = 0x10002,
            TunerShowHide = 0x10003,
            TapTempo = 0x10004
        };

        static constexpr int first = 0x10000;
        static constexpr int last = 0x10004;

        /** The id whose name equals the text byte for byte, or -1. */
        static int getIndex (const String& name);
        /** The name of a special id, or a null string for any other number. */
        static const String& getName (int id);
        static bool isSpecial (int id) noexcept { return id >= first && id <= last; }
    };

    /** The empty binding: Preset, -1, None, -1, 0, 1, null, no tap. */
    MidiBinding();
    MidiBinding (Type::Value type, int parameterIndex, MidiMessageType::Value messageType, int messageNumber,
                 float minValue, float maxValue, const Variant& data, bool tap);

    /** Equal targets. */
    bool operator== (const MidiBinding& other) const noexcept { return parameterIndex == other.parameterIndex; }
    bool operator!= (const MidiBinding& other) const noexcept { return ! operator== (other); }

    bool isSpecial() const noexcept { return SpecialParameterId::isSpecial (parameterIndex); }

    Type::Value type = Type::Preset;
    std::int32_t parameterIndex = -1;
    MidiMessageType::Value messageType = MidiMessageType::None;
    std::int32_t messageNumber = -1;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    Variant data;
    bool tap = false;
};

} // namespace Corvane
