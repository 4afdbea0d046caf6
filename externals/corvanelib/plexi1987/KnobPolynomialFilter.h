#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** A one-knob circuit filter of order N whose s-domain coefficients are polynomials in the knob's pot
    setting u and the driving source impedance b (ohms): coefficient k = c1 + cu u + cuu u^2
    + b (cb + cbu u + cbuu u^2), one row of six values {c1, cu, cuu, cb, cbu, cbuu} per power of s,
    ascending. The tables are static data of the concrete network; Taper maps the knob to u. */
template <int N, float (*Taper) (float)>
class KnobPolynomialFilter : public ParametricIIRFilter<double, N, 1, TDFII, Bilinear>
{
public:
    using Table = double[N + 1][6];

    KnobPolynomialFilter (float rate, double zs, const Table& denominator, const Table& numerator)
        : ParametricIIRFilter<double, N, 1, TDFII, Bilinear> (rate)
        , sourceImpedance (zs)
        , denominatorTable (denominator)
        , numeratorTable (numerator)
    {
        KnobPolynomialFilter::onParameterValueChange();
    }

    void onParameterValueChange() override
    {
        const double u = Taper (this->parameters[0]);
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = evaluate (denominatorTable[k], u, sourceImpedance);
            this->laplaceNumerator[k] = evaluate (numeratorTable[k], u, sourceImpedance);
        }
        this->updateDigitalCoefficients();
    }
    using ParametricIIRFilter<double, N, 1, TDFII, Bilinear>::onParameterValueChange;

    double getSourceImpedance() const { return sourceImpedance; }

    static double evaluate (const double (&r)[6], double u, double b)
    {
        return r[0] + u * (r[1] + u * r[2]) + b * (r[3] + u * (r[4] + u * r[5]));
    }

private:
    double sourceImpedance;
    const Table& denominatorTable;
    const Table& numeratorTable;
};

} // namespace CorvaneLib
