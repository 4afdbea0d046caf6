#pragma once

#include <core/amp/CircuitModelWrapper.h>
#include <plexi1987/Plexi1987.h>

namespace Corvane
{

/** Amplifier slot 2: the Plexi 1987 circuit model behind the light processor interface. */
class MarshallPlexi1987 : public CircuitModelWrapper<CorvaneLib::Plexi1987, 12>
{
public:
    explicit MarshallPlexi1987 (float sampleRate);
    ~MarshallPlexi1987() override;
};

} // namespace Corvane
