#pragma once

#include <framework/IIRFilter.h>

namespace CorvaneLib
{

/** The input network ahead of V1 (its 5 kOhm source is contained in the coefficients): a fixed network of order 3, driven by a source of the given impedance. Its
    analog coefficients are set and transformed once at construction. */
class UberschallInputFilter final : public IIRFilter<double, 3>
{
public:
    UberschallInputFilter (float sampleRate, double sourceImpedance);
    ~UberschallInputFilter() override = default;

    double getSourceImpedance() const { return sourceImpedance; }

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
