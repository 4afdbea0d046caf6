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
        const double delta = F / (feedbackConductance + g + dIdVo);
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
