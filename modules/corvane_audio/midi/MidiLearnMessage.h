#pragma once

#include <corvane_audio/midi/MidiMessageType.h>

#include <cstdint>

namespace Corvane
{

/** The message received while learning: its type and number, plus the controller value (0..1) and the
    velocity reading the application hands over with it (not used for binding). */
struct MidiLearnMessage
{
    MidiMessageType::Value messageType = MidiMessageType::None;
    std::uint8_t messageNumber = 0;
    float value = 0.0f;
    float velocity = 0.0f;
};

} // namespace Corvane
