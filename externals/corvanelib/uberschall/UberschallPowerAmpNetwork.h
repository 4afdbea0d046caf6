#pragma once

namespace CorvaneLib
{

/** The shared form of the two linearised power-amplifier networks: with E the 220k control's
    resistance and T the presence pot (2.5k reversed) in parallel with 4.7k,
        a_k = (Rs + E)(alpha_k + beta_k T) + Rs E (gamma_k + delta_k T),  k = 0..7,
        b_k = E (mu_k + nu_k T),                                           k = 0..6, b_7 = 0. */
struct UberschallPowerAmpNetwork
{
    struct Table
    {
        double alpha[8], beta[8], gamma[8], delta[8], mu[7], nu[7];
    };

    /** E from the 220k control (audio taper) and T from the presence knob (linear, reversed). */
    static void elementValues (float presence, float control, double& e, double& t);

    static void computeCoefficients (const Table& table, double rs, double e, double t, double* b, double* a);
};

} // namespace CorvaneLib
