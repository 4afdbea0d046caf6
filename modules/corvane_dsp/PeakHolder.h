#pragma once

#include <atomic>

namespace Corvane
{

/** The largest magnitude seen since it was last cleared. The audio thread raises it, the input-level view
    reads and clears it; the value is one atomic word. */
template <typename T>
class PeakHolder
{
public:
    virtual ~PeakHolder() = default;

    /** Raises the held value to the largest magnitude among the samples. */
    void raise (const T* samples, int n)
    {
        T peak = get();
        for (int i = 0; i < n; ++i)
        {
            const T m = samples[i] < T (0) ? -samples[i] : samples[i];
            if (m > peak)
                peak = m;
        }
        value.store (peak, std::memory_order_relaxed);
    }

    T get() const { return value.load (std::memory_order_relaxed); }
    void set (T v) { value.store (v, std::memory_order_relaxed); }
    void clear() { set (T (0)); }

private:
    std::atomic<T> value { T (0) };
};

} // namespace Corvane
