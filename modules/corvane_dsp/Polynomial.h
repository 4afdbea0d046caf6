#pragma once

#include <algorithm>
#include <vector>

namespace Corvane
{

/** A polynomial in z^-1: coefficient i multiplies z^-i; degree = coefficient count - 1. */
template <typename T>
class Polynomial
{
public:
    Polynomial()
        : coefficients (1, T (0))
    {
    }
    /** From count coefficients in ascending powers. */
    Polynomial (const T* values, int count)
        : coefficients (values, values + std::max (count, 1))
    {
    }
    Polynomial (std::initializer_list<T> values)
        : coefficients (values)
    {
        if (coefficients.empty())
            coefficients.push_back (T (0));
    }
    virtual ~Polynomial() = default;

    /** The constant 1 (degree 0). */
    static const Polynomial& unity()
    {
        static const Polynomial one{T (1)};
        return one;
    }

    int getDegree() const { return static_cast<int> (coefficients.size()) - 1; }
    T operator[] (int i) const { return coefficients[static_cast<size_t> (i)]; }
    const T* data() const { return coefficients.data(); }

    /** The full product: degree becomes the sum of both degrees. */
    Polynomial& operator*= (const Polynomial& other)
    {
        std::vector<T> product (coefficients.size() + other.coefficients.size() - 1, T (0));
        for (size_t i = 0; i < coefficients.size(); ++i)
            for (size_t k = 0; k < other.coefficients.size(); ++k)
                product[i + k] += coefficients[i] * other.coefficients[k];
        coefficients.swap (product);
        return *this;
    }

    /** Coefficient-wise sum; degree is the larger one. */
    Polynomial operator+ (const Polynomial& other) const
    {
        Polynomial sum;
        sum.coefficients.assign (std::max (coefficients.size(), other.coefficients.size()), T (0));
        for (size_t i = 0; i < coefficients.size(); ++i)
            sum.coefficients[i] += coefficients[i];
        for (size_t i = 0; i < other.coefficients.size(); ++i)
            sum.coefficients[i] += other.coefficients[i];
        return sum;
    }

private:
    std::vector<T> coefficients;
};

} // namespace Corvane
