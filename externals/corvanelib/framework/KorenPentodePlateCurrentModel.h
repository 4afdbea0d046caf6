#pragma once

#include <framework/PentodePlateCurrentModel.h>

namespace CorvaneLib
{

/** Koren's pentode plate law (screen before plate in the single-value operations):
    E1 = (vsk/kp) ln(1 + exp(kp (1/mu + (vgk + vct)/vsk))), ip = 2 E1^ex / kg1 atan(vpk / kvb) for E1 > 0. */
class KorenPentodePlateCurrentModel : public PentodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 11, ex = 1.35, kg1 = 650;
        double kg2 = 4200; // carried for the screen law, not used by the plate law
        double kp = 60, kvb = 24, vct = 0;
    };

    KorenPentodePlateCurrentModel() = default;
    explicit KorenPentodePlateCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    void setParameters (const Parameters& p) { parameters = p; }
    double getParameters() const override { return parameters.mu; }
    const Parameters& getKorenParameters() const { return parameters; }

    double calculatePlateCurrent (double vg, double vk, double vs, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vs, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const override;

private:
    double evaluate (double vg, double vk, double vs, double& logistic, double& L) const;

    Parameters parameters;
};

} // namespace CorvaneLib
