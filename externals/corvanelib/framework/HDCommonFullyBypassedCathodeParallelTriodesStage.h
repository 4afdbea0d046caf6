#pragma once

#include <framework/CorvaneTriodePlateCurrentModel.h>
#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>
#include <framework/TriodeModel.h>

namespace CorvaneLib
{

/** Two triodes sharing one bypassed cathode, solved per sample: triode 1 is driven through the grid
    resistance, triode 2 has its grid at ground (its grid current is not modelled). Each plate drives
    its own load through a coupling capacitor; the output is triode 1's. Newton with damped restarts
    (at most 161 steps per sample).

    Bounds: a solve that fails or runs out of budget on a violent input step never runs away. A
    non-finite result falls back to the previous sample's nodes, and every solved state is kept inside
    what the circuit can reach: cathode in [0, supply], each plate between the cathode and its supply,
    outputs in [-supply, +supply], the grid within a supply of the span between ground and the drive. The output is thus finite and at
    most supply x output scale in magnitude (325 V x 1.0385 for a 325 V stage). */
class HDCommonFullyBypassedCathodeParallelTriodesStage
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr double restartDamping = 0.73;

    struct Nodes
    {
        double vg1 = 0, vp1 = 300, vk = 2, vo1 = 0, vp2 = 300, vo2 = 0;
    };

    struct Components
    {
        double supplyVoltage1 = 300, supplyVoltage2 = 300;
        double gridResistance = 68e3;
        double plateResistance1 = 100e3, plateResistance2 = 100e3;
        double cathodeResistance = 820;
        double loadResistance1 = 1e6, loadResistance2 = 1e6;
        double cathodeCapacitance = 25e-6;
        double couplingCapacitance1 = 22e-9, couplingCapacitance2 = 22e-9;
    };

    HDCommonFullyBypassedCathodeParallelTriodesStage (TriodeModel& model, double sampleRate,
                                                      const Components& components);

    double process (double x);

    /** Both past node sets := the saved set, every history current := 0. */
    void resetMemory();
    void setCurrentStateAsDefault() { savedNodes = last; }

    /** Solves the DC operating point for a silent input (capacitors open: both outputs at 0 V, the
        grid at the drop of its own grid current across the grid resistor) by Newton iteration from the
        present nodes, and makes it the present, previous and reset node voltages with every history
        current 0, so that silence in gives silence out from the first sample. Returns false (and
        changes nothing) when the solve does not converge to finite voltages. */
    bool settleToOperatingPoint();

    /** The node voltages a reset returns to (the starting values until the owner replaces them). */
    void setResetNodes (const Nodes& nodes) { savedNodes = nodes; }
    const Nodes& getResetNodes() const { return savedNodes; }

    void setSampleRate (double fs)
    {
        sampleRate = fs;
        samplePeriod = 1.0 / fs;
        updateCompanionConductances();
    }

    /** The Jacobian of one Newton step over (vg1, vp1, vk, vo1, vp2, vo2), by its only non-zero
        entries (jRC = row R, column C), and the residuals F. */
    struct NewtonSystem
    {
        double j00, j01, j02;
        double j10, j11, j12, j13;
        double j20, j21, j22, j24;
        double j31, j33;
        double j42, j44, j45;
        double j54, j55;
        double F[6];
        /** 1 / j33 and 1 / j55: the output rows depend only on the rate, so a sample computes them once. */
        double inverse33, inverse55;
    };

    /** Solves J dx = F: the two output nodes and the second plate are eliminated first, leaving a
        3 x 3 system solved by cofactors (one division). Returns false when the reduced system is
        singular or not finite. */
    static bool solveNewtonStep (const NewtonSystem& system, double (&dx)[6]);

    double getOutputImpedance() const { return outputImpedance; }
    double getOutputScale() const { return outputScale; }
    const Nodes& getLastNodes() const { return last; }
    int getLastIterationCount() const { return lastIterations; }
    int getLastRestartCount() const { return lastRestarts; }

private:
    /** The Newton solve of one sample with the given laws: the in-house plate law and the quadratic grid
        law are evaluated inline from their parameters, any other laws through their interfaces. */
    template <typename GridLaw, typename PlateLaw>
    double solve (double x, const GridLaw& grid, const PlateLaw& plate);

    /** The capacitors' trapezoidal conductances and the output rows' reciprocals at this rate. */
    void updateCompanionConductances();

    TriodeModel& model;
    // The model's laws when they are the in-house plate law and the quadratic grid law (else null).
    const QuadraticToLinearTriodeGridCurrentModel* quadraticGridLaw = nullptr;
    const CorvaneTriodePlateCurrentModel* corvanePlateLaw = nullptr;
    double sampleRate, samplePeriod;
    Components c;
    double inverseGridResistance, inversePlateResistance1, inversePlateResistance2, inverseCathodeResistance,
        inverseLoadResistance1, inverseLoadResistance2;
    double gridPlateCapacitance;
    double outputImpedance, outputScale;
    double gGP = 0, gK = 0, gC1 = 0, gC2 = 0; // 2 fs C of the grid-plate, cathode and coupling capacitors
    double outputRow1 = 0, outputRow2 = 0;     // -(gC + 1/RL) of each output node, and their reciprocals
    double inverseOutputRow1 = 0, inverseOutputRow2 = 0;
    Nodes last, beforeLast, savedNodes;
    double gridPlateHistory1 = 0, gridPlateHistory2 = 0, cathodeHistory = 0, couplingHistory1 = 0, couplingHistory2 = 0;
    int lastIterations = 0, lastRestarts = 0;
};

} // namespace CorvaneLib
