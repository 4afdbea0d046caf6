#pragma once

#include <corvane_dsp/Accumulator.h>
#include <corvane_dsp/CircularBuffer.h>

#include <algorithm>

namespace Corvane
{

/** A sliding window of windowSize samples, analysed (update) every hopSize samples once it has filled:
    the first analysis runs when windowSize samples have arrived after a reset, the next ones every hop,
    at the sample where the count is reached (also in the middle of a block). A hop of 0 means windowSize. */
template <typename SampleType, typename ValueType>
class BufferedAccumulator : public Accumulator<SampleType, ValueType>
{
public:
    BufferedAccumulator (int windowSizeToUse, int hopSizeToUse)
        : window (windowSizeToUse)
        , windowSize (windowSizeToUse)
        , hopSize (hopSizeToUse > 0 ? hopSizeToUse : windowSizeToUse)
    {
    }

    void reset() override
    {
        samplesAnalysed = 0;
        this->onReset();
        window.clear();
        updates = 0;
        fill = 0;
    }

    /** 0 before the first analysis, then the samples the analyses have covered. */
    std::int64_t getNumAccumulatedSamples() const override
    {
        return updates == 0 ? 0 : updates * hopSize + windowSize - hopSize;
    }

    void accumulate (const SampleType* samples, int count) override
    {
        while (count > 0 && windowSize > 0)
        {
            const int k = std::min ({ count, hopSize, windowSize - fill });
            window.write (samples, k);
            samples += k;
            count -= k;
            fill += k;
            if (fill == windowSize)
            {
                this->update (window.getData(), windowSize);
                samplesAnalysed += windowSize;
                ++updates;
                fill -= hopSize;
            }
        }
    }

    std::int64_t getUpdateCount() const { return updates; }
    std::int64_t getSamplesAnalysed() const { return samplesAnalysed; }
    int getWindowSize() const { return windowSize; }
    int getHopSize() const { return hopSize; }
    int getFill() const { return fill; }

protected:
    std::int64_t samplesAnalysed = 0;
    std::int64_t updates = 0;
    CircularBuffer<SampleType> window;
    int windowSize;
    int hopSize;
    int fill = 0;
};

} // namespace Corvane
