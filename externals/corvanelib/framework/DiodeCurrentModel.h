#pragma once

namespace CorvaneLib
{

/** Static law of a diode network between two nodes: the current flows from the vo side to the vi side
    and is a function of vo - vi. */
class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    virtual const void* getParameters() const = 0;
    virtual double calculateCurrent (double vi, double vo) const = 0;
    virtual double calculateCurrent1stDerivativeByVi (double vi, double vo) const = 0;
    virtual double calculateCurrent1stDerivativeByVo (double vi, double vo) const = 0;
    virtual void calculateCurrentAndDerivatives (double vi, double vo, double& i, double& dIdVi,
                                                 double& dIdVo) const = 0;
};

} // namespace CorvaneLib
