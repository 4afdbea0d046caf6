#include <framework/DiodeClippingOpAmpStage.h>
#include <framework/ShockleyAntiparallelDiodesCurrentModel.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace CorvaneLib;

namespace
{
const ShockleyAntiparallelDiodesCurrentModel diodes (2.52e-9, 1 / (1.752 * 0.02585), 1e-9);

DiodeClippingOpAmpStage makeStage()
{
    DiodeClippingOpAmpStage stage (diodes);
    stage.setFeedbackConductance (1.0 / 500e3);
    stage.setInputConductance (1.0 / 4.7e3);
    stage.setFeedbackCapacitance (51e-12);
    stage.setSampleRate (176400);
    return stage;
}

// Independent oracle: bisection on the same node equation (history 0, previous voltages 0).
double bisect (bool symmetric, double va, double vb)
{
    const double Gf = 1.0 / 500e3, Gin = 1.0 / 4.7e3, g = 2 * 51e-12 * 176400;
    auto F = [&] (double vo)
    {
        double i, a, b;
        if (symmetric)
            diodes.calculateSymmetricCurrentAndDerivatives (vb, vo, i, a, b);
        else
            diodes.calculateAsymmetricCurrentAndDerivatives (vb, vo, i, a, b);
        return Gf * (vo - vb) + g * (vo - vb) + i - Gin * (vb - va);
    };
    double lo = vb - 10, hi = vb + 10;
    for (int k = 0; k < 200; ++k)
    {
        const double mid = 0.5 * (lo + hi);
        (F (mid) > 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}
} // namespace

TEST (DiodeClippingOpAmpStage, QuietNodeIsSolvedInOneStep)
{
    auto stage = makeStage();
    double vo = 0.25;
    EXPECT_EQ (stage.solveSymmetric (0.25, 0.25, vo), 1);
    EXPECT_EQ (vo, 0.25);
    vo = 0.25;
    EXPECT_EQ (stage.solveAsymmetric (0.25, 0.25, vo), 1);
    EXPECT_EQ (vo, 0.25);
}

TEST (DiodeClippingOpAmpStage, SolutionsMatchBisectionAndClipAsTheirDiodesDo)
{
    auto stage = makeStage();
    // Solves start from the previous sample's output, as in the running model: approach each drive level
    // over a few hundred samples (the node equation itself does not change here, the history stays 0).
    auto settle = [&] (bool symmetric, double drive)
    {
        double vo = 0;
        for (int n = 1; n <= 200; ++n)
        {
            if (symmetric)
                stage.solveSymmetric (0.0, drive * n / 200, vo);
            else
                stage.solveAsymmetric (0.0, drive * n / 200, vo);
        }
        return vo;
    };
    for (double drive : {-1.0, -0.2, -0.01, 0.01, 0.2, 1.0})
    {
        const double sym = settle (true, drive);
        const double asym = settle (false, drive);
        EXPECT_NEAR (sym, bisect (true, 0.0, drive), 1e-6) << drive;
        EXPECT_NEAR (asym, bisect (false, 0.0, drive), 1e-6) << drive;

        const double symMirror = settle (true, -drive);
        const double asymMirror = settle (false, -drive);
        EXPECT_NEAR ((sym - drive), -(symMirror + drive), 1e-6) << drive; // odd in vo - vb
        if (std::abs (drive) >= 0.2)
        {
            EXPECT_GT (std::abs (std::abs (asym - drive) - std::abs (asymMirror + drive)), 0.05) << drive;
        }
    }
    // The selected solver is reached through the stage.
    EXPECT_TRUE (stage.isSymmetric());
    stage.setSymmetric (false);
    double vo = 0;
    for (int n = 1; n <= 100; ++n)
        stage.solve (0.0, 0.5 * n / 100, vo);
    EXPECT_NEAR (vo, bisect (false, 0.0, 0.5), 1e-6);
}

TEST (DiodeClippingOpAmpStage, EveryInputReturnsWithinTheStepLimit)
{
    auto stage = makeStage();
    for (double drive : {1000.0, -1000.0, 1e6})
    {
        for (bool symmetric : {true, false})
        {
            double vo = -drive; // a far start
            const int steps =
                symmetric ? stage.solveSymmetric (0.0, drive, vo) : stage.solveAsymmetric (0.0, drive, vo);
            EXPECT_LE (steps, 100);
            EXPECT_TRUE (std::isfinite (vo)) << drive;
        }
    }
}

TEST (DiodeClippingOpAmpStage, LargeJumpsStillConvergeWithinTheStepLimit)
{
    // From the far side of the diodes' exponential plain Newton needs hundreds of steps; the bracketed
    // continuation still lands on the solution.
    auto stage = makeStage();
    for (double drive : {1.0, -2.0, 5.0, -50.0})
    {
        for (bool symmetric : {true, false})
        {
            double vo = -drive * 3; // the previous output on the other rail
            const int steps =
                symmetric ? stage.solveSymmetric (0.0, drive, vo) : stage.solveAsymmetric (0.0, drive, vo);
            EXPECT_LT (steps, 100) << drive;
            EXPECT_NEAR (vo, bisect (symmetric, 0.0, drive), 2e-6) << drive << " " << symmetric;
        }
    }
}

TEST (DiodeClippingOpAmpStage, CompanionHistoryFollowsTheTrapezoidalRule)
{
    auto stage = makeStage();
    const double g = 2 * 51e-12 * 176400;
    stage.updateCompanion (0.1, 0.4); // capacitor voltage 0 -> 0.3
    EXPECT_NEAR (stage.getHistoryCurrent(), g * 0.3, 1e-18);
    stage.updateCompanion (0.1, 0.4); // unchanged voltage: the current flips sign (trapezoidal ringing)
    EXPECT_NEAR (stage.getHistoryCurrent(), -g * 0.3, 1e-18);
    stage.resetMemory();
    EXPECT_EQ (stage.getHistoryCurrent(), 0.0);
}
