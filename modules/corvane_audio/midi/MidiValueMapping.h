#pragma once

namespace Corvane
{

/** How an incoming message becomes a normalised parameter value for a binding. */
class MidiValueMapping
{
public:
    /** Controller value c (0..127) between min and max: 0 gives min, 127 gives max, also when min > max. */
    static float controllerToValue (int controllerValue, float minValue, float maxValue) noexcept;

    /** A program change toggles between the smaller and the larger of min and max: a parameter at the larger
        value or above goes to the smaller one, any other to the larger one. */
    static float programChangeToggle (float currentValue, float minValue, float maxValue) noexcept;

    /** A tap rate in milliseconds between the binding's bounds (milliseconds): 1 above max, 0 below min,
        linear in between. Equal or crossed bounds never divide by zero: the rate then gives 0 or 1. */
    static float tapRateToValue (double rateMillis, float minMillis, float maxMillis) noexcept;
};

} // namespace Corvane
