/*
 * Checks a push-pull pentode power stage, from the tube constants up to whole blocks of output.
 * Helpers describe a circuit with equal sides, sweep each side's tube through its DC operating
 * points and load the resulting grid-to-plate voltage tables into the coupled stages. Processing
 * then looks up both plate voltages, subtracts pull from push and passes the difference through a
 * DC blocker, so tables come first, then the idle state, then samples. The tests compare this path
 * with direct formulas and check silence at idle, refused tables, heap use and block processing.
 */
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/PentodeTube.h>
#include <framework/PushPullPentodeStage.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace CorvaneLib;

namespace
{
constexpr double fs = 176400.0;

// Both sides get the same components, so a difference between push and pull comes from the tubes
// and the drive, not from the circuit.
PushPullPentodeCoupledStagesComponents powerAmp()
{
    PentodeStageComponents side;
    side.plateSupplyVoltage = 450;
    side.screenSupplyVoltage = 440;
    side.gridResistance = 1.5e3;
    side.screenResistance = 1e3;
    side.plateResistance = 1.5e3;
    side.cathodeResistance = 1;
    side.loadResistance = 4e3;
    side.cathodeLoadResistance = 1e12;
    side.millerCapacitance = 10e-12;
    return {side, side};
}

// Offline curve table: plate voltage over grid voltage from DC operating points, -100..+20 V in 0.5 V
// steps, each solve starting from the previous one (what the build-time generators do).
struct Table
{
    std::vector<double> x, y;
};

// maxResidual is really a pointer to one double and is only ever raised here. The caller sets it
// to zero once and can then collect the worst residual over several sweeps.
Table sweep (PentodeTube& tube, double maxResidual[1])
{
    PushPullPentodeStage stage (tube.getModel(), powerAmp().push, fs);
    Table t;
    // 241 points give 240 steps of 0.5, from -100 to -100 + 120 = +20.
    for (int i = 0; i <= 240; ++i)
        t.x.push_back (-100.0 + 0.5 * i);
    std::vector<PentodeStageStatus> points (t.x.size());
    stage.sweepDC (t.x.data(), static_cast<int> (t.x.size()), points.data());
    for (size_t i = 0; i < points.size(); ++i)
    {
        double r[4];
        // Puts the solved point back into the DC equations; what remains in the four equations
        // measures the solver's error independently of its own stopping test.
        stage.dcResiduals (t.x[i], points[i], r);
        for (double v : r)
            maxResidual[0] = std::max (maxResidual[0], std::abs (v));
        EXPECT_EQ (points[i].vin, t.x[i]);
        t.y.push_back (points[i].vp);
    }
    return t;
}

// Each side is swept with its own tube, because push and pull tubes differ in scale and one table
// could not serve both. This has to run for a type before setType accepts it.
void loadCurves (ParametricPushPullPentodeCoupledStages& power, PentodeType type, double maxResidual[1])
{
    const auto push = sweep (power.getPushTube (type), maxResidual);
    const auto pull = sweep (power.getPullTube (type), maxResidual);
    power.initPlateVoltageInterpolators (type, push.x.data(), push.y.data(), static_cast<int> (push.x.size()),
                                         pull.x.data(), pull.y.data(), static_cast<int> (pull.x.size()));
}
} // namespace

TEST (PentodeTube, KorenTableScaledForPushAndPull)
{
    struct Case
    {
        PentodeType type;
        double mu, ex, kg1, kg2, kp, kvb, rp, cgk;
    };
    // Each row holds the unscaled constants, and the factor k multiplies all of them, exponents
    // included: for EL34 mu = 11 becomes 11.275 at 1.025 and 10.725 at 0.975. vct is zero and
    // stays zero.
    const Case cases[] = {
        {EL34, 11, 1.35, 650, 4200, 60, 24, 4700, 2.3e-12},
        {SixL6GC, 8.7, 1.35, 1460, 4500, 48, 12, 4700, 2.3e-12},
        {KT88, 8.8, 1.35, 730, 4200, 32, 16, 4700, 2.3e-12},
        {PentodeType3, 12.49, 1.487, 1058.5, 4500, 56.64, 19.4, 4700, 16.5e-12},
        {PentodeType4, 21.29, 1.24, 401.7, 4500, 111.04, 17.9, 4700, 10e-12},
        {PentodeType5, 12.67, 1.198, 915, 4500, 38.07, 30.2, 1000, 14e-12},
        {PentodeType6, 8.45, 1.247, 642.5, 4500, 48.92, 20.9, 16000, 15e-12},
    };
    for (const auto& c : cases)
    {
        for (double k : {1.025, 0.975})
        {
            PentodeTube tube (c.type, k);
            const auto& p = tube.getPlateModel().getKorenParameters();
            EXPECT_EQ (p.mu, c.mu * k);
            EXPECT_EQ (p.ex, c.ex * k);
            EXPECT_EQ (p.kg1, c.kg1 * k);
            EXPECT_EQ (p.kg2, c.kg2 * k);
            EXPECT_EQ (p.kp, c.kp * k);
            EXPECT_EQ (p.kvb, c.kvb * k);
            EXPECT_EQ (p.vct, 0.0);
            EXPECT_EQ (tube.getModel().rp, c.rp * k);
            EXPECT_EQ (tube.getModel().cgk, c.cgk * k);
            // For this law getParameters hands back the scaled mu as a plain number, which the
            // small-signal checks further down rely on.
            EXPECT_EQ (tube.getModel().plateCurrentModel.getParameters(), c.mu * k);
            // The grid law is the same for every type, scaled too.
            EXPECT_NEAR (tube.getModel().gridCurrentModel.calculateGridCurrent (1, 0, 400, 400),
                         3.263e-4 * k * std::pow (std::log (1 + std::exp (11.99 * k)) / (11.99 * k), 1.156 * k), 1e-15);
        }
    }
}

