/*
 * Checks the triode stages against circuit equations, linear small-signal formulas and their own
 * behaviour over time. Most stages sweep their circuit into curves when built and then look
 * samples up in them, while the HD stages solve the circuit anew for each sample. A stage carries
 * node voltages and, in the curve-based ones, a DC blocker memory from sample to sample;
 * resetMemory returns these to the idle state or to one saved with setCurrentStateAsDefault. The
 * tests therefore depend on call order: they settle or reset a stage before they compare its
 * output. The tube models come from one shared static set.
 */
#include "TestTubes.h"

#include <framework/CathodeFollowerBypassedCathodeInputStage.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/CathodyneStage.h>
#include <framework/FullyBypassedCathodeTriodeStage.h>
#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <framework/HalfBypassedCathodeTriodeStage.h>
#include <framework/UnbypassedCathodeTriodeStage.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace CorvaneLib;

namespace
{
constexpr double fs = 176400.0;
// Limit for the current left over in a node equation. Across a 100 k plate resistor 1e-9 A
// corresponds to 0.1 mV.
constexpr double kirchhoff = 1e-9; // A

TriodeModel& composite()
{
    return TestTubes::triodes().compositeModel;
}

// A phase splitter with equal 47 k resistors on the plate and cathode sides and equal 220 k loads.
// The 1e12 ohm junction load is practically open. With the nominal tube values its gain is about
// 0.94.
CathodyneStageComponents cathodyneValues()
{
    CathodyneStageComponents c;
    c.supplyVoltage = 300;
    c.gridResistance = 10e6;
    c.gridLeakResistance = 1e6;
    c.plateResistance = 47e3;
    c.biasResistance = 1.5e3;
    c.junctionLoadResistance = 47e3;
    c.cathodeOutputLoad = 220e3;
    c.junctionOutputLoad = 1e12;
    c.plateOutputLoad = 220e3;
    c.millerCapacitance = 5e-12;
    return c;
}

// Fields that are not set here keep the defaults of the structure, among them the load of the gain
// triode and the plate resistance of the follower.
CoupledStagesComponents coupledValues()
{
    CoupledStagesComponents c;
    c.gainTriode.supplyVoltage = 300;
    c.gainTriode.gridResistance = 68e3;
    c.gainTriode.plateResistance = 100e3;
    c.gainTriode.cathodeResistance = 1.5e3;
    c.gainTriode.millerCapacitance = 10e-12;
    c.follower.supplyVoltage = 300;
    c.follower.cathodeResistance = 100e3;
    c.follower.cathodeLoadResistance = 1e6;
    c.follower.millerCapacitance = 2e-12;
    return c;
}

void expectResidualsBelow (const double* r, int n, double limit, const char* what)
{
    // EXPECT lets the loop go on after a failure, so one run names each equation that is out of
    // balance. A NaN residual fails too, since it compares false with the limit.
    for (int i = 0; i < n; ++i)
        EXPECT_LT (std::abs (r[i]), limit) << what << " equation " << i;
}

// Plate resistance and amplification factor of the model at an operating point (independent of the
// nominal rp that the stage's estimates use).
void operatingPointParameters (const TriodeModel& m, double vg, double vk, double vp, double& mu, double& rp)
{
    // rp is the inverse of the plate slope, and mu is the grid slope times rp: slopes of 1.6e-5
    // and 1.505e-3 A/V give 62500 ohms and about 94. The point must conduct, because a zero plate
    // slope would make rp infinite.
    double ip, dg, dk, dp;
    m.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dg, dk, dp);
    rp = 1.0 / dp;
    mu = dg * rp;
}
} // namespace

