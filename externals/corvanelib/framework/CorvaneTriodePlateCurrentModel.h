#pragma once

#include <framework/TriodePlateCurrentModel.h>

namespace CorvaneLib
{

/** The in-house triode plate law used by the sample-accurate stages:
    E = q vgk^2 + mu vgk + offset + vpk; ip = vpk / (vpk + knee) (slope vgk + perveance) E^1.5 for E > 0, else 0. */
class CorvaneTriodePlateCurrentModel : public TriodePlateCurrentModel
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

    /** Also all zeros when the current comes out negative (vpk < 0). */
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& ip, double& dIpdVg,
                                              double& dIpdVk, double& dIpdVp) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
