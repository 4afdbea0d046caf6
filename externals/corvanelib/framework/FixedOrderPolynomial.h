#pragma once

namespace CorvaneLib
{

/** A real polynomial of fixed order, coefficients in ascending powers (coefficients[k] multiplies s^k).

    Users read and write the coefficients directly. The record is polymorphic only so that it can be
    destroyed through a base pointer.
*/
template <typename SampleType, int Order>
class FixedOrderPolynomial
{
public:
    static_assert (Order >= 0, "a polynomial has at least its constant term");
    static constexpr int order = Order;

    FixedOrderPolynomial() = default;
    virtual ~FixedOrderPolynomial() = default;

    FixedOrderPolynomial (const FixedOrderPolynomial&) = default;
    FixedOrderPolynomial& operator= (const FixedOrderPolynomial&) = default;

    /** Sets every coefficient to zero. */
    void clear()
    {
        for (auto& c : coefficients)
            c = SampleType (0);
    }

    SampleType& operator[] (int k) { return coefficients[k]; }
    const SampleType& operator[] (int k) const { return coefficients[k]; }

    SampleType coefficients[Order + 1] = {};
};

extern template class FixedOrderPolynomial<double, 2>;
extern template class FixedOrderPolynomial<double, 3>;
extern template class FixedOrderPolynomial<double, 4>;
extern template class FixedOrderPolynomial<double, 5>;
extern template class FixedOrderPolynomial<double, 6>;
extern template class FixedOrderPolynomial<double, 7>;

} // namespace CorvaneLib
