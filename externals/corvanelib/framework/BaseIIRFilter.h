#pragma once

#include <corvanelib_core/containers/PointersArray.h>

namespace CorvaneLib
{

/** Abstract frame of every circuit filter: a sample rate and the listeners that hear about
    coefficient changes. The filter does not own its listeners. */
template <typename SampleType>
class BaseIIRFilter
{
public:
    /** Told after every recomputation of a filter's coefficients, on the thread that caused it. */
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;

        /** The four arrays are ascending (analog: s^k, digital: z^-k), each order + 1 long. */
        virtual void onCoefficientsChange (BaseIIRFilter* filter, const SampleType* laplaceDenominator,
                                           const SampleType* laplaceNumerator, const SampleType* zetaDenominator,
                                           const SampleType* zetaNumerator, int order) = 0;
    };

    explicit BaseIIRFilter (float rate)
        : listeners (16)
        , sampleRate (rate)
    {
    }

    virtual ~BaseIIRFilter() = default;

    BaseIIRFilter (const BaseIIRFilter&) = delete;
    BaseIIRFilter& operator= (const BaseIIRFilter&) = delete;

    virtual float getSampleRate() const { return sampleRate; }
    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual void setBlockSize (int) {}
    virtual void resetMemory() = 0;
    virtual SampleType process (SampleType x) = 0;

    /** Runs a block sample by sample; in and out may be the same array. Nothing when count <= 0. */
    virtual void process (const SampleType* in, SampleType* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = process (in[i]);
    }

    /** The first `length` samples (length >= 1) of the impulse response at `rate`,
        without touching the filter's memory, coefficients or rate. */
    virtual void getDigitalImpulseResponse (SampleType* out, int length, float rate) const = 0;

    /** Listeners are attached and detached on the configuring thread, never while the filter
        is being recomputed. Attaching the same listener twice has no effect. */
    void addCoefficientsChangeListener (CoefficentsChangeListener* listener)
    {
        if (listener != nullptr && !listeners.contains (listener))
            listeners.insertLast (listener);
    }

    void removeCoefficientsChangeListener (CoefficentsChangeListener* listener)
    {
        listeners.removeAllOccurences (listener);
    }

    int getNumCoefficientsChangeListeners() const { return listeners.size(); }

protected:
    void notifyCoefficientsChange (const SampleType* laplaceDenominator, const SampleType* laplaceNumerator,
                                   const SampleType* zetaDenominator, const SampleType* zetaNumerator, int order)
    {
        // The count is read on every pass, so a listener added during notification is called too.
        for (int i = 0; i < getNumCoefficientsChangeListeners(); ++i)
            listeners[i]->onCoefficientsChange (this, laplaceDenominator, laplaceNumerator, zetaDenominator,
                                                zetaNumerator, order);
    }

    /** Not owned; room for 16 from the start. */
    PointersArray<CoefficentsChangeListener> listeners;
    float sampleRate;
};

} // namespace CorvaneLib
