/*
 * Turns MIDI input into parameter values: a controller is scaled between two bounds, a program
 * change flips between them, and a tap rate becomes a position from 0 to 1. The functions are
 * independent and keep no state.
 */
#include <corvane_audio/midi/MidiValueMapping.h>

#include <corvane_core/math/Curves.h>

#include <cmath>

namespace Corvane
{

float MidiValueMapping::controllerToValue (int controllerValue, float minValue, float maxValue) noexcept
{
    float u = static_cast<float> (controllerValue) / 127.0f;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    if (minValue > maxValue)
        return maxValue + (minValue - maxValue) * Math::Curves::linearizeFromCurve (1.0f - u, ScaleType::linear, 0.0f, 0.0f);
    return minValue + (maxValue - minValue) * Math::Curves::linearizeFromCurve (u, ScaleType::linear, 0.0f, 0.0f);
}

float MidiValueMapping::programChangeToggle (float currentValue, float minValue, float maxValue) noexcept
{
    const float lo = minValue < maxValue ? minValue : maxValue;
    const float hi = minValue < maxValue ? maxValue : minValue;
    return currentValue >= hi ? lo : hi;
}

float MidiValueMapping::tapRateToValue (double rateMillis, float minMillis, float maxMillis) noexcept
{
    // NaN fails every comparison below, including those of the final clamp, so without this test
    // it would come out as the result.
    if (std::isnan (rateMillis))
        return 0.0f;
    if (rateMillis > maxMillis)
        return 1.0f;
    if (rateMillis < minMillis)
        return 0.0f;
    // Only equal bounds can still give a zero span here, since crossed ones have already returned
    // 0 or 1. Between 200 and 500 ms a rate of 350 gives 150 / 300 = 0.5.
    const double span = static_cast<double> (maxMillis) - static_cast<double> (minMillis);
    if (! (span > 0.0))
        return 0.0f;
    const double x = (rateMillis - minMillis) / span;
    return static_cast<float> (x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x));
}

} // namespace Corvane
