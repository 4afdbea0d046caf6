#pragma once

#include <corvane_core/containers/Array.h>
#include <corvane_dsp/VicanekFilter.h>

namespace Corvane
{

/** A cascade of matched second-order stages held by value, run one whole block per stage: stage 0 reads
    the input and writes the output, every further stage rewrites the output in place. Each stage is
    direct form I (a0 = 1 is not used) with a wet share: out = y * mix + x * (1 - mix), the dry factor
    formed in single precision as the stage stores its mix. Allocates nothing while processing. */
template <typename T>
struct VicanekFilter<T>::Chain : public Array<VicanekFilter<T>>
{
    void process (const T* in, T* out, int n)
    {
        if (n <= 0)
            return;
        for (int s = 0; s < this->size(); ++s)
        {
            VicanekFilter<T>& f = (*this)[s];
            const T* src = s == 0 ? in : out;
            const double wet = static_cast<double> (f.mix);
            const double dry = static_cast<double> (1.0f - f.mix);
            for (int i = 0; i < n; ++i)
            {
                const double x = static_cast<double> (src[i]);
                const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
                f.x2 = f.x1;
                f.x1 = x;
                f.y2 = f.y1;
                f.y1 = y;
                out[i] = static_cast<T> (y * wet + x * dry);
            }
        }
    }

    /** Every stage's memory back to zero. */
    void resetMemory()
    {
        for (int s = 0; s < this->size(); ++s)
            (*this)[s].resetMemory();
    }
};

} // namespace Corvane
