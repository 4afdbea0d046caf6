#pragma once

#include <framework/TriodePlateCurrentModel.h>

#include <cmath>

namespace CorvaneLib
{

/** The in-house triode plate law used by the sample-accurate stages:
    E = q vgk^2 + mu vgk + offset + vpk; ip = vpk / (vpk + knee) (slope vgk + perveance) E^1.5 for E > 0, else 0. */
class CorvaneTriodePlateCurrentModel final : public TriodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 0;                   // grid-voltage factor
        double perveanceSlope = 0;       // A/V^2.5 per volt of grid voltage
        double kneeVoltage = 0;          // V
        double perveance = 0;            // A/V^1.5
        double offsetVoltage = 0;        // V
        double quadraticCoefficient = 0; // 1/V
    };

    CorvaneTriodePlateCurrentModel() = default;
    explicit CorvaneTriodePlateCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    void setParameters (const Parameters& p) { parameters = p; }
    const void* getParameters() const override { return &parameters; }
    const Parameters& getCorvaneParameters() const { return parameters; }

    double calculatePlateCurrent (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const override;

    /** Also all zeros when the current comes out negative (vpk < 0). Defined here so that the per-sample
        solvers, which call it through the concrete type, inline it. */
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& ip, double& dIpdVg,
                                              double& dIpdVk, double& dIpdVp) const override
    {
        const auto& P = parameters;
        const double vgk = vg - vk, vpk = vp - vk;
        const double E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
        if (!(E > 0))
        {
            ip = dIpdVg = dIpdVk = dIpdVp = 0.0;
            return;
        }
        const double q = 1.0 / (P.kneeVoltage + vpk);
        const double Pv = P.perveanceSlope * vgk + P.perveance;
        const double rootE = std::sqrt (E);
        const double E15 = E * rootE;
        ip = vpk * q * Pv * E15;
        if (ip < 0)
        {
            ip = dIpdVg = dIpdVk = dIpdVp = 0.0;
            return;
        }
        const double dE = 2.0 * P.quadraticCoefficient * vgk; // dE/dvgk - mu
        dIpdVg = ((dE + P.mu) * 1.5 * Pv * rootE + P.perveanceSlope * E15) * vpk * q;
        dIpdVk = -q * (vpk * P.perveanceSlope * E15 + E15 * Pv - ip) - (dE + 1.0 + P.mu) * 1.5 * vpk * q * Pv * rootE;
        dIpdVp = (E15 * Pv - ip) * q + 1.5 * vpk * q * Pv * rootE;
    }

private:
    Parameters parameters;
};

} // namespace CorvaneLib
