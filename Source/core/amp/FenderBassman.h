#pragma once

#include <bassman/Bassman.h>
#include <core/amp/CircuitModelWrapper.h>

namespace Corvane
{

/** Amplifier slot 4: the Bassman circuit model behind the light processor interface. */
class FenderBassman : public CircuitModelWrapper<CorvaneLib::Bassman, 12>
{
public:
    explicit FenderBassman (float sampleRate);
    ~FenderBassman() override;
};

} // namespace Corvane
