/*
 * Instantiates the pure-gain filter for double, answering the header's extern declaration.
 */
#include <framework/TZeroOrderFilter.h>

namespace CorvaneLib
{

template class TZeroOrderFilter<double>;

} // namespace CorvaneLib
