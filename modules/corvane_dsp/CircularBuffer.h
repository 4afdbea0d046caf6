#pragma once

#include <cstring>
#include <vector>

namespace Corvane
{

/** A fixed number of samples, oldest first: writing moves the contents towards the front and appends the
    new samples at the end. */
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer (int size)
        : samples (static_cast<size_t> (size > 0 ? size : 0), T (0))
    {
    }

    void write (T x)
    {
        if (samples.empty())
            return;
        std::memmove (samples.data(), samples.data() + 1, sizeof (T) * (samples.size() - 1));
        samples.back() = x;
    }

    /** Moves the contents n places to the front and copies the n new samples to the end (only the last
        size() of them when n exceeds the size). */
    void write (const T* source, int n)
    {
        const int size = getSize();
        if (n <= 0 || size == 0)
            return;
        if (n >= size)
        {
            std::memcpy (samples.data(), source + (n - size), sizeof (T) * static_cast<size_t> (size));
            return;
        }
        std::memmove (samples.data(), samples.data() + n, sizeof (T) * static_cast<size_t> (size - n));
        std::memcpy (samples.data() + (size - n), source, sizeof (T) * static_cast<size_t> (n));
    }

    void clear() { std::fill (samples.begin(), samples.end(), T (0)); }

    int getSize() const { return static_cast<int> (samples.size()); }
    const T* getData() const { return samples.data(); }
    T operator[] (int i) const { return samples[static_cast<size_t> (i)]; }

private:
    std::vector<T> samples;
};

} // namespace Corvane
