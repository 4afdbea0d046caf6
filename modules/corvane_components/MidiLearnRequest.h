#pragma once

#include <corvane_audio/midi/MidiBinding.h>

/** What a control's "MIDI Learn - Preset" or "MIDI Learn - Global" menu item asks of the application:
    the scope of the binding to learn (Preset 0 or Global 1) and the binding's target and values. */
struct MidiLearnRequest
{
    struct Data
    {
        int parameterIndex = -1; ///< a parameter index or a special id
        float minValue = 0.0f;
        float maxValue = 1.0f;
        Corvane::Variant data;
        bool tap = false;

        /** The data of a control bound to one target: the full 0..1 range, null data, no tap. */
        static Data forTarget (int target)
        {
            Data d;
            d.parameterIndex = target;
            d.data = Corvane::Variant::null;
            return d;
        }
    };

    MidiLearnRequest() = default;
    MidiLearnRequest (int scope, const Data& d) : type (scope), data (d) {}

    /** A Corvane::MidiBinding::Type value; anything else is ignored by the application. */
    int type = Corvane::MidiBinding::Type::Preset;
    Data data;
};
