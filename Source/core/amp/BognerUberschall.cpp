/*
 * Has the base create the model and its 19-row table at the caller's rate.
 */
#include <core/amp/BognerUberschall.h>

namespace Corvane
{

BognerUberschall::BognerUberschall (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::Uberschall, 19> (sampleRate)
{
}

BognerUberschall::~BognerUberschall() = default;

} // namespace Corvane
