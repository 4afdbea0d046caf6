#pragma once

#include <algorithm>
#include <vector>

namespace Corvane
{

/** Memory of a filter run in transposed direct form II: one state value per order. A reset copies the
    initial state (all zero) back into the state. */
template <typename T>
class TDFII
{
public:
    explicit TDFII (int order)
        : count (order)
        , state (static_cast<size_t> (order), T (0))
        , initialState (static_cast<size_t> (order), T (0))
    {
    }
    virtual ~TDFII() = default;

    /** One sample through numerator B[0..count] and denominator A[0..count] (A[0] taken as 1). */
    T process (T x, const T* B, const T* A) { return run (x, B, A, state.data()); }

    /** Algorithm of one sample on an external state array of count values. */
    T run (T x, const T* B, const T* A, T* s) const
    {
        if (count == 0)
            return B[0] * x;
        const T y = B[0] * x + s[0];
        for (int k = 1; k < count; ++k)
            s[k - 1] = B[k] * x + s[k] - A[k] * y;
        s[count - 1] = B[count] * x - A[count] * y;
        return y;
    }

    void reset() { std::copy (initialState.begin(), initialState.end(), state.begin()); }

    int getCount() const { return count; }
    const std::vector<T>& getState() const { return state; }

private:
    int count;
    std::vector<T> state;
    std::vector<T> initialState;
};

} // namespace Corvane
