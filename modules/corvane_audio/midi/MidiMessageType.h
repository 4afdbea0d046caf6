#pragma once

#include <cstdint>

namespace Corvane
{

/** The kind of MIDI message a binding listens to. */
struct MidiMessageType
{
    enum Value : std::int32_t
    {
        CC = 0,   ///< controller change
        PC = 1,   ///< program change
        EXP = 2,  ///< expression (never produced by learning)
        None = 3  ///< no message yet
    };
};

/** What happened to a binding, as told to the binding listeners (3 is not used). */
struct MidiBindingChangeType
{
    enum Value : std::int32_t
    {
        Added = 0,
        MinChanged = 1,
        MaxChanged = 2,
        Removed = 4
    };
};

} // namespace Corvane
