/*
 * Builds the owned model at the given rate beside a 17-row table.
 */
#include <core/amp/AmpegSVT.h>

namespace Corvane
{

AmpegSVT::AmpegSVT (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::AmpegSVT, 17> (sampleRate)
{
}

AmpegSVT::~AmpegSVT() = default;

} // namespace Corvane
