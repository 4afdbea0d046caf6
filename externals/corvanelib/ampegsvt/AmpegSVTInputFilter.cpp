#include <ampegsvt/AmpegSVTInputFilter.h>

namespace CorvaneLib
{

namespace
{
// The first triode's small-signal model with its own cathode resistor and plate load.
constexpr double Rk = 3300.0;
constexpr double RL = 215264.1878669276; // 220 kΩ || 10 MΩ
constexpr double gm = 0.0016;
constexpr double rp = 62500.0;
constexpr double Cgp = 2.4e-12;

// S0 = r_p + (μ + 1)·R_k + R_L, S1 = C_gp·R_L·(R_k + r_p + g_m·r_p·R_k), T1 = C_gp·(r_p + (μ + 1)·(R_k + R_L)).
constexpr double S0 = Rk + rp + RL + gm * rp * Rk;
constexpr double S1 = Cgp * RL * (Rk + rp + gm * rp * Rk);
constexpr double T1 = Cgp * (Rk + rp + RL + gm * rp * Rk + gm * rp * RL);

struct SwitchRow
{
    double Rser, Cser, Rg;
};

// Position 0: 47 kΩ bridged by a stray 1 pF into 5.6 MΩ; position 1: 100 kΩ bridged by 1 nF into
// 47 kΩ || 5.6 MΩ. The stray 1 pF keeps the network second order in both positions.
constexpr SwitchRow switchRows[2] = {{47000.0, 1e-12, 5.6e6}, {100000.0, 1e-9, 46608.818841862936}};
} // namespace

AmpegSVTInputFilter::AmpegSVTInputFilter (float sampleRate, double sourceImpedance_)
    : ParametricIIRFilter (sampleRate)
    , sourceImpedance (sourceImpedance_)
{
    onParameterValueChange();
}

void AmpegSVTInputFilter::onParameterValueChange()
{
    const SwitchRow& row = switchRows[switchPosition (parameters[0])];
    const double Rser = row.Rser, Cser = row.Cser, Rg = row.Rg;
    const double P = Rser * Rg * Cser;
    const double RS = sourceImpedance;

    laplaceNumerator[0] = Rg * S0;
    laplaceNumerator[1] = P * S0 + Rg * S1;
    laplaceNumerator[2] = P * S1;
    laplaceDenominator[0] = (RS + Rser + Rg) * S0;
    laplaceDenominator[1] = Rser * Cser * (RS + Rg) * S0 + (RS + Rser + Rg) * S1 + (RS + Rser) * Rg * T1;
    laplaceDenominator[2] = Rser * Cser * ((RS + Rg) * S1 + RS * Rg * T1);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
