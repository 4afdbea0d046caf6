// Worked numbers that the amplifier models document for this library's stages: the pentode curve rows
// they generate with the DC solve, the derived values of the triode set, and the source impedances and
// output scales of two of their stages.
#include "TestTubes.h"

#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/PentodeTube.h>
#include <framework/PushPullPentodeStage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace CorvaneLib;

// Each row gets its own tube and stage, is swept from far below cutoff up to the row's grid
// voltage, and has the plate voltage of the last point compared with the table. Both ends of the
// sweep are checked, so a solve that starts well but drifts on the way still fails.
TEST (ReferenceValues, PentodeCurveRowsFromTheDCSweep)
{
    struct PowerStage
    {
        const char* model;
        double plateSupply, screenSupply, gridResistance, screenResistance;
    };
    struct Row
    {
        // Index into stages[], so 1 selects the SuperReverb supplies and resistors.
        int stage;
        PentodeType type;
        double scale; // the tables labelled push come from the 0.975 tube, pull from the 1.025 tube
        // digits is the place value of the last digit given for plateVoltage, and the check allows
        // half of it: 386.773 with 1e-3 must match within 0.0005, while 381.6 with 1e-1 has 0.05
        // of room.
        double grid, plateVoltage, digits;
    };
    const PowerStage stages[] = {
        {"Bassman", 432, 430, 100, 470},
        {"SuperReverb", 465, 460, 1500, 470},
        {"Uberschall", 525, 510, 4700, 1500},
    };
    const Row rows[] = {
        {0, EL34, 0.975, -45, 386.773, 1e-3},    {0, EL34, 1.025, -45, 401.921, 1e-3},
        {0, SixL6GC, 0.975, -45, 339.742, 1e-3}, {0, SixL6GC, 1.025, -45, 355.170, 1e-3},
        {0, KT88, 0.975, -45, 185.057, 1e-3},    {0, KT88, 1.025, -45, 208.037, 1e-3},
        {0, EL34, 0.975, 0, 12.795, 1e-3},       {0, EL34, 1.025, 0, 11.749, 1e-3},
        {0, SixL6GC, 0.975, 0, 12.811, 1e-3},    {0, SixL6GC, 1.025, 0, 11.066, 1e-3},
        {0, KT88, 0.975, 0, 7.206, 1e-3},        {0, KT88, 1.025, 0, 6.575, 1e-3},
        {1, EL34, 0.975, -45, 390.161, 1e-3},    {1, EL34, 1.025, -45, 411.504, 1e-3},
        {1, SixL6GC, 0.975, -45, 336.726, 1e-3}, {1, SixL6GC, 1.025, -45, 352.937, 1e-3},
        {1, KT88, 0.975, -45, 148.729, 1e-3},    {1, KT88, 1.025, -45, 168.728, 1e-3},
        {1, EL34, 0.975, 0, 12.64, 1e-2},        {1, EL34, 1.025, 0, 11.56, 1e-2},
        {1, SixL6GC, 0.975, 0, 12.60, 1e-2},     {1, SixL6GC, 1.025, 0, 10.84, 1e-2},
        {1, KT88, 0.975, 0, 7.13, 1e-2},         {1, KT88, 1.025, 0, 6.48, 1e-2},
        {2, EL34, 0.975, -45, 381.6, 1e-1},      {2, SixL6GC, 0.975, -45, 337.2, 1e-1},
        {2, KT88, 0.975, -45, 105.1, 1e-1},      {2, KT88, 0.975, -57, 267.0, 1e-1},
        {2, EL34, 0.975, 0, 13.9, 1e-1},
    };
    for (const auto& row : rows)
    {
        const auto& p = stages[row.stage];
        PentodeStageComponents c;
        c.plateSupplyVoltage = p.plateSupply;
        c.screenSupplyVoltage = p.screenSupply;
        c.gridResistance = p.gridResistance;
        c.screenResistance = p.screenResistance;
        c.plateResistance = 2200;
        c.cathodeResistance = 1;
        // Loads of 1e50 ohms draw practically no current, so at cutoff the plate rests on its
        // supply and not on a divider with the 2200 ohm plate resistor.
        c.loadResistance = 1e50;
        c.cathodeLoadResistance = 1e50;
        c.millerCapacitance = 0;
        PentodeTube tube (row.type, row.scale);
        PushPullPentodeStage stage (tube.getModel(), c, 44100);

        // Sweep upward from deep cutoff in 0.1 V steps, as the tables are made.
        std::vector<double> grid;
        // Adding 0.1 thousands of times builds up rounding error, and without the 1e-9 slack the
        // final step could land just above row.grid and be dropped. A row at -45 V gets 3551
        // points, one at 0 V gets 4001.
        for (double x = -400; x <= row.grid + 1e-9; x += 0.1)
            grid.push_back (x);
        // Replaces the accumulated value by the exact one, so the compared point is solved at the
        // table's grid voltage.
        grid.back() = row.grid;
        std::vector<PentodeStageStatus> points (grid.size());
        stage.sweepDC (grid.data(), static_cast<int> (grid.size()), points.data());
        EXPECT_NEAR (points.front().vp, p.plateSupply, 1e-6) << p.model; // deep cutoff: the supply
        // Rounded as the reference rows are: within half a unit of the last digit.
        EXPECT_NEAR (points.back().vp, row.plateVoltage, 0.5 * row.digits)
            << p.model << " type " << row.type << " x" << row.scale << " at " << row.grid << " V";
    }
}

