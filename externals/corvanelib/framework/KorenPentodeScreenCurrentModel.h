/*
 * Declares a screen current law that ignores the plate voltage and keeps nothing but its
 * parameters.
 */
#pragma once

#include <framework/PentodeScreenCurrentModel.h>

namespace CorvaneLib
{

/** Koren's screen law: D = vgk + vsk/mu; is = D^ex / kg2 for D > 0, else 0. */
class KorenPentodeScreenCurrentModel : public PentodeScreenCurrentModel
{
public:
    struct Parameters
    {
        // mu and kg2 are divisors and must not be zero. With ex above 1 the slope also reaches
        // zero at D = 0, so it meets the cut-off branch without a jump.
        double mu = 11, ex = 1.35, kg2 = 4200;
    };

    KorenPentodeScreenCurrentModel() = default;
    explicit KorenPentodeScreenCurrentModel (const Parameters& p)
        : parameters (p)
    {
    }

    // Nothing derived is cached, so new values apply from the next call.
    void setParameters (const Parameters& p) { parameters = p; }

    double calculateScreenCurrent (double vg, double vk, double vs, double vp) const override;
    double calculateScreenCurrent1stDerivativeByVp (double, double, double, double) const override { return 0.0; }
    double calculateScreenCurrent1stDerivativeByVs (double vg, double vk, double vs, double vp) const override;
    double calculateScreenCurrent1stDerivativeByVk (double vg, double vk, double vs, double vp) const override;
    double calculateScreenCurrent1stDerivativeByVg (double vg, double vk, double vs, double vp) const override;

private:
    Parameters parameters;
};

} // namespace CorvaneLib
