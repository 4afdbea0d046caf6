#pragma once

#include "PassThroughModule.h"

#include <atomic>

/** Stand-in for the amplifier-simulator block: its 51 parameters (the application's parameters 17 to
    67 under the same names, in order) and the stomp-box group switch; no amplifier model. */
class AmpSimulatorPassThrough : public PassThroughModule<double>
{
public:
    explicit AmpSimulatorPassThrough (float sampleRate);

    void setStompBoxesStatus (bool on) { stompBoxesOn.store (on, std::memory_order_relaxed); }
    bool getStompBoxesStatus() const { return stompBoxesOn.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> stompBoxesOn { true };
};