TEST (TriodeStages, OperatingPointsSatisfyKirchhoff)
{
    const auto c = TestTubes::preampStage();
    FullyBypassedCathodeTriodeStage fully (composite(), c, 22e-6, fs);
    UnbypassedCathodeTriodeStage unbypassed (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    // The casts give both addresses one type, which the braced list needs, and put the checks
    // through the base class interface.
    for (const BaseTriodeStage* stage :
         {static_cast<const BaseTriodeStage*> (&fully), static_cast<const BaseTriodeStage*> (&unbypassed)})
    {
        const auto& idle = stage->getIdleStatus();
        double r[3];
        stage->dcResiduals (0.0, idle, r);
        expectResidualsBelow (r, 3, kirchhoff, "triode idle");
        // Rules out the trivial solution: a tube in cutoff would also balance the equations, but
        // with no current.
        EXPECT_GT (idle.ip, 1e-4);
        EXPECT_GT (idle.vp, 0);
        EXPECT_LT (idle.vp, c.supplyVoltage);
        // Cutoff: no plate current, the plate sits at the supply (DC) or on the AC divider.
        EXPECT_NEAR (stage->getDCCutoffStatus().vp, c.supplyVoltage, 1e-6);
        // For a signal the load pulls on the plate as well, so cutoff lifts it by only part of the
        // way to the supply. From an idle plate of 200 V the rise would be 100 x 1 M / 1.1 M =
        // 90.9 V, to 290.9 V and not 300 V.
        EXPECT_NEAR (stage->getACCutoffStatus().vp - idle.vp,
                     (c.supplyVoltage - idle.vp) * c.loadResistance / (c.loadResistance + c.plateResistance), 1e-6);
        // The AC load line runs through cutoff and idle point.
        EXPECT_NEAR (stage->getACLoadLineSlope() * ((idle.vp - idle.vk) - stage->getACCutoffVpk()), idle.ip, 1e-15);
    }

    CathodyneStage cathodyne (composite(), cathodyneValues(), CathodyneStage::Cathode, fs);
    double r4[4];
    cathodyne.dcResiduals (0.0, cathodyne.getIdleStatus(), r4);
    expectResidualsBelow (r4, 4, kirchhoff, "cathodyne idle");
    EXPECT_GT (cathodyne.getIdleStatus().ip, 1e-4);

    CathodeFollowerUnbypassedCathodeInputStage follower (composite(), coupledValues(), fs);
    follower.dcResiduals (0.0, follower.getIdleStatus(), r4);
    expectResidualsBelow (r4, 4, kirchhoff, "coupled idle");
    // The follower's grid is wired directly to the first plate, so both are one node and must be
    // equal exactly.
    EXPECT_EQ (follower.getIdleStatus().vg2, follower.getIdleStatus().vp1);
    EXPECT_EQ (follower.getIdleStatus().vp2, 300.0);
}

TEST (TriodeStages, SmallSignalEstimatesFollowTheirFormulas)
{
    const auto c = TestTubes::preampStage();
    // Nominal tube values on which the stages base their estimates. They differ from the slopes at
    // the idle point, which operatingPointParameters finds.
    const double mu = 94.08, rp = 62500, cgk = 2.3e-12, cgp = 2.4e-12;
    const double Rp = c.plateResistance, Rk = c.cathodeResistance, RL = c.loadResistance, Cm = c.millerCapacitance;

    struct Expectation
    {
        const char* name;
        double gain, impedance, scale;
        double actualGain, actualImpedance, actualScale, actualCin;
    };
    FullyBypassedCathodeTriodeStage fully (composite(), c, 22e-6, fs);
    HalfBypassedCathodeTriodeStage half (composite(), c, 22e-6, 1e3, 500, fs);
    UnbypassedCathodeTriodeStage unbypassed (composite(), c, UnbypassedCathodeTriodeStage::Cathode, fs);
    // The part of the half-bypassed cathode resistance without a capacitor, the last 500 of the
    // constructor's 1e3 and 500. The capacitor shorts the other part for signals, so it is missing
    // from the formulas.
    const double Ru = 500;
    // The three impedances are about 38.5 k, 52.4 k and 67.2 k: a cathode resistor left without a
    // capacitor appears multiplied by mu + 1 in series with rp.
    const double zFully = rp * Rp / (rp + Rp);
    const double zHalf = Rp * ((mu + 1) * Ru + rp) / ((mu + 1) * Ru + rp + Rp);
    const double zUnbypassed = Rp * ((mu + 1) * Rk + rp) / ((mu + 1) * Rk + rp + Rp);
    // The gains come to about 57.9, 44.8 and 30.8. The scale (z + RL) / RL cancels the divider of
    // output impedance and load, so a scaled output is the unloaded plate voltage; for the first
    // case it is 1.0385.
    const Expectation cases[] = {
        {"fully", mu * Rp / (Rp + rp), zFully, (zFully + RL) / RL, fully.getGain(), fully.getOutputImpedance(),
         fully.getOutputScale(), fully.getInputCapacitance()},
        {"half", mu * Rp / ((mu + 1) * Ru + Rp + rp), zHalf, (zHalf + RL) / RL, half.getGain(),
         half.getOutputImpedance(), half.getOutputScale(), half.getInputCapacitance()},
        {"unbypassed", mu * Rp / ((mu + 1) * Rk + Rp + rp), zUnbypassed, (zUnbypassed + RL) / RL, unbypassed.getGain(),
         unbypassed.getOutputImpedance(), unbypassed.getOutputScale(), unbypassed.getInputCapacitance()},
    };
    for (const auto& e : cases)
    {
        EXPECT_NEAR (e.actualGain, e.gain, 1e-12 * e.gain) << e.name;
        EXPECT_NEAR (e.actualImpedance, e.impedance, 1e-9 * e.impedance) << e.name;
        EXPECT_NEAR (e.actualScale, e.scale, 1e-15) << e.name;
        // Miller effect: the plate moves against the grid, so the grid-plate capacitance counts
        // gain + 1 times. For the fully bypassed case this is 2.3 pF + 58.9 x 22.4 pF, about 1.32
        // nF.
        EXPECT_NEAR (e.actualCin, cgk + (e.gain + 1) * (cgp + Cm), 1e-24) << e.name;
    }
    // The unbypassed stage always outputs its plate, whatever node was asked for.
    const double d = (rp + Rp) / (mu + 1);
    // d is 162500 / 95.08 = 1709 ohms, and in parallel with the 1.5 k resistor it gives about 799
    // ohms.
    EXPECT_NEAR (unbypassed.getCathodeOutputImpedance(), Rk * d / (d + Rk), 1e-9);

    // Cathodyne: gain and the three node impedances.
    const auto k = cathodyneValues();
    CathodyneStage cathodyne (composite(), k, CathodyneStage::Plate, fs);
    const double Rb = k.biasResistance, Rl = k.junctionLoadResistance, Rpk = k.plateResistance;
    // Both resistors below the cathode carry the full tube current, so their sum enters multiplied
    // by mu + 1 and holds the gain below 1.
    const double A = mu * Rpk / ((mu + 1) * (Rb + Rl) + Rpk + rp);
    const double E = (mu + 1) * (Rl + Rb) + rp;
    const double dk = (rp + Rpk) / (mu + 1);
    EXPECT_NEAR (cathodyne.getGain(), A, 1e-12);
    EXPECT_NEAR (cathodyne.getPlateOutputImpedance(), Rpk * E / (E + Rpk), 1e-9);
    EXPECT_NEAR (cathodyne.getCathodeOutputImpedance(), dk * (Rl + Rb) / (dk + Rl + Rb), 1e-9);
    // The junction lies between the two cathode resistors: it sees Rl in parallel with dk + Rb,
    // that is 47 k against 2652 ohms, about 2510 ohms.
    EXPECT_NEAR (cathodyne.getJunctionOutputImpedance(), Rl * (dk + Rb) / (Rb + Rl + dk), 1e-9);
    // The stage was built for the plate, yet the general getter, and with it the output scale,
    // refers to the cathode node.
    EXPECT_EQ (cathodyne.getOutputImpedance(), cathodyne.getCathodeOutputImpedance());
    EXPECT_NEAR (cathodyne.getOutputScale(),
                 (cathodyne.getCathodeOutputImpedance() + k.cathodeOutputLoad) / k.cathodeOutputLoad, 1e-15);
    EXPECT_NEAR (cathodyne.getInputCapacitance(), cgk + (A + 1) * (cgp + k.millerCapacitance), 1e-24);

    // Coupled stages: both triodes.
    const auto cc = coupledValues();
    CathodeFollowerUnbypassedCathodeInputStage cfu (composite(), cc, fs);
    CathodeFollowerBypassedCathodeInputStage cfb (composite(), cc, fs, 0.68e-6);
    const double Rk1 = cc.gainTriode.cathodeResistance, Rk2 = cc.follower.cathodeResistance;
    // A follower's gain stays just below 1: 9408000 / 9570500 = 0.983.
    const double A2 = mu * Rk2 / ((mu + 1) * Rk2 + rp);
    const double A1u = mu * Rp / ((mu + 1) * Rk1 + Rp + rp), A1b = mu * Rp / (Rp + rp);
    const double m = (mu + 1) * Rk1 + rp;
    const double dF = (rp + Rp) / (mu + 1);
    const double zF = dF * Rk2 / (dF + Rk2);
    EXPECT_NEAR (cfu.getGain (0), A1u, 1e-12);
    EXPECT_NEAR (cfb.getGain (0), A1b, 1e-12);
    EXPECT_NEAR (cfu.getGain (1), A2, 1e-15);
    EXPECT_NEAR (cfu.getInputCapacitance (0), cgk + (A1u + 1) * (cgp + 10e-12), 1e-24);
    // The follower's cathode moves along with its grid, so only 1 - 0.983 of cgk counts, while the
    // grid-plate part counts once because that plate stands still. The sum is about 4.44 pF.
    EXPECT_NEAR (cfu.getInputCapacitance (1), cgp + 2e-12 + cgk * (1 - A2), 1e-24);
    EXPECT_NEAR (cfu.getOutputImpedance (0), m * Rp / (m + Rp), 1e-9);
    EXPECT_NEAR (cfb.getOutputImpedance (0), rp * Rp / (rp + Rp), 1e-9);
    EXPECT_NEAR (cfu.getOutputImpedance(), zF, 1e-9);
    EXPECT_NEAR (cfu.getOutputScale(), (zF + 1e6) / 1e6, 1e-15);
}

TEST (TriodeStages, UnbypassedCurveSlopeMatchesTheLinearisedCircuit)
{
    // Independent oracle: at the idle point the incremental gain of the plate curve equals the linear
    // circuit gain with the model's own mu and rp there and the AC load Rp || RL.
    auto c = TestTubes::preampStage();
    // A small grid resistor keeps any grid current from shifting the grid noticeably, so the
    // linear formula without a grid term applies.
    c.gridResistance = 1e3;
    UnbypassedCathodeTriodeStage stage (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    const auto& idle = stage.getIdleStatus();
    double mu, rp;
    operatingPointParameters (composite(), idle.vg, idle.vk, idle.vp, mu, rp);
    const double Rac = c.plateResistance * c.loadResistance / (c.plateResistance + c.loadResistance);
    // The minus sign belongs to the plate, which falls when the input rises.
    const double expected = -mu * Rac / ((mu + 1) * c.cathodeResistance + Rac + rp);
    const double h = 0.05;
    // A central difference over +/- 0.05 V: the even part of the curvature cancels, and the step
    // is still large against the error of the tabulated points.
    const double slope = (stage.getOutputCurve().evaluate (h) - stage.getOutputCurve().evaluate (-h)) / (2 * h);
    EXPECT_NEAR (slope, expected, 0.01 * std::abs (expected));
}

TEST (TriodeStages, SilenceHoldsTheIdlePointAndLoudInputStaysFiniteAndResets)
{
    const auto c = TestTubes::preampStage();
    FullyBypassedCathodeTriodeStage fully (composite(), c, 22e-6, fs);
    HalfBypassedCathodeTriodeStage half (composite(), c, 22e-6, 1e3, 500, fs);
    UnbypassedCathodeTriodeStage unbypassed (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    CathodyneStage cathodyne (composite(), cathodyneValues(), CathodyneStage::Cathode, fs);
    CathodeFollowerUnbypassedCathodeInputStage cfu (composite(), coupledValues(), fs);
    CathodeFollowerBypassedCathodeInputStage cfb (composite(), coupledValues(), fs, 0.68e-6);

    // Wraps stages of different classes behind plain calls, so one loop can treat them alike. The
    // lambdas capture the stages by reference and keep working on the same objects.
    struct Stage
    {
        const char* name;
        std::function<double (double)> process;
        std::function<void()> reset;
        double supply;
    };
    const Stage stages[] = {
        {"fully", [&] (double x) { return fully.process (x); }, [&] { fully.resetMemory(); }, 300},
        {"half", [&] (double x) { return half.process (x); }, [&] { half.resetMemory(); }, 300},
        {"unbypassed", [&] (double x) { return unbypassed.process (x); }, [&] { unbypassed.resetMemory(); }, 300},
        {"cathodyne", [&] (double x) { return cathodyne.process (x); }, [&] { cathodyne.resetMemory(); }, 300},
        {"follower", [&] (double x) { return cfu.process (x); }, [&] { cfu.resetMemory(); }, 300},
        {"bypassed follower", [&] (double x) { return cfb.process (x); }, [&] { cfb.resetMemory(); }, 300},
    };
    for (const auto& s : stages)
    {
        double largest = 0;
        // A quarter of a second of silence at 176400 Hz, measured from the first sample after
        // construction.
        for (int n = 0; n < 44100; ++n)
            largest = std::max (largest, std::abs (s.process (0.0)));
        EXPECT_LT (largest, 0.05) << s.name; // solver tolerance and interpolation error only

        std::vector<double> first;
        // The baseline is recorded after a reset and not after construction, so it is compared
        // below with output from the same starting procedure.
        s.reset();
        for (int n = 0; n < 64; ++n)
            first.push_back (s.process (0.0));

        // About three sine cycles per level, 1000 V at the peak. The level changes sign without a
        // reset, so the second run begins from the state of the first.
        for (double level : {1000.0, -1000.0})
        {
            for (int n = 0; n < 2000; ++n)
            {
                const double y = s.process (level * std::sin (n * 0.01));
                ASSERT_TRUE (std::isfinite (y)) << s.name << " " << level;
                // Finite is not enough: a diverging solve could give huge finite values, so the
                // output is also bounded at ten times the supply, 3000 V.
                ASSERT_LT (std::abs (y), 10 * s.supply) << s.name << " " << level;
            }
        }
        s.reset();
        for (int n = 0; n < 64; ++n)
            EXPECT_EQ (s.process (0.0), first[static_cast<size_t> (n)]) << s.name; // reset restores exactly
    }
    fully.resetMemory();
    EXPECT_EQ (fully.getStatus().vk, fully.getIdleStatus().vk);
    // The blocker must remember the idle plate voltage as its last input. If it started from zero,
    // the first silent sample would look like a step of the whole plate voltage.
    EXPECT_EQ (fully.getDCBlocker().getLastInput(), fully.getIdleStatus().vp);
}

TEST (TriodeStages, EveryCurvePointSolvesTheACCircuit)
{
    // The curve points are AC operating points: re-solving at each abscissa from the neighbour leaves the
    // Kirchhoff residuals of the AC equations below 1e-9 A and gives back the recorded ordinate.
    const auto c = TestTubes::preampStage();
    UnbypassedCathodeTriodeStage stage (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    const auto& curve = stage.getOutputCurve();
    TriodeStageStatus s = stage.getIdleStatus();
    int checked = 0;
    // Every seventh point keeps the test short while still covering the whole curve. The check at
    // the end asks for at least 101 points, so the curve must hold at least 701.
    for (int i = 0; i < curve.size(); i += 7)
    {
        const double x = curve.getAbscissae()[i];
        s = stage.getIdleStatus();
        // polarizeAC starts from the status it is given and leaves the solution there, so
        // half-volt steps keep each solve close to its start. For x = -2.2 the walk visits 0, -0.5
        // ... -2.0, and the call after the loop solves at -2.2 itself.
        for (double v = 0; std::abs (v) < std::abs (x); v += (x > 0 ? 0.5 : -0.5))
            stage.polarizeAC (v, s); // walk out from the idle point
        stage.polarizeAC (x, s);
        double r[3];
        stage.acResiduals (x, s, r);
        expectResidualsBelow (r, 3, kirchhoff, "AC point");
        EXPECT_NEAR (s.vp, curve.getOrdinates()[i], 1e-5) << x;
        ++checked;
    }
    EXPECT_GT (checked, 100);
}

TEST (TriodeStages, FarBelowCutoffTheCurvesContinueOnTheirLeftLines)
{
    const auto c = TestTubes::preampStage();
    UnbypassedCathodeTriodeStage unbypassed (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    const auto& curve = unbypassed.getOutputCurve();
    // The sweep ended where the plate stopped moving: the cutoff plate voltage, held flat.
    EXPECT_NEAR (curve.evaluate (-1000), curve.getOrdinates()[0], 1e-6);
    EXPECT_NEAR (curve.evaluate (-1000), unbypassed.getACCutoffStatus().vp, 1e-3);

    CathodeFollowerUnbypassedCathodeInputStage follower (composite(), coupledValues(), fs);
    EXPECT_TRUE (std::isfinite (follower.getOutputCurve().evaluate (-1000)));
    EXPECT_NEAR (follower.getOutputCurve().evaluate (-1000), follower.getOutputCurve().getOrdinates()[0], 1e-3);
}

TEST (TriodeStages, HugeCathodeCapacitanceHoldsTheCathode)
{
    const auto c = TestTubes::preampStage();
    // With 1000 farads, milliamperes flowing for the 0.11 s of this test move the cathode by well
    // under a microvolt, so any visible drift comes from the integration and not from the circuit.
    FullyBypassedCathodeTriodeStage stage (composite(), c, 1e3, fs);
    for (int n = 0; n < 20000; ++n)
        stage.process (2.0 * std::sin (n * 0.02));
    EXPECT_NEAR (stage.getStatus().vk, stage.getIdleStatus().vk, 1e-3);
}

TEST (TriodeStages, SampleRateChangeOnlyMovesTheBlocker)
{
    FullyBypassedCathodeTriodeStage stage (composite(), TestTubes::preampStage(), 22e-6, 44100);
    // The constant is 1 / (2 pi x 10), the time constant of a 10 Hz corner. With R = rate x
    // constant the coefficient is R / (1 + R): 701.87 / 702.87 = 0.99858 at 44100 Hz.
    EXPECT_NEAR (stage.getDCBlocker().getCoefficient(),
                 (44100 * 0.015915494309189534) / (1 + 44100 * 0.015915494309189534), 1e-15);
    const int points = stage.getPlateCurrentCurve().size();
    stage.setSampleRate (352800);
    const double R = 352800 * 0.015915494309189534;
    // At eight times the rate R is 5614.99 and the coefficient 0.99982, closer to 1 so that the
    // corner stays at 10 Hz.
    EXPECT_NEAR (stage.getDCBlocker().getCoefficient(), R / (1 + R), 1e-15);
    EXPECT_EQ (stage.getPlateCurrentCurve().size(), points);
}

TEST (TriodeStages, BypassedStagesIdleOnTheirCurveSoSilenceStaysSilentFromTheFirstSample)
{
    const auto c = TestTubes::preampStage();
    FullyBypassedCathodeTriodeStage fully (composite(), c, 22e-6, fs);
    HalfBypassedCathodeTriodeStage half (composite(), c, 22e-6, 1e3, 500, fs);
    // The first round tests a newly built stage, the second the same stage after loud input and a
    // reset; both must be silent from sample one.
    for (int round = 0; round < 2; ++round)
    {
        double largest = 0;
        for (int n = 0; n < 20000; ++n)
            largest = std::max ({largest, std::abs (fully.process (0.0)), std::abs (half.process (0.0))});
        EXPECT_LT (largest, 1e-9) << round;
        for (int n = 0; n < 1000; ++n)
        {
            fully.process (3.0 * std::sin (n * 0.01));
            half.process (3.0 * std::sin (n * 0.01));
        }
        fully.resetMemory();
        half.resetMemory();
    }
    // The settled point still solves the circuit to the curve's accuracy.
    EXPECT_NEAR (fully.getIdleStatus().vk, c.cathodeResistance * fully.getIdleStatus().ip, 1e-9);
}

TEST (TriodeStages, CoupledAndCathodyneStagesTakeANewRateWithoutRebuildingTheirCurves)
{
    CathodeFollowerUnbypassedCathodeInputStage coupled (composite(), coupledValues(), 44100);
    CathodyneStage cathodyne (composite(), cathodyneValues(), CathodyneStage::Cathode, 44100);
    // Curve sizes are noted before the change of rate. The curves describe the circuit without
    // time, so they can stay as they are; only the blocker's coefficient depends on the rate.
    const int coupledPoints = coupled.getOutputCurve().size();
    const int cathodynePoints = cathodyne.getOutputCurve().size();
    coupled.setSampleRate (352800);
    cathodyne.setSampleRate (352800);
    const double R = 352800 * 0.015915494309189534;
    EXPECT_NEAR (coupled.getDCBlocker().getCoefficient(), R / (1 + R), 1e-15);
    EXPECT_NEAR (cathodyne.getDCBlocker().getCoefficient(), R / (1 + R), 1e-15);
    EXPECT_EQ (coupled.getSampleRate(), 352800.0);
    EXPECT_EQ (cathodyne.getSampleRate(), 352800.0);
    EXPECT_EQ (coupled.getOutputCurve().size(), coupledPoints);
    EXPECT_EQ (cathodyne.getOutputCurve().size(), cathodynePoints);
}

TEST (CoupledStages, BypassedPairTakesItsCathodeCapacitorApartFromTheRecords)
{
    // The models write different things into the records' tenth values (0 where nothing is meant, a
    // capacitor where one is); the stage must sound the same for all of them and never divide by the 0.
    CathodeFollowerBypassedCathodeInputStage reference (composite(), coupledValues(), 44100, 0.68e-6);
    const double tenthValues[][2] = {{0.0, 0.0}, {6.8e-7, 1e-5}, {1e-5, 0.0}};
    for (const auto& tenth : tenthValues)
    {
        auto c = coupledValues();
        c.gainTriode.cathodeBypassCapacitance = tenth[0];
        c.follower.cathodeBypassCapacitance = tenth[1];
        CathodeFollowerBypassedCathodeInputStage stage (composite(), c, 44100, 0.68e-6);
        EXPECT_EQ (stage.getCathodeCapacitance(), 0.68e-6);
        // The new stage starts from its constructed state, so the reference has to be brought back
        // to the same point before each round. This also requires a reset to equal a fresh start
        // to the bit.
        reference.resetMemory();
        for (int n = 0; n < 2000; ++n)
        {
            const double x = std::sin (n * 0.01);
            const double y = stage.process (x);
            ASSERT_TRUE (std::isfinite (y)) << tenth[0] << " sample " << n;
            // Exact equality: even a tiny influence of the record's values on the circuit would
            // change some last bit within 2000 samples.
            ASSERT_EQ (y, reference.process (x)) << tenth[0] << " sample " << n;
        }
    }

    CathodeFollowerBypassedCathodeInputStage stage (composite(), coupledValues(), 44100, 0.68e-6);
    const int points = stage.getFollowerCathodeCurve().size();
    // The cathode capacitor is integrated over time, so the new rate must reach it, but the
    // tabulated curve must keep its points.
    stage.setSampleRate (352800);
    EXPECT_EQ (stage.getFollowerCathodeCurve().size(), points);
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE (std::isfinite (stage.process (std::sin (n * 0.01))));
}

TEST (CoupledStages, SavedBlockerStateSurvivesReset)
{
    CathodeFollowerUnbypassedCathodeInputStage stage (composite(), coupledValues(), fs);
    for (int n = 0; n < 1000; ++n)
        stage.process (std::sin (n * 0.05));
    // Makes the present state the target of later resets in place of the idle point.
    stage.setCurrentStateAsDefault();
    const double input = stage.getDCBlocker().getLastInput(), output = stage.getDCBlocker().getLastOutput();
    // A constant 3 V drives the blocker well away from the saved values, so the reset has
    // something to undo.
    for (int n = 0; n < 1000; ++n)
        stage.process (3.0);
    stage.resetMemory();
    EXPECT_EQ (stage.getDCBlocker().getLastInput(), input);
    EXPECT_EQ (stage.getDCBlocker().getLastOutput(), output);
}

TEST (HDStages, SilenceSettlesOnTheDCOperatingPoint)
{
    auto& t = TestTubes::triodes();
    // In order: supply, grid, plate, cathode and load resistances, then the cathode and the
    // coupling capacitor, as the equations below use them.
    HDFullyBypassedCathodeTriodeStage stage (t.hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6, 22e-9);
    double y = 1;
    // Three seconds are many times the circuit's slowest time constant: 1.5 k x 22 uF is 33 ms at
    // most, and 22 nF with about 1 M is 23 ms.
    for (int n = 0; n < static_cast<int> (fs) * 3; ++n)
        y = stage.process (0.0);
    EXPECT_NEAR (y, 0.0, 1e-6);
    const auto& v = stage.getLastNodes();
    // DC equations with the capacitors open.
    const double ig = t.quadraticToLinearTriodeGridCurrentModel.calculateGridCurrent (v.vg, v.vk, v.vp);
    const double ip = t.corvaneTriodePlateCurrentModel.calculatePlateCurrent (v.vg, v.vk, v.vp);
    // The tube models are called directly, apart from the stage's solver. Current through the grid
    // resistor must equal grid current, current through the plate resistor must equal plate
    // current, and the cathode resistor carries the sum of both.
    EXPECT_LT (std::abs ((0 - v.vg) / 68e3 - ig), kirchhoff);
    EXPECT_LT (std::abs ((300 - v.vp) / 100e3 - ip), kirchhoff);
    EXPECT_LT (std::abs (v.vk / 1.5e3 - ip - ig), kirchhoff);
    EXPECT_NEAR (stage.getOutputImpedance(), 62500 * 100e3 / (62500 + 100e3), 1e-9);

    // Reset returns to the saved nodes; after keeping the settled state a reset gives silence at once.
    stage.setCurrentStateAsDefault();
    // Loud input moves the capacitors away from the kept state, so silence right after the reset
    // shows that their charge was restored as well.
    for (int n = 0; n < 500; ++n)
        stage.process (5 * std::sin (n * 0.03));
    stage.resetMemory();
    EXPECT_NEAR (stage.process (0.0), 0.0, 1e-6);
}

TEST (HDStages, SmallSignalGainMatchesTheLinearisedCircuit)
{
    // Mid-band (cathode bypassed, coupling capacitor a short): A = -mu (Rp || RL) / (rp + Rp || RL),
    // with mu and rp of the model at the settled operating point.
    auto& t = TestTubes::triodes();
    HDFullyBypassedCathodeTriodeStage stage (t.hdModelNoCi, fs, 300, 1e3, 100e3, 1.5e3, 1e6, 1e-2, 1e-3);
    // Both stages see the same silence first, so their capacitor charges agree when the
    // measurement starts. With 1e-3 F into 1 M the output side needs about 1000 s to settle, far
    // longer than the four seconds given.
    HDFullyBypassedCathodeTriodeStage quiet (t.hdModelNoCi, fs, 300, 1e3, 100e3, 1.5e3, 1e6, 1e-2, 1e-3);
    for (int n = 0; n < static_cast<int> (fs) * 4; ++n)
    {
        stage.process (0.0);
        quiet.process (0.0);
    }
    const auto v = stage.getLastNodes();
    double mu, rp;
    operatingPointParameters (t.hdModelNoCi, v.vg, v.vk, v.vp, mu, rp);
    const double Rac = 100e3 * 1e6 / (100e3 + 1e6);
    const double expected = -mu * Rac / (rp + Rac);
    // The difference to a twin fed silence removes the slow settling of the big capacitors; 100 whole
    // cycles of about 1 kHz in the measured half.
    const int N = 2 * 17600;
    // The second half of N holds 17600 samples and 100 cycles, so a cycle is 176 samples, or 1002
    // Hz. Whole cycles make the sum free of offset. One millivolt keeps the tube in its linear
    // range.
    const double amplitude = 1e-3, w = 2 * M_PI * 100 / (N / 2);
    double correlation = 0;
    for (int n = 0; n < N; ++n)
    {
        // The stage's output is scaled up to its unloaded value; dividing by the scale gives the
        // voltage across the load, which the expected gain with Rp || RL describes.
        const double y = (stage.process (amplitude * std::sin (w * n)) - quiet.process (0.0)) / stage.getOutputScale();
        // The first half is left out, so the switch-on transient of the sine does not enter the
        // sum.
        if (n >= N / 2)
            correlation += y * std::sin (w * n);
    }
    // A sine of amplitude Y multiplied by the reference sums to Y x 17600 / 2. For a gain of -50,
    // Y is -0.05 and the sum -440, and this line turns it back into -50 with its sign.
    const double gain = correlation / (N / 2) * 2 / amplitude;
    EXPECT_NEAR (gain, expected, 0.01 * std::abs (expected));
}

TEST (HDStages, ParallelTriodesSurviveStepsThatDefeatPlainNewton)
{
    auto& t = TestTubes::triodes();
    HDCommonFullyBypassedCathodeParallelTriodesStage stage (t.hdModel, fs, {});
    // One second of silence lets the nodes settle, so the first 1000 V step starts from near the
    // operating point.
    for (int n = 0; n < static_cast<int> (fs); ++n)
        stage.process (0.0);
    int restarts = 0, most = 0;
    for (double step : {1000.0, -1000.0, 300.0, 0.0})
    {
        for (int n = 0; n < 200; ++n)
        {
            const double y = stage.process (step);
            ASSERT_TRUE (std::isfinite (y)) << step;
            ASSERT_LT (std::abs (y), 3000.0);
            // Restarts are added up over all steps, while the iteration count keeps the worst
            // single sample, since that sample sets the peak processing cost.
            restarts += stage.getLastRestartCount();
            most = std::max (most, stage.getLastIterationCount());
        }
    }
    EXPECT_LE (most, 161);
    EXPECT_GT (restarts, 0); // the damped restart path ran
    HDFullyBypassedCathodeTriodeStage single (t.hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6, 22e-9);
    for (double step : {1000.0, -1000.0, 0.0})
        for (int n = 0; n < 200; ++n)
            ASSERT_TRUE (std::isfinite (single.process (step)));
}

TEST (TriodeStages, ProcessingAllocatesNothing)
{
    auto& t = TestTubes::triodes();
    const auto c = TestTubes::preampStage();
    FullyBypassedCathodeTriodeStage fully (composite(), c, 22e-6, fs);
    UnbypassedCathodeTriodeStage unbypassed (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
    CathodyneStage cathodyne (composite(), cathodyneValues(), CathodyneStage::Cathode, fs);
    CathodeFollowerBypassedCathodeInputStage cfb (composite(), coupledValues(), fs, 0.68e-6);
    HDFullyBypassedCathodeTriodeStage hd (t.hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6, 22e-9);
    HDCommonFullyBypassedCathodeParallelTriodesStage parallel (t.hdModel, fs, {});
    double sum = 0;
    // Counting starts after the stages are built, so the memory for their curves is not included.
    // The resets below are inside the counted range and may not allocate either.
    Corvane::Testing::AllocationCounter counter;
    for (int n = 0; n < 4096; ++n)
    {
        const double x = std::sin (n * 0.01);
        sum += fully.process (x) + unbypassed.process (x) + cathodyne.process (x) + cfb.process (x) + hd.process (x) +
               parallel.process (x);
    }
    fully.resetMemory();
    hd.resetMemory();
    // The counter is read before the last check, and sum keeps the results of all six stages in
    // use.
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

// A block through a curve-based stage gives, to the bit, the samples of the same input one by one (the
// block keeps node voltages and blocker memory in locals and must hand them back), in place and not, over
// blocks of several lengths and a drive that reaches grid current.
TEST (TriodeStages, BlocksGiveTheSameSamplesAsOneByOne)
{
    const auto c = TestTubes::preampStage();
    auto expectSame = [] (auto& blockWise, auto& sampleWise, const char* what) {
        // The list includes a single sample and an empty block, which must leave the state
        // untouched. Eighteen rounds run through it three times; as the list has six entries, 1,
        // 64 and 0 are the in-place sizes and 7, 333 and 5 the others.
        const int sizes[] = {1, 7, 64, 333, 0, 5};
        int n0 = 0;
        std::vector<double> in, a, b;
        for (int round = 0; round < 18; ++round)
        {
            const int n = sizes[round % 6];
            in.resize (size_t (n));
            // n0 counts the samples already used, so the sines continue across block borders and a
            // state lost between blocks becomes visible.
            for (int i = 0; i < n; ++i)
                in[size_t (i)] = 8.0 * std::sin (0.003 * (n0 + i)) + 0.5 * std::sin (0.11 * (n0 + i));
            n0 += n;
            b.resize (size_t (n));
            if (round % 2 == 0)
            {
                a = in;
                blockWise.process (a.data(), a.data(), n); // in place
            }
            else
            {
                // Zeroed before the call, so leftovers from the round before cannot pass for
                // output.
                a.assign (size_t (n), 0.0);
                blockWise.process (in.data(), a.data(), n);
            }
            for (int i = 0; i < n; ++i)
                b[size_t (i)] = sampleWise.process (in[size_t (i)]);
            ASSERT_EQ (a, b) << what << " round " << round;
        }
    };
    {
        FullyBypassedCathodeTriodeStage a (composite(), c, 22e-6, fs), b (composite(), c, 22e-6, fs);
        expectSame (a, b, "fully bypassed");
        // Equal outputs do not prove that the last node voltage was stored, so it is compared
        // directly, along with the blocker's memory.
        EXPECT_EQ (a.getStatus().vk, b.getStatus().vk);
        EXPECT_EQ (a.getDCBlocker().getLastOutput(), b.getDCBlocker().getLastOutput());
    }
    {
        HalfBypassedCathodeTriodeStage a (composite(), c, 22e-6, 1e3, 500, fs), b (composite(), c, 22e-6, 1e3, 500, fs);
        expectSame (a, b, "half bypassed");
        EXPECT_EQ (a.getStatus().vk, b.getStatus().vk);
    }
    {
        CathodyneStage a (composite(), cathodyneValues(), CathodyneStage::Cathode, fs);
        CathodyneStage b (composite(), cathodyneValues(), CathodyneStage::Cathode, fs);
        expectSame (a, b, "cathodyne");
    }
    {
        CathodeFollowerUnbypassedCathodeInputStage a (composite(), coupledValues(), fs);
        CathodeFollowerUnbypassedCathodeInputStage b (composite(), coupledValues(), fs);
        expectSame (a, b, "cathode follower");
    }
    {
        CathodeFollowerBypassedCathodeInputStage a (composite(), coupledValues(), fs, 0.68e-6);
        CathodeFollowerBypassedCathodeInputStage b (composite(), coupledValues(), fs, 0.68e-6);
        expectSame (a, b, "bypassed cathode follower");
        EXPECT_EQ (a.getStatus().vk1, b.getStatus().vk1);
    }
    {
        UnbypassedCathodeTriodeStage a (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
        UnbypassedCathodeTriodeStage b (composite(), c, UnbypassedCathodeTriodeStage::Plate, fs);
        expectSame (a, b, "unbypassed");
    }
    {
        auto& t = TestTubes::triodes();
        HDFullyBypassedCathodeTriodeStage a (t.hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6, 22e-9);
        HDFullyBypassedCathodeTriodeStage b (t.hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6, 22e-9);
        expectSame (a, b, "per-sample solved");
        EXPECT_EQ (a.getLastNodes().vk, b.getLastNodes().vk);

        // The block notes every solve's iterations, as the one-by-one caller would.
        NewtonStatistics blockWise, sampleWise;
        // Both stages leave expectSame with equal state, and the counts depend on that: a solve
        // starting elsewhere could need a different number of iterations. The 20 V drive makes the
        // solver work harder than the earlier input.
        std::vector<double> x (50);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 20.0 * std::sin (0.2 * double (i));
        std::vector<double> y = x;
        // The statistics argument is optional; expectSame calls the same block method without it.
        a.process (y.data(), y.data(), int (y.size()), &blockWise);
        for (double v : x)
        {
            b.process (v);
            sampleWise.add (b.getLastIterationCount(), HDFullyBypassedCathodeTriodeStage::newtonSteps);
        }
        // One entry per sample of the 50-sample block; total and maximum are compared separately,
        // since equal totals could hide a different worst sample.
        EXPECT_EQ (blockWise.samples, 50);
        EXPECT_EQ (blockWise.iterations, sampleWise.iterations);
        EXPECT_EQ (blockWise.maxIterations, sampleWise.maxIterations);
    }
}
