#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/LinearSystem.h>

#include "TestTubes.h"

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace CorvaneLib;
using Stage = HDCommonFullyBypassedCathodeParallelTriodesStage;

// The stage's structured Newton solve against plain dense elimination of the same 6 x 6 system, on
// random Jacobians with the stage's sparsity (diagonally heavy, like its conductance matrices, and a
// few with large off-diagonal terms).
TEST (ParallelTriodesNewtonStep, AgreesWithDenseElimination)
{
    std::mt19937 rng (6);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int trial = 0; trial < 500; ++trial)
    {
        const double offDiagonal = trial % 5 == 0 ? 50.0 : 0.3;
        auto e = [&] (double scale) { return scale * u (rng); };
        Stage::NewtonSystem s{};
        s.j00 = -2 + e (0.5), s.j01 = e (offDiagonal), s.j02 = e (offDiagonal);
        s.j10 = e (offDiagonal), s.j11 = -3 + e (0.5), s.j12 = e (offDiagonal), s.j13 = 0.8 + e (0.1);
        s.j20 = e (offDiagonal), s.j21 = e (offDiagonal), s.j22 = -4 + e (0.5), s.j24 = e (1.0);
        s.j31 = 0.8 + e (0.1), s.j33 = -1 + e (0.1);
        s.j42 = e (1.0), s.j44 = -3 + e (0.5), s.j45 = 0.7 + e (0.1);
        s.j54 = 0.7 + e (0.1), s.j55 = -1 + e (0.1);
        for (double& f : s.F)
            f = e (10.0);
        s.inverse33 = 1 / s.j33;
        s.inverse55 = 1 / s.j55;

        double J[6][6] = {
            {s.j00, s.j01, s.j02, 0, 0, 0},     {s.j10, s.j11, s.j12, s.j13, 0, 0},
            {s.j20, s.j21, s.j22, 0, s.j24, 0}, {0, s.j31, 0, s.j33, 0, 0},
            {0, 0, s.j42, 0, s.j44, s.j45},     {0, 0, 0, 0, s.j54, s.j55},
        };
        double F[6], expected[6], got[6];
        for (int k = 0; k < 6; ++k)
            F[k] = s.F[k];
        ASSERT_TRUE (LinearSystem<6>::solve (J, F, expected));
        ASSERT_TRUE (Stage::solveNewtonStep (s, got));
        double scale = 0;
        for (double v : expected)
            scale = std::max (scale, std::abs (v));
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR (got[k], expected[k], 1e-12 * scale) << "trial " << trial << ", unknown " << k;
    }

    // A singular reduced system is refused rather than answered with infinities.
    Stage::NewtonSystem singular{};
    singular.j33 = singular.j55 = singular.j44 = -1;
    singular.inverse33 = singular.inverse55 = -1;
    double dx[6];
    EXPECT_FALSE (Stage::solveNewtonStep (singular, dx));
}

namespace
{
// The in-house plate law behind a class of its own: the stage cannot recognise it, so it evaluates the two
// triodes one after the other through the law's interface instead of both at once.
class PlateLawThroughItsInterface final : public TriodePlateCurrentModel
{
public:
    explicit PlateLawThroughItsInterface (const TriodePlateCurrentModel& law)
        : inner (law)
    {
    }
    const void* getParameters() const override { return inner.getParameters(); }
    double calculatePlateCurrent (double g, double k, double p) const override { return inner.calculatePlateCurrent (g, k, p); }
    double calculatePlateCurrent1stDerivativeByVp (double g, double k, double p) const override
    {
        return inner.calculatePlateCurrent1stDerivativeByVp (g, k, p);
    }
    double calculatePlateCurrent1stDerivativeByVg (double g, double k, double p) const override
    {
        return inner.calculatePlateCurrent1stDerivativeByVg (g, k, p);
    }
    double calculatePlateCurrent1stDerivativeByVk (double g, double k, double p) const override
    {
        return inner.calculatePlateCurrent1stDerivativeByVk (g, k, p);
    }
    void calculatePlateCurrentAndDerivatives (double g, double k, double p, double& ip, double& dg, double& dk,
                                              double& dp) const override
    {
        inner.calculatePlateCurrentAndDerivatives (g, k, p, ip, dg, dk, dp);
    }

private:
    const TriodePlateCurrentModel& inner;
};
} // namespace

// The stage evaluates both triodes' in-house plate laws at once; through the law's own interface, one
// triode after the other, every sample, node and iteration count must come out the same to the bit: on
// guitar-like drive, on steps violent enough to need damped restarts and the whole budget, and on
// non-finite input.
TEST (ParallelTriodesNewtonStep, BothPlateLawsAtOnceGiveTheLawsOwnSolves)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    auto& tubes = TestTubes::triodes();
    PlateLawThroughItsInterface plateLaw (tubes.hdModel.plateCurrentModel);
    TriodeModel throughInterface{tubes.hdModel.gridCurrentModel, plateLaw, tubes.hdModel.components};
    Stage::Components c;
    c.supplyVoltage1 = c.supplyVoltage2 = 325;
    c.cathodeCapacitance = 2.5e-4;
    c.couplingCapacitance1 = c.couplingCapacitance2 = 1e-6;
    Stage paired (tubes.hdModel, 176400.0, c), single (throughInterface, 176400.0, c);
    ASSERT_TRUE (paired.settleToOperatingPoint());
    ASSERT_TRUE (single.settleToOperatingPoint());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::function<double (int)> drives[] = {
        [] (int n) { return 2.0 * std::sin (0.01 * n) + 0.5 * std::sin (0.07 * n); },
        [] (int n) { return (n / 7) % 2 == 0 ? 300.0 : -300.0; },
        [] (int n) { return (n / 3) % 2 == 0 ? 1e6 : -1e6; },
        [nan] (int n) { return n % 13 == 0 ? nan : 80.0 * std::sin (0.2 * n); },
    };
    int restarts = 0;
    for (const auto& drive : drives)
    {
        for (int n = 0; n < 4000; ++n)
        {
            const double x = drive (n);
            ASSERT_EQ (paired.process (x), single.process (x)) << "sample " << n;
            const auto &a = paired.getLastNodes(), &b = single.getLastNodes();
            ASSERT_EQ (std::vector<double> ({a.vg1, a.vp1, a.vk, a.vo1, a.vp2, a.vo2}),
                       std::vector<double> ({b.vg1, b.vp1, b.vk, b.vo1, b.vp2, b.vo2}))
                << "sample " << n;
            ASSERT_EQ (paired.getLastIterationCount(), single.getLastIterationCount()) << "sample " << n;
            restarts += paired.getLastRestartCount();
        }
    }
    EXPECT_GT (restarts, 0); // the violent steps did reach the damped restarts
}
