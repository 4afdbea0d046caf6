/*
 * Owns the input and output history of a filter section and supplies the shared operations on it:
 * clearing, copying and running a block. Derived sections provide the gain and the single-sample
 * step, which the text dump and the block loop here call virtually.
 */
#include <framework/TBaseFilter.h>

namespace CorvaneLib
{

template <typename SampleType>
TBaseFilter<SampleType>::TBaseFilter (int order, int stateOrder_)
    : TFilterCoefficients<SampleType> (order)
    , stateOrder (stateOrder_ < 0 ? order : stateOrder_)
{
    // One entry more than the state order, since element 0 is unused: a second-order section
    // passing -1 gets three entries, all zeroed by the trailing ().
    inputState = new SampleType[size_t (stateOrder + 1)]();
    outputState = new SampleType[size_t (stateOrder + 1)]();
}

template <typename SampleType>
TBaseFilter<SampleType>::~TBaseFilter()
{
    delete[] inputState;
    delete[] outputState;
}

template <typename SampleType>
String TBaseFilter<SampleType>::toStringLaplace() const
{
    return toStringLaplace (TFilterCoefficients<SampleType>::numberText (getGain()));
}

// Coefficients are left alone, so the section keeps its response and restarts from silence.
template <typename SampleType>
void TBaseFilter<SampleType>::resetMemory()
{
    for (int k = 0; k <= stateOrder; ++k)
        inputState[k] = outputState[k] = SampleType (0);
}

template <typename SampleType>
void TBaseFilter<SampleType>::copyMemoryFrom (const TBaseFilter& other)
{
    for (int k = 0; k <= stateOrder; ++k)
    {
        inputState[k] = other.inputState[k];
        outputState[k] = other.outputState[k];
    }
}

template <typename SampleType>
SampleType TBaseFilter<SampleType>::getGainAtFrequency (SampleType, bool) const
{
    return SampleType (0);
}

template <typename SampleType>
void TBaseFilter<SampleType>::process (const SampleType* in, SampleType* out, int count)
{
    // Each input is read before its output is written, and samples must run in order because every
    // step updates the history.
    for (int i = 0; i < count; ++i)
        out[i] = process (in[i]);
}

template class TBaseFilter<double>;

} // namespace CorvaneLib
