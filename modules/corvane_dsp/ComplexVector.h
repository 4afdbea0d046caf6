#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Corvane
{

/** A vector of complex values kept as two separate 16-byte-aligned arrays (real parts, imaginary
    parts), so that multiply-accumulate loops can run several bins at a time. */
template <typename T>
class ComplexVector
{
public:
    ComplexVector() = default;
    explicit ComplexVector (int n) { resize (n); }
    ~ComplexVector() { release(); }

    ComplexVector (const ComplexVector& other) { *this = other; }
    ComplexVector& operator= (const ComplexVector& other)
    {
        if (this != &other)
        {
            resize (0);
            resize (other.length);
            std::copy (other.re, other.re + length, re);
            std::copy (other.im, other.im + length, im);
        }
        return *this;
    }
    ComplexVector (ComplexVector&& other) noexcept { swap (other); }
    ComplexVector& operator= (ComplexVector&& other) noexcept
    {
        swap (other);
        return *this;
    }

    /** Nothing when n equals the length; otherwise both arrays become n values, the first
        min(old, n) kept and the new ones zero. n <= 0 empties both. */
    void resize (int n)
    {
        if (n < 0)
            n = 0;
        if (n == length)
            return;
        T* newRe = allocate (n);
        T* newIm = allocate (n);
        const int kept = std::min (n, length);
        if (kept > 0)
        {
            std::copy (re, re + kept, newRe);
            std::copy (im, im + kept, newIm);
        }
        release();
        re = newRe;
        im = newIm;
        length = n;
    }

    void clear()
    {
        if (length > 0)
        {
            std::fill (re, re + length, T (0));
            std::fill (im, im + length, T (0));
        }
    }

    int size() const { return length; }
    T* real() { return re; }
    T* imag() { return im; }
    const T* real() const { return re; }
    const T* imag() const { return im; }

    void swap (ComplexVector& other) noexcept
    {
        std::swap (re, other.re);
        std::swap (im, other.im);
        std::swap (length, other.length);
    }

private:
    static T* allocate (int n)
    {
        if (n <= 0)
            return nullptr;
        // Byte size raised to the next multiple of 16, as aligned_alloc requires.
        const std::size_t bytes = (sizeof (T) * static_cast<std::size_t> (n) + 15u) & ~std::size_t (15u);
        void* p = std::aligned_alloc (16, bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        std::memset (p, 0, bytes);
        return static_cast<T*> (p);
    }

    void release()
    {
        std::free (re);
        std::free (im);
        re = im = nullptr;
        length = 0;
    }

    T* re = nullptr;
    T* im = nullptr;
    int length = 0;
};

} // namespace Corvane
