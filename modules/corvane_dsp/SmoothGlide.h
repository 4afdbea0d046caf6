#pragma once

#include <algorithm>
#include <cmath>

namespace Corvane
{

/** A value that moves to a new target over a fixed number of samples instead of jumping to it: the
    per-sample gains of levels and mixes, the fade of an effect switched on or off and the weight of a
    cross-fade between two read positions.

    The path is an S-curve (3t^2 - 2t^3 of the elapsed fraction t): it leaves the old value and reaches the
    new one with zero slope, so neither end of a glide puts a corner into the signal it scales (a straight
    ramp's corners are audible as soft clicks on a clean sustained note).

    The length is set outside processing; everything else is plain arithmetic on members (no allocation,
    no lock), called from the one thread that processes. A new target while gliding starts a new glide of
    the full length from where the value is now, leaving it at the speed it had (a cubic from the value and
    its slope to the target and zero slope): a glide turned back every block bends but never breaks.
*/
template <typename T>
class SmoothGlide
{
public:
    explicit SmoothGlide (T initial = T (0)) noexcept
        : current (initial)
        , start (initial)
        , target (initial)
    {
    }

    /** The glide length; at least one sample. A running glide keeps its own. */
    void setLength (int samples) noexcept { length = std::max (1, samples); }

    /** The length of millis at rate, rounded up. */
    void setLength (double millis, double rate) noexcept
    {
        const double samples = std::ceil (millis * rate / 1000.0);
        setLength (samples >= 1.0 && samples < 1.0e9 ? static_cast<int> (samples) : 1);
    }

    int getLength() const noexcept { return length; }

    /** Jumps to value at once (no glide). */
    void reset (T value) noexcept
    {
        current = start = target = value;
        startSlope = T (0);
        elapsed = running = 0;
    }

    /** Glides from the current value to value; nothing changes when value is already the target. A target
        that is not a number is ignored. */
    void setTarget (T value) noexcept
    {
        if (value == target || ! (value == value))
            return;
        const T slope = running > 0 ? slopeAtElapsed() / static_cast<T> (running) * static_cast<T> (length) : T (0);
        start = current;
        target = value;
        startSlope = slope;
        elapsed = 0;
        running = length;
    }

    /** The value for the next sample (moved one step on while gliding). */
    T next() noexcept
    {
        if (running > 0)
            moveTo (elapsed + 1);
        return current;
    }

    /** Moves n samples on at once. */
    void skip (int n) noexcept
    {
        if (running > 0 && n > 0)
            moveTo (n >= running - elapsed ? running : elapsed + n);
    }

    /** Ends a running glide at its target. */
    void finish() noexcept { reset (target); }

    bool isGliding() const noexcept { return running > 0; }
    T getCurrent() const noexcept { return current; }
    T getTarget() const noexcept { return target; }

private:
    void moveTo (int position) noexcept
    {
        if (position >= running)
        {
            reset (target);
            return;
        }
        elapsed = position;
        const T t = static_cast<T> (elapsed) / static_cast<T> (running);
        current = start + (target - start) * (t * t * (T (3) - T (2) * t)) + startSlope * (t * (T (1) - t) * (T (1) - t));
    }

    /** The path's slope per unit of the glide's fraction, where it stands now. */
    T slopeAtElapsed() const noexcept
    {
        const T t = static_cast<T> (elapsed) / static_cast<T> (running);
        return (target - start) * (T (6) * t * (T (1) - t)) + startSlope * ((T (1) - t) * (T (1) - T (3) * t));
    }

    T current;
    T start;
    T target;
    T startSlope = T (0); ///< the slope the glide under way started with, per unit of its fraction
    int elapsed = 0;
    int running = 0; ///< the length of the glide under way; 0 when none is
    int length = 1;
};

} // namespace Corvane
