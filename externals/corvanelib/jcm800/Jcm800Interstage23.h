#pragma once

#include <framework/IIRFilter.h>

namespace CorvaneLib
{

/** The fixed coupling between the second and third triode: 22 nF, 470 kΩ ∥ 470 pF, 470 kΩ to ground,
    the third stage's input as 88.35 kΩ in series with 2.686 pF. Zs is the second stage's output
    impedance, fixed at construction; the coefficients are computed and transformed at once. */
class Jcm800Interstage23 final : public IIRFilter<double, 3>
{
public:
    Jcm800Interstage23 (double sourceImpedance, float sampleRate);

    double getSourceImpedance() const { return sourceImpedance; }

    /** Analog coefficients (ascending powers of s) for source impedance Zs. */
    static void computeCoefficients (double Zs, double* b, double* a);

private:
    double sourceImpedance;
};

} // namespace CorvaneLib