TEST (PentodeStage, OperatingPointsAndSmallSignalValues)
{
    const auto c = powerAmp().push;
    for (int type = 0; type < numPentodeTypes; ++type)
    {
        PentodeTube tube (static_cast<PentodeType> (type), PentodeTube::pushScale);
        PushPullPentodeStage stage (tube.getModel(), c, fs);
        const auto& idle = stage.getIdleStatus();
        double r[4];
        stage.dcResiduals (-45, idle, r);
        for (double v : r)
            EXPECT_LT (std::abs (v), 1e-9) << type;
        // The stage comes out of its constructor already settled at a grid voltage of -45.
        EXPECT_EQ (idle.vin, -45.0);
        // In cutoff no current flows through the plate resistor, so the plate sits at the 450 V
        // supply.
        EXPECT_NEAR (stage.getDCCutoffStatus().vp, 450, 1e-9) << type;

        const double mu = tube.getModel().plateCurrentModel.getParameters();
        const double rp = tube.getModel().rp;
        const double Rp = c.plateResistance, Rk = c.cathodeResistance;
        // Small-signal gain of a triode-like source mu with an unbypassed cathode resistor, which
        // counts mu + 1 times. With the unscaled EL34 values this is 11 * 1500 / (12 + 1500 +
        // 4700) = 2.66.
        const double gain = mu * Rp / ((mu + 1) * Rk + Rp + rp);
        // Rp in parallel with the tube's own resistance as raised by the cathode resistor: 1500
        // and 4712 ohms give about 1138 ohms with the same values.
        const double z = Rp * ((mu + 1) * Rk + rp) / ((mu + 1) * Rk + rp + Rp);
        EXPECT_NEAR (stage.getGain(), gain, 1e-12);
        // The Miller effect: the grid-to-plate capacitance, including the external part, counts
        // gain + 1 times, while the grid-to-cathode part counts once.
        EXPECT_NEAR (stage.getInputCapacitance(),
                     (gain + 1) * (tube.getModel().cgp + c.millerCapacitance) + tube.getModel().cgk, 1e-24);
        EXPECT_NEAR (stage.getOutputImpedance(), z, 1e-9);
        // Undoes the divider formed by the output impedance and the load: (1138 + 4000) / 4000 is
        // about 1.28.
        EXPECT_NEAR (stage.getOutputScale(), (z + c.loadResistance) / c.loadResistance, 1e-15);
        // Resistance seen looking into the cathode, which then lies in parallel with Rk.
        const double d = (rp + Rp) / (mu + 1);
        EXPECT_NEAR (stage.getCathodeOutputImpedance(), Rk * d / (d + Rk), 1e-12);
        // The blocker starts with the idle plate voltage as its last input, so a stage at rest
        // sees no step on the first sample.
        EXPECT_EQ (stage.getDCBlocker().getLastInput(), idle.vp);
        // The load line in plate voltage runs through the cutoff and the idle point.
        EXPECT_NEAR (stage.getACLoadLineSlope() * (idle.vp - stage.getACCutoffVp()), idle.ip, 1e-15);
    }
}

TEST (PowerStage, OfflineSweepGivesFallingPlateCurvesWithTinyResiduals)
{
    PentodeTube tube (EL34, PentodeTube::pushScale);
    double maxResidual[1] = {0};
    const auto t = sweep (tube, maxResidual);
    EXPECT_LT (maxResidual[0], 1e-9);
    // Plate voltage may stay level or fall as the grid rises. The small allowance covers rounding
    // in the flat part near cutoff, where neighbouring points are almost equal.
    for (size_t i = 1; i < t.y.size(); ++i)
        EXPECT_LE (t.y[i], t.y[i - 1] + 1e-9) << t.x[i];
    EXPECT_NEAR (t.y.front(), 450, 1.0); // cut off at -100 V
    EXPECT_LT (t.y.back(), 300);         // conducting hard at +20 V
}