TEST (ReferenceValues, TriodeSetDerivedValues)
{
    const auto& set = TestTubes::triodes();
    // static_cast makes no run-time check, so this holds only while the set's grid current model
    // is the quadratic-to-linear one.
    const auto* q = static_cast<const QuadraticToLinearTriodeGridCurrentModel::Parameters*> (
        set.quadraticToLinearTriodeGridCurrentModel.getParameters());
    EXPECT_DOUBLE_EQ (q->slopeAtThreshold, 2.152147111422227e-3);
    // The current is 2.5 times the slope above: 2.152147e-3 x 2.5 = 5.380368e-3.
    EXPECT_DOUBLE_EQ (q->currentAtThreshold, 5.380367778555568e-3);
    const auto& k = set.korenPlateCurrentModel.getKorenParameters();
    // Exact comparison works because the same single division gives the same double; a reciprocal
    // reached through other roundings could miss by a last bit.
    EXPECT_EQ (k.invMu, 1.0 / 94.08);
    EXPECT_EQ (k.invKg1, 1.0 / 1770);
    EXPECT_EQ (k.invKp, 1.0 / 630);
    EXPECT_EQ (set.compositeModel.plateCurrentModel.getMu(), 94.08);
    EXPECT_EQ (set.hdModel.plateCurrentModel.getMu(), 89.5544);
    EXPECT_EQ (set.hdModelNoCi.components.cgp, 1e-15);
}

