#pragma once

#include <framework/BaseTriodeStage.h>
#include <framework/RegressionModel.h>
#include <framework/TriodeModelODESolver.h>
#include <framework/ZoelzerTriodeGridCurrentModel.h>

#include <memory>

namespace CorvaneLib
{

/** A triode stage whose cathode is held by a capacitor: the plate current is precomputed as a curve over
    the grid-cathode voltage on the AC load line; per sample the grid node is solved in closed form and
    the cathode capacitor integrated explicitly. */
class BaseBypassedCathodeTriodeStage : public BaseTriodeStage, public TriodeModelODESolver
{
public:
    static constexpr int loadLineSteps = 1000;
    /** Upper bound on the points of one sweep direction: far beyond what any circuit produces
        (a 300 V supply gives at most about 6000), it only stops a sweep that would never end. */
    static constexpr int maxSweepPoints = 200000;

    BaseBypassedCathodeTriodeStage (TriodeModel& model, const TriodeStageComponents& components, double sampleRate);

    /** Solves the circuit with the grid-cathode voltage imposed (cathode resistor only, plate load
        connected). On failure s is restored and false returned. */
    bool calculateVpOnACLoadLine (double vgk, TriodeStageStatus& s) const;

    /** Sweeps the AC load line in 0.1 V steps of grid-cathode voltage and builds the plate-current curve. */
    void initialize();

    const RegressionModel& getPlateCurrentCurve() const { return *plateCurrentCurve; }

    /** Whether the stage runs the smooth grid law that makeRunner() needs. */
    bool hasRunner() const { return zoelzerGridLaw != nullptr; }

    /** A stage's per-sample step with its node voltages and blocker memory in locals, for loops that run
        several stages sample by sample; finish() hands them back. Only while hasRunner(). */
    template <typename Stage>
    class Runner
    {
    public:
        explicit Runner (Stage& owner)
            : stage (owner), grid (*owner.zoelzerGridLaw), s (owner.status), b (owner.blocker)
        {
        }

        double operator() (double vin) { return stage.step (grid, s, b, vin); }

        void finish()
        {
            stage.status = s;
            stage.blocker = b;
        }

    private:
        Stage& stage;
        const ZoelzerTriodeGridCurrentModel& grid;
        TriodeStageStatus s;
        DCBlocker b;
    };

protected:
    /** Runs a per-sample step with the model's grid law: through its concrete type when it is the smooth
        law every curve-based stage uses (so the compiler inlines it), through the interface otherwise. */
    template <typename Step>
    void withGridLaw (Step&& step) const
    {
        if (zoelzerGridLaw != nullptr)
            step (*zoelzerGridLaw);
        else
            step (model.gridCurrentModel);
    }

    /** One sample of a stage's step(grid, status, blocker, vin) on the stage's own state. */
    template <typename Stage>
    static double runSample (Stage& stage, double vin)
    {
        double y = 0;
        stage.withGridLaw ([&] (const auto& grid) { y = stage.step (grid, stage.status, stage.blocker, vin); });
        return y;
    }

    /** A block of a stage's step with the node voltages and the blocker's memory in locals, handed back at
        the end (the same samples as one by one; in and out may be the same array). */
    template <typename Stage>
    static void runBlock (Stage& stage, const double* in, double* out, int count)
    {
        stage.withGridLaw ([&] (const auto& grid) {
            TriodeStageStatus s = stage.status;
            DCBlocker b = stage.blocker;
            for (int i = 0; i < count; ++i)
                out[i] = stage.step (grid, s, b, in[i]);
            stage.status = s;
            stage.blocker = b;
        });
    }

    std::unique_ptr<RegressionModel> plateCurrentCurve;
    const ZoelzerTriodeGridCurrentModel* zoelzerGridLaw = nullptr;

    /** Moves the idle point onto the curve: solves the cathode voltage that the per-sample update holds
        still at zero drive (Vk = Rk · Ip(-Vk), grid at 0 V, no grid current) and makes it, with the
        plate voltage of the AC load line, the idle and present status and the DC blocker's memory, so
        silence gives exactly silence from the first sample. Called once the curves exist. */
    void settleIdleOnCurve();
};

} // namespace CorvaneLib
