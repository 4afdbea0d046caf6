/*
 * Starts the 13-row table and the model it drives at the same sample rate.
 */
#include <core/amp/FenderSuperReverb.h>

namespace Corvane
{

FenderSuperReverb::FenderSuperReverb (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::SuperReverb, 13> (sampleRate)
{
}

FenderSuperReverb::~FenderSuperReverb() = default;

} // namespace Corvane
