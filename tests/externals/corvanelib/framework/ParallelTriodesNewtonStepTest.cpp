#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/LinearSystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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
