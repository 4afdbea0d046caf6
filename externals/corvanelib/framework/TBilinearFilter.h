#pragma once

#include <framework/TBaseFilter.h>

namespace CorvaneLib
{

/** First-order section behaviour shared by the running first-order sections: the gain estimate and
    the response at a frequency. Has no per-sample processing of its own. */
template <typename SampleType>
class TBilinearFilter : public TBaseFilter<SampleType>
{
public:
    TBilinearFilter (int order, int stateOrder) : TBaseFilter<SampleType> (order, stateOrder) {}

    /** The signed ratio N[k] / D[k] of largest magnitude over k = 0..order (for a first-order section
        the larger of the DC and the high-frequency gain); on equal magnitudes the lower k wins. */
    SampleType getGain() const override;

    SampleType getGainAtFrequency (SampleType w, bool inDecibels) const override;
};

extern template class TBilinearFilter<double>;

} // namespace CorvaneLib
