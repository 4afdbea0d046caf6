#pragma once

#include <cstdint>

namespace Corvane
{

/** The interface of sample accumulators: samples go in, an analysis value comes out. */
template <typename SampleType, typename ValueType>
class Accumulator
{
public:
    virtual ~Accumulator() = default;
    virtual void reset() = 0;
    virtual std::int64_t getNumAccumulatedSamples() const = 0;
    virtual void accumulate (const SampleType* samples, int count) = 0;
    virtual void getCurrentValue (ValueType& out) const = 0;

protected:
    virtual void update (const SampleType* window, int size) = 0;
    virtual void onReset() {}
};

} // namespace Corvane
