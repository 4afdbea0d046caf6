#pragma once

#include <core/amp/CircuitModelWrapper.h>
#include <superreverb/SuperReverb.h>

namespace Corvane
{

/** Amplifier slot 3: the Super Reverb circuit model behind the light processor interface. */
class FenderSuperReverb : public CircuitModelWrapper<CorvaneLib::SuperReverb, 13>
{
public:
    explicit FenderSuperReverb (float sampleRate);
    ~FenderSuperReverb() override;
};

} // namespace Corvane
