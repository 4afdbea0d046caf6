#pragma once

#include <framework/TriodePlateCurrentModel.h>

namespace CorvaneLib
{

/** Koren's triode plate law:
    E1 = (vpk/kp) ln(1 + exp(kp (1/mu + (vgk + vct)/sqrt(kvb + vpk^2)))), ip = 2 E1^ex / kg1 for E1 > 0, else 0. */
class KorenTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    struct Parameters
    {
        double mu = 100, ex = 1.4, kg1 = 1060, kp = 600, kvb = 300;
        double vct = 0; // contact-potential offset added to the grid-cathode voltage
        double invMu = 0.01, invKg1 = 1.0 / 1060, invKp = 1.0 / 600;
    };

    KorenTriodePlateCurrentModel() { setParameters (100, 1.4, 1060, 600, 300, 0); }
    KorenTriodePlateCurrentModel (double mu, double ex, double kg1, double kp, double kvb, double vct)
    {
        setParameters (mu, ex, kg1, kp, kvb, vct);
    }

    /** Stores the parameters and their reciprocals. */
    void setParameters (double mu, double ex, double kg1, double kp, double kvb, double vct);

    const void* getParameters() const override { return &parameters; }
    const Parameters& getKorenParameters() const { return parameters; }

    double calculatePlateCurrent (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVp (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVg (double vg, double vk, double vp) const override;
    double calculatePlateCurrent1stDerivativeByVk (double vg, double vk, double vp) const override;

    /** One exponential and one logarithm; the exponential is replaced by its tangent at 400 above 400
        and by exp(-401) / -(x + 400) below -400. */
    void calculatePlateCurrentAndDerivatives (double vg, double vk, double vp, double& ip, double& dIpdVg,
                                              double& dIpdVk, double& dIpdVp) const override;

private:
    // The law's pieces with plain (overflow-guarded) exp: returns E1 and fills the intermediates.
    double evaluate (double vg, double vk, double vp, double& logistic, double& L, double& s, double& g) const;

    Parameters parameters;
};

} // namespace CorvaneLib
