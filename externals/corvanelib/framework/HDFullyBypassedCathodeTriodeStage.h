#pragma once

#include <framework/CorvaneTriodePlateCurrentModel.h>
#include <framework/NewtonStatistics.h>
#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>
#include <framework/TriodeModel.h>

namespace CorvaneLib
{

/** Sample-accurate triode stage with a bypassed cathode: grid, plate, cathode and output nodes solved
    per sample by Newton-Raphson, each capacitor (grid-plate, cathode bypass, plate coupling) replaced
    by its trapezoidal companion. There is no DC blocker: the coupling capacitor removes DC. */
class HDFullyBypassedCathodeTriodeStage
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;

    struct Nodes
    {
        double vg = 0, vp = 300, vk = 2, vo = 0;
    };

    HDFullyBypassedCathodeTriodeStage (TriodeModel& model, double sampleRate, double supplyVoltage,
                                       double gridResistance, double plateResistance, double cathodeResistance,
                                       double loadResistance, double cathodeCapacitance, double couplingCapacitance);

    double process (double x);

    /** A block, sample for sample the same as process() (in and out may be the same array); each solve's
        iteration count goes to `statistics` when given. */
    void process (const double* in, double* out, int count, NewtonStatistics* statistics = nullptr);

    /** Both past node sets := the saved set, every history current := 0. */
    void resetMemory();

    /** The saved set := the last solved nodes (the owner calls it once the stage has settled). */
    void setCurrentStateAsDefault() { savedNodes = last; }

    /** The node voltages a reset returns to (the starting values until the owner replaces them). */
    void setResetNodes (const Nodes& nodes) { savedNodes = nodes; }
    const Nodes& getResetNodes() const { return savedNodes; }

    void setSampleRate (double fs)
    {
        sampleRate = fs;
        samplePeriod = 1.0 / fs;
        updateCompanionConductances();
    }

    double getOutputImpedance() const { return outputImpedance; }
    double getGridResistance() const { return gridResistance; }
    double getCathodeResistance() const { return cathodeResistance; }
    double getOutputScale() const { return outputScale; }
    const Nodes& getLastNodes() const { return last; }
    int getLastIterationCount() const { return lastIterations; }

private:
    /** The Newton solve of one sample with the given laws (the concrete law types let the compiler inline
        them; the abstract ones dispatch). */
    template <typename GridLaw, typename PlateLaw>
    double solve (double x, const GridLaw& grid, const PlateLaw& plate);

    template <typename GridLaw, typename PlateLaw>
    void solveBlock (const double* in, double* out, int count, NewtonStatistics* statistics, const GridLaw& grid,
                     const PlateLaw& plate);

    /** The capacitors' trapezoidal conductances and the output node's elimination factors at this rate. */
    void updateCompanionConductances();

    TriodeModel& model;
    // The model's laws when they are the in-house plate law and the quadratic grid law (else null).
    const QuadraticToLinearTriodeGridCurrentModel* quadraticGridLaw = nullptr;
    const CorvaneTriodePlateCurrentModel* corvanePlateLaw = nullptr;
    double sampleRate, samplePeriod;
    double supplyVoltage;
    double gridResistance, inverseGridResistance;
    double plateResistance, inversePlateResistance;
    double cathodeResistance, inverseCathodeResistance;
    double loadResistance, inverseLoadResistance;
    double cathodeCapacitance;
    double couplingCapacitance;
    double gridPlateCapacitance;
    double outputImpedance;
    double outputScale;
    double gGP = 0, gK = 0, gC = 0;                  // 2 fs C of the grid-plate, cathode and coupling capacitors
    double inverseJ23 = 0, outputCoupling = 0;       // 1 / (-gC - 1/RL) and gC times it
    Nodes last, beforeLast;
    double gridPlateHistory = 0, cathodeHistory = 0, couplingHistory = 0;
    Nodes savedNodes;
    int lastIterations = 0;
};

} // namespace CorvaneLib
