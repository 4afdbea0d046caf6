#pragma once

#include <corvane_audio/midi/MidiMessageType.h>

#include <cstdint>

namespace Corvane
{

/** Identifies the message of an existing binding (used to re-learn or remove it). */
struct MidiMessageReference
{
    MidiMessageType::Value messageType = MidiMessageType::None;
    std::uint8_t messageNumber = 0;
};

} // namespace Corvane