TEST (ReferenceValues, StageSourceImpedancesAndOutputScales)
{
    auto& set = TestTubes::triodes();

    // A driver: unbypassed gain triode into a cathode follower with a 60 k load.
    CoupledStagesComponents c;
    c.gainTriode = {325, 308461.54, 100000, 820, 10000000, 1e12, 0, 0, 0, 0};
    c.follower = {325, 100000, 0, 100000, 1e12, 60000, 0, 0, 0, 1e-5};
    CathodeFollowerUnbypassedCathodeInputStage driver (set.compositeModel, c, 176400);
    // The follower's cathode shows (62500 + 100000) / (94.08 + 1) = 1709.09 ohms, in parallel with
    // its 100 k cathode resistor, which gives 1680.37.
    EXPECT_NEAR (driver.getOutputImpedance(), 1680.368, 5e-4);
    // 1 + 1680.368 / 60000 = 1.0280061, the factor that undoes the divider formed with the 60 k
    // load.
    EXPECT_NEAR (driver.getOutputScale(), 1.0280061, 5e-8);
    double r[4];
    driver.dcResiduals (0.0, driver.getIdleStatus(), r);
    for (double v : r)
        EXPECT_LT (std::abs (v), 1e-9);

    // A first stage of two triodes on one cathode.
    HDCommonFullyBypassedCathodeParallelTriodesStage::Components p;
    p.plateResistance1 = p.plateResistance2 = 100000;
    p.loadResistance1 = p.loadResistance2 = 1000000;
    p.couplingCapacitance1 = p.couplingCapacitance2 = 1e-6;
    p.cathodeResistance = 820;
    p.cathodeCapacitance = 2.5e-4;
    HDCommonFullyBypassedCathodeParallelTriodesStage first (set.hdModel, 176400, p);
    // This is the value for one triode, 62500 x 100000 / 162500 = 38461.538; the second identical
    // plate does not halve it. The scale below is 1 + 38461.538 / 1000000.
    EXPECT_NEAR (first.getOutputImpedance(), 38461.538, 5e-4);
    EXPECT_NEAR (first.getOutputScale(), 1.0384615, 5e-8);
    // No sample has been processed yet, so these are the nodes the solver starts from. They are
    // round preset values and not a solved operating point, hence the exact comparisons.
    const auto& start = first.getLastNodes();
    EXPECT_EQ (start.vg1, 0.0);
    EXPECT_EQ (start.vp1, 300.0);
    EXPECT_EQ (start.vk, 2.0);
    EXPECT_EQ (start.vo1, 0.0);
    EXPECT_EQ (start.vp2, 300.0);
    EXPECT_EQ (start.vo2, 0.0);
}

#include <framework/CathodyneStage.h>
#include <framework/UnbypassedCathodeTriodeStage.h>

TEST (ReferenceValues, AmplifierStageRecordsBuildHoldIdleAndStayFinite)
{
    auto& set = TestTubes::triodes();
    const CathodyneStageComponents splitters[] = {
        {383, 10e3, 1e6, 22e3, 470, 22e3, 100e3, 1e12, 1e12, 0, 0, 0, 0},
        {267, 100e3, 1e6, 100, 1000, 47000, 100000, 1e7, 1e7, 0, 1e-6, 0, 0},
    };
    for (const auto& c : splitters)
    {
        CathodyneStage stage (set.compositeModel, c, CathodyneStage::Cathode, 176400);
        double r[4];
        stage.dcResiduals (0.0, stage.getIdleStatus(), r);
        for (double v : r)
            EXPECT_LT (std::abs (v), 1e-9) << c.supplyVoltage;
        EXPECT_GT (stage.getOutputCurve().size(), 100);
        double largest = 0;
        // The peak includes the very first sample, so an idle point that does not lie on the
        // output curve would show up as a start-up jump.
        for (int n = 0; n < 20000; ++n)
            largest = std::max (largest, std::abs (stage.process (0.0)));
        EXPECT_LT (largest, 1e-3) << c.supplyVoltage;
        // Single samples far outside normal drive, with a 2000 V jump between them; the second
        // starts from the state the first left behind.
        for (double x : {1000.0, -1000.0})
            EXPECT_TRUE (std::isfinite (stage.process (x)));
    }

    const TriodeStageComponents gainStages[] = {
        {334, 235000, 100000, 10000, 940000, 1e12, 0, 2.2e-8, 0},
        {367, 300000, 47000, 1500, 500000, 1e12, 0, 1e-6, 0},
    };
    for (const auto& c : gainStages)
    {
        UnbypassedCathodeTriodeStage stage (set.compositeModel, c, UnbypassedCathodeTriodeStage::Plate, 176400);
        // Three circuit equations here, against four for the cathodyne above.
        double r[3];
        stage.dcResiduals (0.0, stage.getIdleStatus(), r);
        for (double v : r)
            EXPECT_LT (std::abs (v), 1e-9) << c.supplyVoltage;
        double largest = 0;
        for (int n = 0; n < 20000; ++n)
            largest = std::max (largest, std::abs (stage.process (0.0)));
        EXPECT_LT (largest, 1e-3) << c.supplyVoltage;
        for (double x : {1000.0, -1000.0})
            EXPECT_TRUE (std::isfinite (stage.process (x)));
    }
}
