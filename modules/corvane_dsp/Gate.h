#pragma once

#include <corvane_dsp/BaseDynamicProcessor.h>

#include <cmath>

namespace Corvane
{

/** Noise-gate law without hold or hysteresis: the gain moves towards 1 with the attack coefficient while
    the magnitude is above the linear threshold and towards 0 with the release coefficient otherwise (a
    sample exactly at the threshold counts as below; so does a NaN). The output is x * gain. */
template <typename T>
class Gate : public BaseDynamicProcessor<T>
{
public:
    T process (T x)
    {
        const T target = std::abs (x) > this->threshold ? T (1) : T (0);
        const T c = target > this->gain ? this->attackDetector.getCoefficient() : this->releaseDetector.getCoefficient();
        this->gain = this->gain + (target - this->gain) * c;
        return x * this->gain;
    }

    void process (T* in, T* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = process (in[i]);
    }
};

} // namespace Corvane
