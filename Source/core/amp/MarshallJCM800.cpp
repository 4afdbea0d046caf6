/*
 * Gives the base the rate for both its 12-row table and the model.
 */
#include <core/amp/MarshallJCM800.h>

namespace Corvane
{

MarshallJCM800::MarshallJCM800 (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::Jcm800, 12> (sampleRate)
{
}

MarshallJCM800::~MarshallJCM800() = default;

} // namespace Corvane