TEST (PowerStage, IdleIsExactlyZeroAndTheDriveFollowsBiasOffsetsAndInverter)
{
    ParametricPushPullPentodeCoupledStages power (powerAmp(), EL34, fs);
    double maxResidual[1] = {0};
    for (PentodeType type : {EL34, SixL6GC, KT88})
        loadCurves (power, type, maxResidual);
    EXPECT_LT (maxResidual[0], 1e-9);

    // Idle as the models set it: -45/-45 for types 0 and 1, -57/-57 for type 2 (bias -45, offset -12).
    power.getStages (EL34).setIdleState (-45, -45);
    power.getStages (SixL6GC).setIdleState (-45, -45);
    power.getStages (KT88).setIdleState (-57, -57);
    for (PentodeType type : {EL34, SixL6GC, KT88})
    {
        // setType succeeds only for a type whose tables are loaded, so the loop that loads all
        // three has to come first.
        ASSERT_TRUE (power.setType (type));
        // The comparison is exact on purpose: the idle state must be the very difference that
        // processing computes, or the blocker would pass a small decaying remainder.
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ (power.process (0.0), 0.0) << type;
    }
    EXPECT_EQ (ParametricPushPullPentodeCoupledStages::getTypeOffset (KT88), -12.0);
    EXPECT_EQ (ParametricPushPullPentodeCoupledStages::getTypeOffset (PentodeType3), 8.0);

    // Drive: push grid = bias + x + pushOffset + offset, pull grid = -1.06 x + bias + pullOffset + offset.
    power.setType (KT88);
    power.setBias (-40);
    power.setPushOffset (1.5);
    power.setPullOffset (-0.5);
    power.setCommonOffset (2);
    // This has to follow the bias and offset calls, since it takes the idle point from the
    // settings in force. Here push rests at -40 + 1.5 - 10 = -48.5 and pull at -40 - 0.5 - 10 =
    // -50.5.
    power.setIdleStateFromSettings (KT88);
    EXPECT_EQ (power.process (0.0), 0.0); // the same arithmetic as processing: exactly 0
    const auto& pair = power.getStages (KT88);
    const double x = 3.0, offset = -12 + 2;
    const double d0 = pair.getPushStage().plateVoltageAt (-40 + 1.5 + offset) -
                      pair.getPullStage().plateVoltageAt (-40 - 0.5 + offset);
    // With x = 3 the push grid moves to -45.5 and the pull grid to -50.5 - 3.18 = -53.68.
    const double d = pair.getPushStage().plateVoltageAt (-40 + x + 1.5 + offset) -
                     pair.getPullStage().plateVoltageAt (-1.06 * x - 40 - 0.5 + offset);
    const double c = pair.getDCBlocker().getCoefficient();
    // The zero sample before left the blocker with last input d0 and last output 0, so its first
    // response is just the coefficient times the step d - d0. Another process call in between
    // would break this formula.
    EXPECT_NEAR (power.process (x), c * (d - d0), 1e-9);
    EXPECT_EQ (power.getPhaseInverterGain(), -1.06);
}

TEST (PowerStage, PushAndPullDifferSoASymmetricDriveLeavesAnEvenResidue)
{
    ParametricPushPullPentodeCoupledStages power (powerAmp(), EL34, fs);
    double maxResidual[1] = {0};
    loadCurves (power, EL34, maxResidual);
    const auto& pair = power.getStages (EL34);
    // Works on the static curves alone, without the DC blocker, so the result depends on x and not
    // on earlier samples.
    auto transfer = [&] (double x)
    { return pair.getPushStage().plateVoltageAt (-45 + x) - pair.getPullStage().plateVoltageAt (-45 - 1.06 * x); };
    const double d0 = transfer (0);
    const double odd = transfer (10) - transfer (-10);
    // Adding the responses to +10 and -10 cancels the odd part, and taking off 2 * d0 removes the
    // resting value; what is left is the even part. It would vanish for matched sides with an
    // inverter gain of -1, and the bound keeps it under a fifth of the odd part.
    const double even = transfer (10) + transfer (-10) - 2 * d0;
    EXPECT_NE (even, 0.0);
    EXPECT_LT (std::abs (even), 0.2 * std::abs (odd));
}

