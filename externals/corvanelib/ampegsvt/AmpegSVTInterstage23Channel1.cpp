#include <ampegsvt/AmpegSVTInterstage23Channel1.h>

#include <ampegsvt_networks.h>
#include <framework/KnobTaper.h>
#include <framework/ModelParameterMapping.h>

namespace CorvaneLib
{

namespace
{
struct UltraLowRow
{
    double Rb, Rm, CT;
};

// R_B: the resistive T's output resistor (1 GΩ practically disconnects it); R_M: the capacitive T's shunt;
// C_T: each capacitor of the capacitive T. Index 3 is the all-zero row.
constexpr UltraLowRow ultraLowRows[4] = {
    {1e9, 888000.0, 2e-9}, {1e9, 888000.0, 1e-7}, {150000.0, 68000.0, 2e-9}, {0.0, 0.0, 0.0}};

constexpr double gainPotOhms = 1e6;
constexpr double brightCapacitorFarads = 1e-9;
} // namespace

AmpegSVTInterstage23Channel1::AmpegSVTInterstage23Channel1 (float sampleRate, double sourceImpedance_)
    : ParametricIIRFilter (sampleRate)
    , sourceImpedance (sourceImpedance_)
{
    onParameterValueChange();
}

int AmpegSVTInterstage23Channel1::ultraLowPosition (float value)
{
    return ModelParameterMapping::switchPosition (value, 3);
}

AmpegSVTInterstage23Channel1::Components AmpegSVTInterstage23Channel1::components() const
{
    const double x = static_cast<double> (KnobTaper::linear (parameters[0]));
    const int position = ultraLowPosition (parameters[1]);
    const UltraLowRow& row = ultraLowRows[position < 0 ? 3 : position];
    // The switch keeps a few pF across the leg when off: the same wiper limits as the pot.
    const float u = KnobTaper::isSwitchOn (parameters[2]) ? KnobTaper::upperLimit : KnobTaper::lowerLimit;
    return {sourceImpedance, row.Rb, row.Rm, (1.0 - x) * gainPotOhms, x * gainPotOhms, row.CT,
            static_cast<double> (u) * brightCapacitorFarads};
}

void AmpegSVTInterstage23Channel1::coefficients (const Components& c, double* numerator, double* denominator)
{
    AmpegSVTNetworks::interstageCoefficients (c.Rs, c.Rb, c.Rm, c.Rhi, c.Rlo, c.CT, c.Cbr, numerator, denominator);
    numerator[0] = 0.0; // the coupling capacitor blocks DC
}

void AmpegSVTInterstage23Channel1::onParameterValueChange()
{
    coefficients (components(), laplaceNumerator, laplaceDenominator);
    updateDigitalCoefficients();
}

} // namespace CorvaneLib
