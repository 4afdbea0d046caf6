#pragma once

#include <framework/IIRFilter.h>

namespace CorvaneLib
{

/** The lead channel's coupling network between V3 and V4 (22 nF, 1 nF, 470k divider, 1418 Ohm + 99.66 pF to ground): a fixed network of order 3, driven by a source of the given impedance. Its
    analog coefficients are set and transformed once at construction. */
class UberschallInterstage34Lead final : public IIRFilter<double, 3>
{
public:
    UberschallInterstage34Lead (float sampleRate, double sourceImpedance);
    ~UberschallInterstage34Lead() override = default;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
