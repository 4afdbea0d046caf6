#pragma once

#include <framework/TFilterCoefficients.h>

namespace CorvaneLib
{

/** A section of a factorised circuit filter: coefficients plus input and output history.

    inputState[k] and outputState[k] hold the input and output k samples back (element 0 unused).
    First- and second-order sections share the state order 2, so history moves freely between them
    when the factoriser swaps cascades.
*/
template <typename SampleType>
class TBaseFilter : public TFilterCoefficients<SampleType>
{
public:
    /** stateOrder below 0 means the same as order. Everything starts at 0. */
    TBaseFilter (int order, int stateOrder);
    ~TBaseFilter() override;

    using TFilterCoefficients<SampleType>::toStringLaplace;

    /** The analog dump with the gain estimate after the rule. */
    String toStringLaplace() const override;

    /** Clears both histories. */
    virtual void resetMemory();

    /** Copies stateOrder + 1 entries of other's histories; other's state order must be at least ours. */
    virtual void copyMemoryFrom (const TBaseFilter& other);

    /** Estimate of the section's gain from its analog coefficients (used to normalise cascades). */
    virtual SampleType getGain() const = 0;

    /** Magnitude of the digital response at w radians per sample, in dB or linear. */
    virtual SampleType getGainAtFrequency (SampleType w, bool inDecibels) const;

    /** One sample through the section. */
    virtual SampleType process (SampleType x) = 0;

    /** out[i] = process (in[i]); in and out may be the same array. */
    virtual void process (const SampleType* in, SampleType* out, int count);

    SampleType* inputState;
    SampleType* outputState;
    int stateOrder;
};

extern template class TBaseFilter<double>;

} // namespace CorvaneLib
