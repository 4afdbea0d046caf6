/*
 * Hands the rate to the base, which creates the model and six rows.
 */
#include <core/amp/CorvaneKX450.h>

namespace Corvane
{

CorvaneKX450::CorvaneKX450 (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::KX450, 6> (sampleRate)
{
}

CorvaneKX450::~CorvaneKX450() = default;

} // namespace Corvane
