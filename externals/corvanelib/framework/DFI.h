#pragma once

#include <memory>

namespace CorvaneLib
{

/** Direct form I realisation of order N: input and output histories of N + 1 values each,
    element k holding the sample of k samples ago (element 0 the current one). */
template <typename SampleType>
class DFI
{
public:
    explicit DFI (int filterOrder)
        : order (filterOrder)
        , inputHistory (new SampleType[static_cast<size_t> (filterOrder + 1)]())
        , outputHistory (new SampleType[static_cast<size_t> (filterOrder + 1)]())
    {
    }

    virtual ~DFI() = default;

    DFI (const DFI&) = delete;
    DFI& operator= (const DFI&) = delete;

    /** Size of the private memory that run() needs: both histories back to back. */
    static constexpr int memorySize (int filterOrder) { return 2 * (filterOrder + 1); }

    /** One sample on histories X and Y of order + 1 values each. */
    static inline SampleType run (SampleType x, const SampleType* b, const SampleType* a, SampleType* X, SampleType* Y,
                                  int order)
    {
        X[0] = x;
        SampleType acc = b[0] * x;
        Y[0] = acc;
        for (int i = 1; i <= order; ++i)
        {
            acc = (b[i] * X[i] - a[i] * Y[i]) + acc;
            Y[0] = acc;
        }
        for (int k = order; k >= 1; --k)
        {
            X[k] = X[k - 1];
            Y[k] = Y[k - 1];
        }
        return acc;
    }

    /** One sample on a single memory block of memorySize(order) values. */
    static inline SampleType run (SampleType x, const SampleType* b, const SampleType* a, SampleType* memory, int order)
    {
        return run (x, b, a, memory, memory + order + 1, order);
    }

    inline SampleType process (SampleType x, const SampleType* b, const SampleType* a)
    {
        return run (x, b, a, inputHistory.get(), outputHistory.get(), order);
    }

    void reset()
    {
        for (int k = 0; k <= order; ++k)
        {
            inputHistory[static_cast<size_t> (k)] = 0;
            outputHistory[static_cast<size_t> (k)] = 0;
        }
    }

    int getOrder() const { return order; }

private:
    int order;
    std::unique_ptr<SampleType[]> inputHistory;
    std::unique_ptr<SampleType[]> outputHistory;
};

} // namespace CorvaneLib
