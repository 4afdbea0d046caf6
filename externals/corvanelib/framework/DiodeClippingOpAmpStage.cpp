#include <framework/DiodeClippingOpAmpStage.h>

#include <cmath>

namespace CorvaneLib
{

DiodeClippingOpAmpStage::DiodeClippingOpAmpStage (const AntiparallelDiodesCurrentModel& model)
    : diodeModel (model)
    , solver (&DiodeClippingOpAmpStage::solveSymmetric)
{
}

void DiodeClippingOpAmpStage::setSymmetric (bool symmetric)
{
    solver = symmetric ? &DiodeClippingOpAmpStage::solveSymmetric : &DiodeClippingOpAmpStage::solveAsymmetric;
}

template <bool symmetric>
int DiodeClippingOpAmpStage::solveWith (double va, double vb, double& vo) const
{
    const double g = 2.0 * feedbackCapacitance * sampleRate; // trapezoidal companion conductance

    // With u = vo - vb the residual is A u + i(u) - R, increasing in u, and i has the sign of u; so the
    // root lies between 0 and R / A. Solves that need more than plainNewtonSteps (large input jumps,
    // where Newton crawls along the exponential one e-fold per step) continue by bisecting that bracket,
    // narrowed by every residual seen, which meets the tolerance within the step limit for any jump a
    // circuit can produce. Solves that converge earlier take exactly the plain Newton path.
    const double A = feedbackConductance + g;
    const double R = g * (previousOutputVoltage - previousInputVoltage) + historyCurrent + inputConductance * (vb - va);
    double lowU = R / A < 0 ? R / A : 0.0;
    double highU = R / A > 0 ? R / A : 0.0;

    int step = 0;
    while (step < newtonSteps)
    {
        ++step;
        double i, dIdVi, dIdVo;
        if (symmetric)
            diodeModel.calculateSymmetricCurrentAndDerivatives (vb, vo, i, dIdVi, dIdVo);
        else
            diodeModel.calculateAsymmetricCurrentAndDerivatives (vb, vo, i, dIdVi, dIdVo);
        const double F = feedbackConductance * (vo - vb) +
                         g * (vo - vb - previousOutputVoltage + previousInputVoltage) + i - historyCurrent -
                         inputConductance * (vb - va);
        double delta = F / (feedbackConductance + g + dIdVo);

        const double u = vo - vb;
        if (F > 0 && u < highU)
            highU = u;
        else if (F < 0 && u > lowU)
            lowU = u;
        if (step > plainNewtonSteps)
            delta = u - 0.5 * (lowU + highU); // bisection: the bracket halves at every step

        vo -= delta;
        if (std::abs (delta) <= newtonTolerance)
            break;
    }
    return step;
}

int DiodeClippingOpAmpStage::solveSymmetric (double va, double vb, double& vo) const
{
    return solveWith<true> (va, vb, vo);
}

int DiodeClippingOpAmpStage::solveAsymmetric (double va, double vb, double& vo) const
{
    return solveWith<false> (va, vb, vo);
}

void DiodeClippingOpAmpStage::updateCompanion (double vb, double vo)
{
    const double g = 2.0 * feedbackCapacitance * sampleRate;
    historyCurrent = g * ((vo - vb) - (previousOutputVoltage - previousInputVoltage)) - historyCurrent;
    previousInputVoltage = vb;
    previousOutputVoltage = vo;
}

} // namespace CorvaneLib
