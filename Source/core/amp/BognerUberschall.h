#pragma once

#include <uberschall/Uberschall.h>
#include <core/amp/CircuitModelWrapper.h>

namespace Corvane
{

/** Amplifier slot 0: the Uberschall circuit model (lead and clean channels) behind the light processor interface. */
class BognerUberschall : public CircuitModelWrapper<CorvaneLib::Uberschall, 19>
{
public:
    explicit BognerUberschall (float sampleRate);
    ~BognerUberschall() override;
};

} // namespace Corvane
