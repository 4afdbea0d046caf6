#pragma once

#include <corvane_dsp/BaseIIRFilter.h>
#include <corvane_dsp/TDFII.h>
#include <corvane_dsp/ZTransform.h>

namespace Corvane
{

/** A fixed-order IIR filter described by an analog prototype (ascending powers of s) and turned into a
    digital filter with the bilinear transform, run in transposed direct form II.

    A derived class sets the analog coefficients and calls updateDigitalCoefficients() for the
    construction rate; setSampleRate() re-derives them when the rate changes, keeping the memory.
*/
template <typename T, int N, template <typename> class Structure = TDFII,
          ZTransformMethod method = BilinearTransformMethod>
class IIRFilter : public BaseIIRFilter<T>
{
public:
    explicit IIRFilter (float rate = 44100.0f)
        : BaseIIRFilter<T> (rate)
        , structure (N)
    {
    }

    void setSampleRate (float rate) override
    {
        const float current = this->sampleRate;
        if (rate == current && rate == rate && current == current)
            return;
        this->sampleRate = rate;
        updateDigitalCoefficients();
    }

    void resetMemory() override { structure.reset(); }

    T process (T x) override { return structure.process (x, digitalNumerator, digitalDenominator); }

    void process (T* input, T* output, int count) override
    {
        for (int i = 0; i < count; ++i)
            output[i] = structure.process (input[i], digitalNumerator, digitalDenominator);
    }

    /** The first count samples of the impulse response for the given rate, from a zero state held in
        locals: the filter's own memory is neither read nor changed. */
    void getDigitalImpulseResponse (T* output, int count, float rate) const override
    {
        T den[N + 1], num[N + 1];
        const T* A = digitalDenominator;
        const T* B = digitalNumerator;
        const float own = this->sampleRate;
        if (!(rate == own && rate == rate && own == own))
        {
            ZTransform<method>::template bilinearTransform<T, N> (rate, analogDenominator, analogNumerator, den, num,
                                                                  N);
            A = den;
            B = num;
        }
        T state[N > 0 ? N : 1] = {};
        for (int i = 0; i < count; ++i)
            output[i] = structure.run (i == 0 ? T (1) : T (0), B, A, state);
    }

    /** Runs the transform for the current rate and tells every listener. */
    void updateDigitalCoefficients()
    {
        ZTransform<method>::template bilinearTransform<T, N> (this->getSampleRate(), analogDenominator, analogNumerator,
                                                              digitalDenominator, digitalNumerator, N);
        for (auto* listener : this->coefficientListeners)
            listener->onCoefficientsChange (*this, analogDenominator, analogNumerator, digitalDenominator,
                                            digitalNumerator, N);
    }

    /** Sets the prototype (N + 1 values each, ascending powers of s); call updateDigitalCoefficients() after. */
    void setAnalogCoefficients (const T* denominator, const T* numerator)
    {
        for (int i = 0; i <= N; ++i)
        {
            analogDenominator[i] = denominator[i];
            analogNumerator[i] = numerator[i];
        }
    }

    const T* getAnalogDenominator() const { return analogDenominator; }
    const T* getAnalogNumerator() const { return analogNumerator; }
    const T* getDigitalDenominator() const { return digitalDenominator; }
    const T* getDigitalNumerator() const { return digitalNumerator; }
    const Structure<T>& getStructure() const { return structure; }

protected:
    T analogDenominator[N + 1] = {};
    T analogNumerator[N + 1] = {};
    T digitalDenominator[N + 1] = {};
    T digitalNumerator[N + 1] = {};
    Structure<T> structure;
};

} // namespace Corvane
