/*
 * Runs the lead channel's constants through the same formula as the clean channel, from knobs to
 * resistances to analog and then digital coefficients. Only the table differs, so a change to the
 * shared formula alters both channels.
 */
#include <uberschall/UberschallLinearizedPowerAmpLead.h>

#include <uberschall/UberschallPowerAmpNetwork.h>

namespace CorvaneLib
{

namespace
{
// The lead network's polynomials carry the opposite overall sign to the clean one's.
constexpr UberschallPowerAmpNetwork::Table leadTable = {
    {-9.791972183e33, -4.249507666e29, -1.240015804e28, -5.379929947e23, -4.457911355e18, -6.740437626e12, 0, 0},
    {-4.577891736e30, -3.171541337e28, -7.094017651e24, -2.972403118e21, -2.983586102e16, -4.604846179e10,
     -15.44440628, 0},
    {-5.595098472e27, -8.915994919e23, -7.107290896e21, -1.12878403e18, -3.025263999e13, -2.414660514e7,
     -15.80638455, 0},
    {-5.941804736e23, -1.811548863e22, -3.585304842e18, -1.755841744e15, -2.004320456e11, -162643.2714,
     -0.1079916288, -3.619782722e-11},
    {2.638160369e35, 8.803834924e30, 3.339943299e29, 1.114565489e25, 4.08562449e18, -1.544440628e11, 0},
    {2.641924121e31, 8.503688701e29, 5.988011286e25, 7.460336208e22, 2.766010975e16, -1.055346741e9,
     -0.3619782722},
};
} // namespace

UberschallLinearizedPowerAmpLead::UberschallLinearizedPowerAmpLead (float rate, double rs)
    : ParametricIIRFilter<double, 7, 2> (rate), sourceImpedance (rs)
{
    // Inside a constructor this virtual call resolves to this class's own override.
    onParameterValueChange();
}

void UberschallLinearizedPowerAmpLead::onParameterValueChange()
{
    double e = 0.0, t = 0.0;
    UberschallPowerAmpNetwork::elementValues (parameters[0], parameters[1], e, t);
    // The table's sign flips numerator and denominator together, so it cancels in the ratio. With
    // rs = 0 and t = 0 the DC gain is 2.638160369e35 / -9.791972183e33, about -26.94.
    UberschallPowerAmpNetwork::computeCoefficients (leadTable, sourceImpedance, e, t, laplaceNumerator,
                                                    laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
