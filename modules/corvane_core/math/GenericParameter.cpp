#include <corvane_core/math/GenericParameter.h>

namespace Corvane
{
// The system's parameters are single precision; the instance is compiled once here.
template class ParameterRangeSlice<float>;
template class NumericParameterRangeSlice<float>;
template class LabeledParameterRangeSlice<float>;
template class GenericParameter<float>;
} // namespace Corvane