TEST (PowerStage, TypesWithoutCurvesAreSilentAndBadTablesAreRefused)
{
    ParametricPushPullPentodeCoupledStages power (powerAmp(), PentodeType5, fs);
    EXPECT_EQ (power.process (1.0), 0.0); // no curves loaded: silence, no crash
    // The refusals differ: a known type without tables returns false but still becomes the current
    // type, while a value outside the enumeration returns false and changes nothing. That is why
    // getType reports PentodeType3 below.
    EXPECT_FALSE (power.setType (PentodeType3));
    EXPECT_FALSE (power.setType (static_cast<PentodeType> (42)));
    EXPECT_EQ (power.getType(), PentodeType3);
    EXPECT_EQ (power.process (1.0), 0.0);

    // A single point spans no interval to interpolate over, so both the stage and the pair throw,
    // and the type still counts as having no curves.
    const double x[] = {-1.0}, y[] = {400.0};
    EXPECT_THROW (power.getStages (EL34).getPushStage().initPlateVoltageInterpolator (x, y, 1), std::invalid_argument);
    EXPECT_THROW (power.initPlateVoltageInterpolators (EL34, x, y, 1, x, y, 1), std::invalid_argument);
    EXPECT_FALSE (power.hasCurves (EL34));
    EXPECT_THROW (PentodeTube (static_cast<PentodeType> (9), 1.0), std::out_of_range);

    // The grid current curve is loaded separately from the plate voltage tables and is tracked by
    // its own flag.
    const double gx[] = {-2, -1, 0}, gy[] = {0, 1e-6, 1e-3};
    power.getStages (EL34).getPushStage().initGridCurrentInterpolator (gx, gy, 3);
    EXPECT_TRUE (power.getStages (EL34).getPushStage().hasGridCurrentCurve());
}

TEST (PowerStage, ProcessingAndTypeSwitchesAllocateNothing)
{
    ParametricPushPullPentodeCoupledStages power (powerAmp(), EL34, fs);
    double maxResidual[1] = {0};
    loadCurves (power, EL34, maxResidual);
    loadCurves (power, KT88, maxResidual);
    power.setIdleStateFromSettings (EL34);
    double sum = 0;
    // Starts after the tables are loaded and the idle state is set, because building tables
    // allocates.
    Corvane::Testing::AllocationCounter counter;
    for (int n = 0; n < 8192; ++n)
    {
        // Switches every 1000 samples: n = 0, 2000, 4000 and so on select EL34, the odd thousands
        // KT88.
        if (n % 1000 == 0)
            power.setType (n % 2000 ? KT88 : EL34);
        // Around a bias of -45 a swing of 60 reaches -105 on the push grid, below the first table
        // point at -100, so the loop also leaves the tabulated range.
        const double y = power.process (60 * std::sin (n * 0.01));
        ASSERT_TRUE (std::isfinite (y));
        sum += y;
    }
    power.resetMemory();
    EXPECT_EQ (counter.heapOperations(), 0u);
    // Drives both grids far beyond either end of the tables, where the lookup must still give
    // finite values.
    for (double big : {1000.0, -1000.0})
        EXPECT_TRUE (std::isfinite (power.process (big)));
    EXPECT_TRUE (std::isfinite (sum));
}

// A block through the power stage gives the samples of the one-by-one run to the bit (the pull side's grid
// goes through the caller's scratch), across a type switch; a type without curves gives a silent block.
TEST (PowerStage, BlocksGiveTheSameSamplesAsOneByOne)
{
    ParametricPushPullPentodeCoupledStages blockWise (powerAmp(), EL34, fs), sampleWise (powerAmp(), EL34, fs);
    double maxResidual[1] = {0};
    for (auto* power : {&blockWise, &sampleWise})
        for (PentodeType type : {EL34, KT88})
            loadCurves (*power, type, maxResidual);
    // scratch is as long as the block, so that it can hold one pull grid value for each sample.
    std::vector<double> a (97), b (97), scratch (97);
    for (int round = 0; round < 6; ++round)
    {
        const PentodeType type = round < 3 ? EL34 : KT88;
        blockWise.setType (type);
        sampleWise.setType (type);
        // The index runs on from round to round, so the sine has no jump at a block border. The
        // type changes between rounds 2 and 3, with the blocker's memory carried across.
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = 60.0 * std::sin (0.02 * double (i + 97 * size_t (round)));
        // Input and output are the same buffer, so the pull grid must be derived from the input
        // before the output overwrites it.
        blockWise.process (a.data(), a.data(), scratch.data(), int (a.size()));
        for (auto& x : b)
            x = sampleWise.process (x);
        ASSERT_EQ (a, b) << "round " << round;
    }
    ParametricPushPullPentodeCoupledStages silent (powerAmp(), PentodeType5, fs);
    // The output starts at 1.0, so the check fails if the silent case merely returns without
    // writing zeros.
    std::vector<double> in (16, 3.0), out (16, 1.0);
    silent.process (in.data(), out.data(), scratch.data(), 16);
    EXPECT_EQ (out, std::vector<double> (16, 0.0));
}
