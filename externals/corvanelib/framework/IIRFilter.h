#pragma once

#include <framework/BaseIIRFilter.h>
#include <framework/DFI.h>
#include <framework/TDFII.h>
#include <framework/ZTransform.h>

#include <type_traits>

namespace CorvaneLib
{

/** A circuit filter of fixed order N: the analog transfer function B(s)/A(s), its digital image
    B(z)/A(z) and a realisation (TDFII or DFI) that runs it sample by sample.

    Derived circuit classes fill laplaceDenominator and laplaceNumerator (all N + 1 entries, unused
    high terms 0.0) and call updateDigitalCoefficients(), which transforms at the filter's rate and
    tells the listeners. A recomputation keeps the realisation's memory.
*/
template <typename SampleType, int N, template <typename> class Structure = TDFII, ZTransformMethod Method = Bilinear>
class IIRFilter : public BaseIIRFilter<SampleType>
{
    static_assert (N >= 1 && N <= ZTransform<Method>::maxOrder, "unsupported filter order");

public:
    static constexpr int order = N;

    explicit IIRFilter (float rate)
        : BaseIIRFilter<SampleType> (rate)
        , structure (N)
    {
    }

    /** Recomputes the digital coefficients for a new rate; nothing at all when the rate is unchanged. */
    void setSampleRate (float rate) override
    {
        if (rate == this->getSampleRate())
            return;
        this->sampleRate = rate;
        updateDigitalCoefficients();
    }

    void resetMemory() override { structure.reset(); }

    SampleType process (SampleType x) override { return structure.process (x, zetaNumerator, zetaDenominator); }

    /** A block, sample for sample the same as process(); the transposed direct form runs with its order,
        coefficients and state held in registers. */
    void process (const SampleType* in, SampleType* out, int count) override
    {
        if constexpr (std::is_same_v<Structure<SampleType>, TDFII<SampleType>>)
            structure.template processBlock<N> (in, out, count, zetaNumerator, zetaDenominator);
        else
            for (int i = 0; i < count; ++i)
                out[i] = structure.process (in[i], zetaNumerator, zetaDenominator);
    }

    using BaseIIRFilter<SampleType>::process;

    /** The per-sample step of the transposed direct form with the present coefficients, for a loop that
        runs several stages sample by sample (finish() it after). */
    template <typename S = Structure<SampleType>, typename = std::enable_if_t<std::is_same_v<S, TDFII<SampleType>>>>
    typename TDFII<SampleType>::template Runner<N> makeRunner()
    {
        return typename TDFII<SampleType>::template Runner<N> (structure, zetaNumerator, zetaDenominator);
    }

    void getDigitalImpulseResponse (SampleType* out, int length, float rate) const override
    {
        SampleType denominator[N + 1];
        SampleType numerator[N + 1];
        const SampleType* a = zetaDenominator;
        const SampleType* b = zetaNumerator;
        if (!(rate == this->getSampleRate()))
        {
            transformInto (rate, denominator, numerator);
            a = denominator;
            b = numerator;
        }

        SampleType memory[Structure<SampleType>::memorySize (N)] = {};
        for (int i = 0; i < length; ++i)
            out[i] = Structure<SampleType>::run (i == 0 ? SampleType (1) : SampleType (0), b, a, memory, N);
    }

    const SampleType* getLaplaceDenominator() const { return laplaceDenominator; }
    const SampleType* getLaplaceNumerator() const { return laplaceNumerator; }
    const SampleType* getZetaDenominator() const { return zetaDenominator; }
    const SampleType* getZetaNumerator() const { return zetaNumerator; }
    const Structure<SampleType>& getStructure() const { return structure; }

protected:
    /** Transforms the analog pair at the filter's own rate and notifies the listeners. */
    void updateDigitalCoefficients()
    {
        transformInto (this->getSampleRate(), zetaDenominator, zetaNumerator);
        this->notifyCoefficientsChange (laplaceDenominator, laplaceNumerator, zetaDenominator, zetaNumerator, N);
    }

    /** Orders 2..6 use the routine of their own order; the others the general one of capacity 16. */
    void transformInto (float rate, SampleType* denominator, SampleType* numerator) const
    {
        using Transform = ZTransform<Method>;
        if constexpr (N >= 2 && N <= 6)
            Transform::template bilinearTransform<SampleType, N> (rate, laplaceDenominator, laplaceNumerator,
                                                                  denominator, numerator, N);
        else if constexpr (N == 1)
            Transform::transform (rate, laplaceDenominator, laplaceNumerator, denominator, numerator, N);
        else
            Transform::template bilinearTransform<SampleType, 16> (rate, laplaceDenominator, laplaceNumerator,
                                                                   denominator, numerator, N);
    }

    SampleType laplaceDenominator[N + 1] = {};
    SampleType laplaceNumerator[N + 1] = {};
    SampleType zetaDenominator[N + 1] = {};
    SampleType zetaNumerator[N + 1] = {};
    Structure<SampleType> structure;
};

} // namespace CorvaneLib
