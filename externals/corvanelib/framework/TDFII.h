#pragma once

#include <memory>

namespace CorvaneLib
{

/** Transposed direct form II realisation of order N: N state values.
    The recurrence reads a[1..N] and b[0..N]; a[0] is taken as 1 and never read. */
template <typename SampleType>
class TDFII
{
public:
    explicit TDFII (int filterOrder)
        : order (filterOrder)
        , state (new SampleType[static_cast<size_t> (filterOrder > 0 ? filterOrder : 1)]())
        , resetState (new SampleType[static_cast<size_t> (filterOrder > 0 ? filterOrder : 1)]())
    {
    }

    virtual ~TDFII() = default;

    TDFII (const TDFII&) = delete;
    TDFII& operator= (const TDFII&) = delete;

    /** Size of the private memory that run() needs. */
    static constexpr int memorySize (int filterOrder) { return filterOrder > 0 ? filterOrder : 1; }

    /** One sample on an external memory of memorySize(order) values. */
    static inline SampleType run (SampleType x, const SampleType* b, const SampleType* a, SampleType* s, int order)
    {
        if (order <= 0)
            return b[0] * x;
        const SampleType y = b[0] * x + s[0];
        for (int i = 1; i < order; ++i)
            s[i - 1] = b[i] * x + s[i] - a[i] * y;
        s[order - 1] = b[order] * x - a[order] * y;
        return y;
    }

    inline SampleType process (SampleType x, const SampleType* b, const SampleType* a)
    {
        return run (x, b, a, state.get(), order);
    }

    /** The recurrence of an order known at compile time (equal to this realisation's) with coefficients
        and state in locals, for loops that run several stages sample by sample; finish() hands the state
        back. The coefficient arrays are read when the runner is made. */
    template <int Order>
    class Runner
    {
        static_assert (Order >= 1, "a runner needs state");

    public:
        Runner (TDFII& owner, const SampleType* b, const SampleType* a)
            : realisation (owner)
        {
            for (int i = 0; i <= Order; ++i)
            {
                bb[i] = b[i];
                aa[i] = a[i];
            }
            for (int i = 0; i < Order; ++i)
                s[i] = owner.state[static_cast<size_t> (i)];
        }

        SampleType operator() (SampleType x)
        {
            const SampleType y = bb[0] * x + s[0];
            for (int i = 1; i < Order; ++i)
                s[i - 1] = bb[i] * x + s[i] - aa[i] * y;
            s[Order - 1] = bb[Order] * x - aa[Order] * y;
            return y;
        }

        void finish()
        {
            for (int i = 0; i < Order; ++i)
                realisation.state[static_cast<size_t> (i)] = s[i];
        }

    private:
        TDFII& realisation;
        SampleType bb[Order + 1], aa[Order + 1], s[Order];
    };

    /** A block of an order known at compile time (equal to this realisation's), sample for sample the same
        as process() (in and out may be the same array); coefficients and state stay in registers. */
    template <int Order>
    void processBlock (const SampleType* in, SampleType* out, int count, const SampleType* b, const SampleType* a)
    {
        Runner<Order> run (*this, b, a);
        for (int j = 0; j < count; ++j)
            out[j] = run (in[j]);
        run.finish();
    }

    void reset()
    {
        for (int i = 0; i < order; ++i)
            state[static_cast<size_t> (i)] = resetState[static_cast<size_t> (i)];
    }

    int getOrder() const { return order; }
    const SampleType* getState() const { return state.get(); }

private:
    int order;
    std::unique_ptr<SampleType[]> state;
    std::unique_ptr<SampleType[]> resetState;
};

} // namespace CorvaneLib
