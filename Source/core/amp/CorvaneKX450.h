#pragma once

#include <core/amp/CircuitModelWrapper.h>
#include <kx450/KX450.h>

namespace Corvane
{

/** The overdrive slot: the KX450 circuit model behind the light processor interface. */
class CorvaneKX450 : public CircuitModelWrapper<CorvaneLib::KX450, 6>
{
public:
    explicit CorvaneKX450 (float sampleRate);
    ~CorvaneKX450() override;
};

} // namespace Corvane
