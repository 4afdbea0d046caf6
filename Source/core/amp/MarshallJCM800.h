#pragma once

#include <core/amp/CircuitModelWrapper.h>
#include <jcm800/Jcm800.h>

namespace Corvane
{

/** Amplifier slot 1: the JCM800 circuit model behind the light processor interface. */
class MarshallJCM800 : public CircuitModelWrapper<CorvaneLib::Jcm800, 12>
{
public:
    explicit MarshallJCM800 (float sampleRate);
    ~MarshallJCM800() override;
};

} // namespace Corvane
