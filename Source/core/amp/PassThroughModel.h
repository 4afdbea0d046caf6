#pragma once

#include <framework/AudioProcessorLite.h>

#include <cstring>

namespace Corvane
{

/** Stand-in circuit model for an amplifier slot whose model is not built yet: a light processor with the
    model's exact row count whose processing leaves the signal unchanged. Row 0 is "Status", as in every
    model; the other rows are stored and do nothing. */
template <int Rows>
class PassThroughModel : public CorvaneLib::AudioProcessorLite<double>
{
public:
    explicit PassThroughModel (float sampleRate) : CorvaneLib::AudioProcessorLite<double> (sampleRate, Rows)
    {
        nameParameter (0, "Status", 1.0f);
    }

    void onParameterValueChange (int index, float value) override
    {
        if (index == 0)
            setStatus (statusFromValue (value));
    }

protected:
    void onProcessMono (double* in, double* out, int n) override
    {
        if (n > 0 && in != out)
            std::memmove (out, in, sizeof (double) * static_cast<size_t> (n));
    }
};

} // namespace Corvane
