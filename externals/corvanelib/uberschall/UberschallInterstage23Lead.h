#pragma once

#include <framework/IIRFilter.h>

namespace CorvaneLib
{

/** The lead channel's coupling network between V2 and V3: a fixed network of order 4, driven by a source of the given impedance. Its
    analog coefficients are set and transformed once at construction. */
class UberschallInterstage23Lead final : public IIRFilter<double, 4>
{
public:
    UberschallInterstage23Lead (float sampleRate, double sourceImpedance);
    ~UberschallInterstage23Lead() override = default;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
