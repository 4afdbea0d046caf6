#pragma once

#include <ampegsvt/AmpegSVT.h>
#include <core/amp/CircuitModelWrapper.h>

namespace Corvane
{

/** Amplifier slot 5: the bass amplifier circuit model behind the light processor interface. */
class AmpegSVT : public CircuitModelWrapper<CorvaneLib::AmpegSVT, 17>
{
public:
    explicit AmpegSVT (float sampleRate);
    ~AmpegSVT() override;
};

} // namespace Corvane
