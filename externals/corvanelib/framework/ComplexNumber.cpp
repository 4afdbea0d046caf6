/*
 * Emits the double instantiation that the header's extern template declaration withholds from
 * including units.
 */
#include <framework/ComplexNumber.h>

namespace CorvaneLib
{

static_assert (sizeof (ComplexNumber<double>) == 2 * sizeof (double),
               "root arrays are read as pairs of doubles, so the record must have no padding");

template struct ComplexNumber<double>;

} // namespace CorvaneLib
