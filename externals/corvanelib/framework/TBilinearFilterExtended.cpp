/*
 * Instantiates the first-order running section for double, matching the header's extern
 * declaration.
 */
#include <framework/TBilinearFilterExtended.h>

namespace CorvaneLib
{

template class TBilinearFilterExtended<double>;

} // namespace CorvaneLib
