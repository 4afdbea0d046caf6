#pragma once

#include <algorithm>
#include <vector>

namespace Corvane
{

/** Base of the fixed-order IIR filters: a sample rate, processing and a list of listeners told after
    every coefficient recompute. */
template <typename T>
class BaseIIRFilter
{
public:
    /** Told after the digital coefficients were recomputed (spelled as the rest of the system spells it). */
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;
        virtual void onCoefficientsChange (BaseIIRFilter<T>& filter, const T* analogDenominator,
                                           const T* analogNumerator, const T* digitalDenominator,
                                           const T* digitalNumerator, int order) = 0;
    };

    explicit BaseIIRFilter (float rate = 44100.0f)
        : sampleRate (rate)
    {
        coefficientListeners.reserve (16);
    }
    virtual ~BaseIIRFilter() = default;

    virtual float getSampleRate() const { return sampleRate; }
    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual void setBlockSize (int) {}
    virtual void resetMemory() = 0;
    virtual T process (T x) = 0;
    virtual void process (T* input, T* output, int count)
    {
        for (int i = 0; i < count; ++i)
            output[i] = process (input[i]);
    }
    virtual void getDigitalImpulseResponse (T* output, int count, float rate) const = 0;

    void addCoefficientsChangeListener (CoefficentsChangeListener* listener)
    {
        if (listener != nullptr && std::find (coefficientListeners.begin(), coefficientListeners.end(), listener) ==
                                       coefficientListeners.end())
            coefficientListeners.push_back (listener);
    }
    void removeCoefficientsChangeListener (CoefficentsChangeListener* listener)
    {
        coefficientListeners.erase (std::remove (coefficientListeners.begin(), coefficientListeners.end(), listener),
                                    coefficientListeners.end());
    }

protected:
    std::vector<CoefficentsChangeListener*> coefficientListeners; // not owned
    float sampleRate;
};

} // namespace Corvane
