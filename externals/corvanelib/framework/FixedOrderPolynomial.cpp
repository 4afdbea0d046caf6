/*
 * Holds the single explicit instantiation of the double polynomials of orders 2 to 7 that the
 * header declares extern.
 */
#include <framework/FixedOrderPolynomial.h>

namespace CorvaneLib
{

template class FixedOrderPolynomial<double, 2>;
template class FixedOrderPolynomial<double, 3>;
template class FixedOrderPolynomial<double, 4>;
template class FixedOrderPolynomial<double, 5>;
template class FixedOrderPolynomial<double, 6>;
template class FixedOrderPolynomial<double, 7>;

} // namespace CorvaneLib
