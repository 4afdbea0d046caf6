/*
 * Checks current laws for triodes, pentodes and antiparallel diodes against formulas written out
 * again in the tests and against finite differences. The laws offer single-value operations and
 * combined ones that fill in the current and its partial derivatives, and the tests hold both to
 * the same voltages and numeric slopes. Further cases push the exponentials past the range of a
 * double, probe the borders between branches and check closed-form solutions of a grid node fed
 * through a resistor.
 */
#include <framework/CorvaneTriodePlateCurrentModel.h>
#include <framework/KorenPentodePlateCurrentModel.h>
#include <framework/KorenPentodeScreenCurrentModel.h>
#include <framework/KorenTriodePlateCurrentModel.h>
#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>
#include <framework/ShockleyAntiparallelDiodesCurrentModel.h>
#include <framework/ZoelzerPentodeGridCurrentModel.h>
#include <framework/ZoelzerTriodeGridCurrentModel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace CorvaneLib;

namespace
{
// Central difference with a step relative to the voltage scale.
double numericDerivative (const std::function<double (double)>& f, double x, double h = 1e-5)
{
    // The step is an absolute number of volts. The error falls with h squared until rounding takes
    // over: for x cubed at 2 the quotient is 12 + h^2, so 1e-10 too high at the default step.
    return (f (x + h) - f (x - h)) / (2 * h);
}

void expectDerivative (double analytic, double numeric, const char* what)
{
    // A slope of 1e-3 may miss by about 1e-8. The fixed 1e-12 covers slopes of zero, where the
    // relative part vanishes.
    EXPECT_NEAR (analytic, numeric, 1e-5 * std::abs (numeric) + 1e-12) << what;
}

KorenTriodePlateCurrentModel koren12AX7()
{
    // In order: mu, the exponent, the divisor of the current, the factor inside the exponential,
    // the constant under the square root and the offset added to the grid voltage.
    return KorenTriodePlateCurrentModel (100, 1.4, 1060, 600, 300, 0.3);
}

CorvaneTriodePlateCurrentModel inHouse()
{
    // The current is vpk / (vpk + 8) * (1e-8 vgk + 1.2e-6) * E^1.5 with E = 0.6 vgk^2 + 90 vgk + 4
    // + vpk, and zero where E is not positive.
    CorvaneTriodePlateCurrentModel::Parameters p;
    p.mu = 90;
    p.perveanceSlope = 1e-8;
    p.kneeVoltage = 8;
    p.perveance = 1.2e-6;
    p.offsetVoltage = 4;
    p.quadraticCoefficient = 0.6;
    return CorvaneTriodePlateCurrentModel (p);
}

struct TriodePoint
{
    double vg, vk, vp;
};
// checkTriodePlateModel asserts a positive current, so a new point must conduct in both models.
// For the in-house law at vg = -3, vp = 300, E = 5.4 - 270 + 4 + 300 = 39.4, while vg = -4 would
// give -46.4 and no current.
const TriodePoint triodePoints[] = {{-1.5, 0, 200}, {0.3, 1.1, 150}, {-0.2, 0.8, 140},
                                    {-3.0, 0, 300}, {0.5, 0, 12},    {-1.0, 1.5, 250}};

void checkTriodePlateModel (const TriodePlateCurrentModel& m)
{
    for (const auto& p : triodePoints)
    {
        double ip, dg, dk, dp;
        m.calculatePlateCurrentAndDerivatives (p.vg, p.vk, p.vp, ip, dg, dk, dp);
        ASSERT_GT (ip, 0) << p.vg << " " << p.vp;
        EXPECT_NEAR (ip, m.calculatePlateCurrent (p.vg, p.vk, p.vp), 1e-13 * ip);
        // Moves one electrode and holds the other two. The same numeric slope then judges both the
        // combined and the single operation.
        const double ng = numericDerivative ([&] (double v) { return m.calculatePlateCurrent (v, p.vk, p.vp); }, p.vg);
        const double nk = numericDerivative ([&] (double v) { return m.calculatePlateCurrent (p.vg, v, p.vp); }, p.vk);
        const double np = numericDerivative ([&] (double v) { return m.calculatePlateCurrent (p.vg, p.vk, v); }, p.vp);
        expectDerivative (dg, ng, "combined by vg");
        expectDerivative (dk, nk, "combined by vk");
        expectDerivative (dp, np, "combined by vp");
        expectDerivative (m.calculatePlateCurrent1stDerivativeByVg (p.vg, p.vk, p.vp), ng, "single by vg");
        expectDerivative (m.calculatePlateCurrent1stDerivativeByVk (p.vg, p.vk, p.vp), nk, "single by vk");
        expectDerivative (m.calculatePlateCurrent1stDerivativeByVp (p.vg, p.vk, p.vp), np, "single by vp");
    }
}
} // namespace

TEST (KorenTriode, WorkedNumberAndDerivativesAgainstFiniteDifferences)
{
    const auto m = koren12AX7();
    // Closed form at vgk = -1.5 V (with vct 0.3), vpk = 200 V, written out independently.
    const double x = 600 * (0.01 + (-1.5 + 0.3) / std::sqrt (300 + 200.0 * 200.0));
    // x is about 2.41 here, so E1 is about 0.833 and the current about 1.46 mA.
    const double E1 = 200.0 / 600 * std::log (1 + std::exp (x));
    EXPECT_NEAR (m.calculatePlateCurrent (-1.5, 0, 200), 2 * std::pow (E1, 1.4) / 1060, 1e-18);
    EXPECT_EQ (m.getMu(), 100);
    checkTriodePlateModel (m);
}

TEST (KorenTriode, DeepCutoffIsExactlyZeroAndHugeArgumentsStayFinite)
{
    const auto m = koren12AX7();
    // Starting the outputs at 1 shows that the call writes the zeros itself. The exponent argument
    // is about -2390, so the exponential underflows to 0 and the logarithm of 1 + 0 is exactly 0.
    double ip = 1, dg = 1, dk = 1, dp = 1;
    m.calculatePlateCurrentAndDerivatives (-1000, 0, 250, ip, dg, dk, dp);
    EXPECT_EQ (ip, 0.0);
    EXPECT_EQ (dg, 0.0);
    EXPECT_EQ (dk, 0.0);
    EXPECT_EQ (dp, 0.0);
    EXPECT_EQ (m.calculatePlateCurrent (-1000, 0, 250), 0.0);
    EXPECT_EQ (m.calculatePlateCurrent1stDerivativeByVg (-1000, 0, 250), 0.0);
    EXPECT_EQ (m.calculatePlateCurrent1stDerivativeByVk (-1000, 0, 250), 0.0);
    EXPECT_EQ (m.calculatePlateCurrent1stDerivativeByVp (-1000, 0, 250), 0.0);

    // vgk = 1000 V: exponent argument far above 400. The combined operation runs on the tangent.
    m.calculatePlateCurrentAndDerivatives (1000, 0, 250, ip, dg, dk, dp);
    for (double v : {ip, dg, dk, dp})
        EXPECT_TRUE (std::isfinite (v));
    const double s = 1 / std::sqrt (250.0 * 250 + 300);
    const double xArg = 600 * (0.01 + 1000.3 * s);
    ASSERT_GT (xArg, 400);
    // The argument is about 2401, while exp overflows a double above about 709. The tangent at 400
    // is e^400 + e^400 (x - 400), which is e^400 (x - 399).
    const double e = std::exp (400.0) * (xArg - 399);
    EXPECT_NEAR (ip, 2 * std::pow (250.0 / 600 * std::log (1 + e), 1.4) / 1060, 1e-12 * ip);

    // The single-value operations do not overflow either, even with a 1e6 V grid.
    for (double vg : {1e3, 1e6})
    {
        EXPECT_TRUE (std::isfinite (m.calculatePlateCurrent (vg, 0, 250)));
        EXPECT_TRUE (std::isfinite (m.calculatePlateCurrent1stDerivativeByVg (vg, 0, 250)));
        EXPECT_TRUE (std::isfinite (m.calculatePlateCurrent1stDerivativeByVk (vg, 0, 250)));
        EXPECT_TRUE (std::isfinite (m.calculatePlateCurrent1stDerivativeByVp (vg, 0, 250)));
    }
    // Negative plate voltage: no current, no NaN.
    m.calculatePlateCurrentAndDerivatives (0, 0, -50, ip, dg, dk, dp);
    EXPECT_EQ (ip, 0.0);
}

TEST (InHouseTriode, FormulaDerivativesAndNegativePlate)
{
    const auto m = inHouse();
    const double vgk = -1.2, vpk = 180;
    // The call passes -0.2, 1.0 and 181, whose differences equal these values, so it also checks
    // that voltages are taken relative to the cathode. E is 76.864.
    const double E = 0.6 * vgk * vgk + 90 * vgk + 4 + vpk;
    EXPECT_NEAR (m.calculatePlateCurrent (-0.2, 1.0, 181), vpk / (vpk + 8) * (1e-8 * vgk + 1.2e-6) * std::pow (E, 1.5),
                 1e-15);
    checkTriodePlateModel (m);

    // vpk < 0 with E > 0: the single operation returns the negative formula value, the combined one zeros.
    const double single = m.calculatePlateCurrent (0, 0, -1);
    EXPECT_LT (single, 0);
    double ip = 1, dg = 1, dk = 1, dp = 1;
    m.calculatePlateCurrentAndDerivatives (0, 0, -1, ip, dg, dk, dp);
    EXPECT_EQ (ip, 0.0);
    EXPECT_EQ (dg + dk + dp, 0.0);
    // E <= 0: zero everywhere.
    EXPECT_EQ (m.calculatePlateCurrent (-10, 0, 100), 0.0);
    // E = 60 - 900 + 4 + 100 = -736 here. Raising that to the power 1.5 would give NaN, so the law
    // needs a branch of its own.
    EXPECT_EQ (m.calculatePlateCurrent1stDerivativeByVp (-10, 0, 100), 0.0);
}

TEST (TriodeGridLaws, ZoelzerAndQuadraticToLinear)
{
    const ZoelzerTriodeGridCurrentModel zoelzer ({1.354, 6.3e-4, 13.9, 1e-9});
    const QuadraticToLinearTriodeGridCurrentModel q2l (2.5e-4, 1e-4, 1e-8, 1.5);
    const TriodeGridCurrentModel* models[] = {&zoelzer, &q2l};
    for (const auto* m : models)
    {
        // Reaches each branch of the quadratic-to-linear law: flat up to 0, quadratic up to 1.5,
        // linear above. The points keep clear of 0, where the slope jumps and a central difference
        // would average both sides.
        for (double vgk : {-2.0, -0.1, 0.2, 0.9, 1.3, 2.7, 10.0})
        {
            double ig, dg, dk, dp;
            m->calculateGridCurrentAndDerivatives (vgk + 1, 1, 200, ig, dg, dk, dp);
            EXPECT_DOUBLE_EQ (ig, m->calculateGridCurrent (vgk + 1, 1, 200));
            const double n =
                numericDerivative ([&] (double v) { return m->calculateGridCurrent (v, 1, 200); }, vgk + 1, 1e-6);
            expectDerivative (dg, n, "grid by vg");
            // The current depends on vg - vk alone, so the cathode slope is the exact negative of
            // the grid slope, and the plate has no influence.
            EXPECT_EQ (dk, -dg);
            EXPECT_EQ (dp, 0.0);
            EXPECT_EQ (m->calculateGridCurrent1stDerivativeByVp (vgk + 1, 1, 200), 0.0);
            EXPECT_DOUBLE_EQ (m->calculateGridCurrent1stDerivativeByVg (vgk + 1, 1, 200), dg);
            EXPECT_DOUBLE_EQ (m->calculateGridCurrent1stDerivativeByVk (vgk + 1, 1, 200), -dg);
        }
    }
    // Zoelzer written out.
    EXPECT_NEAR (zoelzer.calculateGridCurrent (0.5, 0, 0),
                 6.3e-4 * std::pow (std::log (1 + std::exp (13.9 * 0.5)) / 13.9, 1.354) + 1e-9, 1e-18);
    double ig, dg, dk, dp;
    zoelzer.calculateGridCurrentAndDerivatives (1e4, 0, 0, ig, dg, dk, dp); // cg vgk far above overflow
    EXPECT_TRUE (std::isfinite (ig) && std::isfinite (dg));
    EXPECT_TRUE (std::isfinite (zoelzer.calculateGridCurrent1stDerivativeByVg (1e4, 0, 0)));

    // Quadratic-to-linear: continuous with continuous slope at the threshold; the slope steps at 0.
    const double t = 1.5, h = 1e-9;
    // The two points lie 2e-9 V apart and the slope is 8.5e-4 there, so a continuous current
    // differs by about 1.7e-12, within the limit of 1e-11.
    EXPECT_NEAR (q2l.calculateGridCurrent (t - h, 0, 0), q2l.calculateGridCurrent (t + h, 0, 0), 1e-11);
    EXPECT_NEAR (q2l.calculateGridCurrent1stDerivativeByVg (t - h, 0, 0),
                 q2l.calculateGridCurrent1stDerivativeByVg (t + h, 0, 0), 1e-12);
    EXPECT_DOUBLE_EQ (q2l.calculateGridCurrent1stDerivativeByVg (t, 0, 0), 2 * 2.5e-4 * 1.5 + 1e-4);
    EXPECT_EQ (q2l.calculateGridCurrent (0, 0, 0), 1e-8);
    EXPECT_EQ (q2l.calculateGridCurrent (-5, 0, 0), 1e-8);
    // Zero itself belongs to the flat branch, so the slope is 0 there and already 1e-4 just above.
    EXPECT_EQ (q2l.calculateGridCurrent1stDerivativeByVg (0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ (q2l.calculateGridCurrent1stDerivativeByVg (1e-12, 0, 0), 1e-4 + 5e-16);
}

TEST (TriodeGridLaws, ClosedFormGridNodeSatisfiesKirchhoff)
{
    const QuadraticToLinearTriodeGridCurrentModel q2l (2.5e-4, 1e-4, 1e-8, 1.5);
    const ZoelzerTriodeGridCurrentModel zoelzer;
    const double vk = 1.2;
    for (double r : {1e3, 68e3, 1e6})
    {
        for (double source : {-50.0, 0.0, 1.0, 1.3, 1.9, 2.6, 3.0, 30.0})
        {
            // Quadratic-to-linear: the current through r equals the law at the solved grid voltage,
            // on the branch picked by the source voltage.
            double v = source;
            // v goes in as the source voltage and comes back as the solved grid voltage, so each
            // case needs a fresh copy. The last argument must be the reciprocal of r.
            const double i = q2l.calculateGridCurrentDirect (v, vk, r, 1 / r);
            EXPECT_NEAR (i, (source - v) / r, 1e-15);
            const double d = source - vk;
            double law;
            const double u = v - vk;
            // The branch follows the source, not the solved voltage. With source 3.0 and r = 1e6,
            // d = 1.8 picks the linear formula, yet u comes out near 0.66; choosing by u would
            // compare with the wrong formula. The constant in the linear branch is the quadratic
            // law's value at 1.5.
            if (d <= 0)
                law = 1e-8;
            else if (d >= 1.5)
                law = (2 * 2.5e-4 * 1.5 + 1e-4) * (u - 1.5) + (2.5e-4 * 2.25 + 1e-4 * 1.5 + 1e-8);
            else
                law = 2.5e-4 * u * u + 1e-4 * u + 1e-8;
            EXPECT_NEAR (i, law, 1e-12 * (1 + std::abs (law) * 1e6)) << r << " " << source;

            // Zoelzer's closed form uses the fixed law 7.693e-6 u^2 + 3.88e-4 u.
            double w = source;
            const double iz = zoelzer.calculateGridCurrentDirect (w, vk, r, 1 / r);
            if (source < vk)
            {
                // Below the cathode voltage this law draws nothing, so the source voltage passes
                // unchanged. The quadratic-to-linear law still draws its 1e-8 there.
                EXPECT_EQ (iz, 0.0);
                EXPECT_EQ (w, source);
            }
            else
            {
                const double uz = w - vk;
                EXPECT_NEAR (iz, 7.693e-6 * uz * uz + 3.88e-4 * uz, 1e-9 * (1 + std::abs (iz)) + 1e-14)
                    << r << " " << source;
                EXPECT_NEAR (iz, (source - w) / r, 1e-15);
            }
        }
    }
    double v = -3.0;
    EXPECT_NEAR (q2l.calculateGridCurrentDirect (v, vk, 1e5, 1e-5), 1e-8, 1e-20);
    EXPECT_DOUBLE_EQ (v, -3.0 - 1e5 * 1e-8);
}

TEST (Pentode, KorenLawsArgumentOrdersAndDerivatives)
{
    KorenPentodePlateCurrentModel::Parameters pp;
    pp.mu = 11 * 1.025;
    pp.ex = 1.35 * 1.025;
    pp.kg1 = 650 * 1.025;
    pp.kg2 = 4200 * 1.025;
    pp.kp = 60 * 1.025;
    pp.kvb = 24 * 1.025;
    const KorenPentodePlateCurrentModel plate (pp);
    const KorenPentodeScreenCurrentModel screen ({pp.mu, pp.ex, pp.kg2});
    const ZoelzerPentodeGridCurrentModel grid;
    EXPECT_EQ (plate.getParameters(), pp.mu);

    const double vg = -30, vk = 0.5, vs = 380, vp = 300;
    // Plate law written out (single-value order: vg, vk, vs, vp).
    const double vsk = vs - vk;
    const double E1 = vsk / pp.kp * std::log (1 + std::exp (pp.kp * (1 / pp.mu + (vg - vk) / vsk)));
    // At these voltages E1 is about 6.06 and the plate current about 54 mA.
    const double expected = 2 * std::pow (E1, pp.ex) / pp.kg1 * std::atan ((vp - vk) / pp.kvb);
    EXPECT_NEAR (plate.calculatePlateCurrent (vg, vk, vs, vp), expected, 1e-15);

    // Combined operation: plate before screen in the arguments, derivatives in argument order.
    double ip, dg, dk, dp, ds;
    // The single operation takes the screen before the plate, this one the plate before the
    // screen. All arguments are doubles, so the compiler accepts a swap; the unequal 380 and 300 V
    // make it show.
    plate.calculatePlateCurrentAndDerivatives (vg, vk, vp, vs, ip, dg, dk, dp, ds);
    EXPECT_EQ (ip, plate.calculatePlateCurrent (vg, vk, vs, vp));
    auto fp = [&] (double a, double b, double c, double d) { return plate.calculatePlateCurrent (a, b, c, d); };
    expectDerivative (dg, numericDerivative ([&] (double v) { return fp (v, vk, vs, vp); }, vg), "plate by vg");
    expectDerivative (dk, numericDerivative ([&] (double v) { return fp (vg, v, vs, vp); }, vk), "plate by vk");
    expectDerivative (ds, numericDerivative ([&] (double v) { return fp (vg, vk, v, vp); }, vs), "plate by vs");
    expectDerivative (dp, numericDerivative ([&] (double v) { return fp (vg, vk, vs, v); }, vp), "plate by vp");

    double is, sg, sk, ss, sp;
    // Here the screen comes before the plate, in the voltages and in the slopes, unlike in the
    // combined plate operation.
    screen.calculateScreenCurrentAndDerivatives (vg, vk, vs, vp, is, sg, sk, ss, sp);
    // D is about 3.16, so the screen conducts. With vg = -100 and vs = 300, as in the cutoff check
    // below, it is about -73.
    const double D = vg - vk + vsk / pp.mu;
    EXPECT_NEAR (is, std::pow (D, pp.ex) / pp.kg2, 1e-15);
    auto fs = [&] (double a, double b, double c) { return screen.calculateScreenCurrent (a, b, c, vp); };
    expectDerivative (sg, numericDerivative ([&] (double v) { return fs (v, vk, vs); }, vg), "screen by vg");
    expectDerivative (sk, numericDerivative ([&] (double v) { return fs (vg, v, vs); }, vk), "screen by vk");
    expectDerivative (ss, numericDerivative ([&] (double v) { return fs (vg, vk, v); }, vs), "screen by vs");
    EXPECT_EQ (sp, 0.0);
    EXPECT_EQ (screen.calculateScreenCurrent (-100, 0, 300, 300), 0.0); // D <= 0

    double ig, gg, gk, gs, gp;
    grid.calculateGridCurrentAndDerivatives (1.0, 0, vs, vp, ig, gg, gk, gs, gp);
    EXPECT_NEAR (ig, 3.263e-4 * std::pow (std::log (1 + std::exp (11.99)) / 11.99, 1.156), 1e-15);
    expectDerivative (gg, numericDerivative ([&] (double v) { return grid.calculateGridCurrent (v, 0, vs, vp); }, 1.0),
                      "grid by vg");
    EXPECT_EQ (gk, -gg);
    EXPECT_EQ (gs, 0.0);
    EXPECT_EQ (gp, 0.0);

    // Far outside: finite everywhere.
    for (double v : {1e4, -1e4})
    {
        // At vg = 1e4 the exponent is about 1624, past the range of exp; at -1e4 it is about -1613
        // and the exponential vanishes.
        plate.calculatePlateCurrentAndDerivatives (v, 0, vp, vs, ip, dg, dk, dp, ds);
        for (double x : {ip, dg, dk, dp, ds})
            EXPECT_TRUE (std::isfinite (x)) << v;
    }
}

namespace
{
struct OverriddenScreen : KorenPentodeScreenCurrentModel
{
    // The arguments are ignored, so finding 42 in the combined result proves that the call goes
    // through this virtual function. A subclass that changes the single operation thereby changes
    // the combined current too.
    double calculateScreenCurrent (double, double, double, double) const override { return 42.0; }
};
} // namespace

TEST (Pentode, CombinedOperationsGoThroughTheSingleOperations)
{
    const OverriddenScreen screen;
    double is, a, b, c, d;
    screen.calculateScreenCurrentAndDerivatives (0, 0, 300, 300, is, a, b, c, d);
    EXPECT_EQ (is, 42.0);
}

TEST (Diodes, SymmetricIsOddAsymmetricIsNotAndDerivativesMatch)
{
    const double Is = 2.52e-9, c = 1 / (1.752 * 0.02585), G = 1e-6;
    const ShockleyAntiparallelDiodesCurrentModel pair (Is, c, G);
    for (double v : {-0.9, -0.5, -0.1, 0.0, 0.05, 0.5, 0.8})
    {
        const double vi = 0.3, vo = 0.3 + v;
        double i, dvi, dvo, ia, dvia, dvoa;
        pair.calculateSymmetricCurrentAndDerivatives (vi, vo, i, dvi, dvo);
        pair.calculateAsymmetricCurrentAndDerivatives (vi, vo, ia, dvia, dvoa);
        // 2 Is sinh(c v) is Is (e^(c v) - e^(-c v)), two opposed exponentials of equal strength,
        // plus a linear term. At v = 0.5, c v is about 11.04 and the current about 0.158 mA.
        EXPECT_NEAR (i, 2 * (Is * std::sinh (c * v) + G * v), 1e-12 * std::abs (i) + 1e-22);
        EXPECT_NEAR (ia, Is * (std::exp (c * v) - std::exp (-c / 2 * v)) + 1.5 * G * v, 1e-12 * std::abs (ia) + 1e-22);
        // Turns the combined call into a plain function of vo for numericDerivative; vi stays
        // fixed and the slopes are dropped.
        auto sym = [&] (double x)
        {
            double a, b, d;
            pair.calculateSymmetricCurrentAndDerivatives (vi, x, a, b, d);
            return a;
        };
        auto asym = [&] (double x)
        {
            double a, b, d;
            pair.calculateAsymmetricCurrentAndDerivatives (vi, x, a, b, d);
            return a;
        };
        expectDerivative (dvo, numericDerivative (sym, vo, 1e-7), "symmetric by vo");
        expectDerivative (dvoa, numericDerivative (asym, vo, 1e-7), "asymmetric by vo");
        EXPECT_EQ (dvi, -dvo);
        EXPECT_EQ (dvia, -dvoa);

        const auto& s = pair.getSymmetricModel();
        const auto& a = pair.getAsymmetricModel();
        EXPECT_NEAR (s.calculateCurrent (vi, vo), i, 1e-12 * std::abs (i) + 1e-22);
        EXPECT_NEAR (a.calculateCurrent (vi, vo), ia, 1e-12 * std::abs (ia) + 1e-22);
        // The tolerance is a multiple of the slope itself. That works because the current rises
        // with v in both laws, so the slope is positive.
        EXPECT_NEAR (s.calculateCurrent1stDerivativeByVo (vi, vo), dvo, 1e-12 * dvo);
        EXPECT_NEAR (a.calculateCurrent1stDerivativeByVo (vi, vo), dvoa, 1e-12 * dvoa);
        EXPECT_NEAR (a.calculateCurrent1stDerivativeByVi (vi, vo), -dvoa, 1e-12 * dvoa);
    }
    double ip, in, d1, d2;
    pair.calculateSymmetricCurrentAndDerivatives (0, 0.5, ip, d1, d2);
    pair.calculateSymmetricCurrentAndDerivatives (0.5, 0, in, d1, d2);
    EXPECT_DOUBLE_EQ (ip, -in);
    pair.calculateAsymmetricCurrentAndDerivatives (0, 0.5, ip, d1, d2);
    pair.calculateAsymmetricCurrentAndDerivatives (0.5, 0, in, d1, d2);
    // At +0.5 V the current is about 1.58e-4, at -0.5 V about -1.4e-6, because the negative
    // direction has only half the exponent.
    EXPECT_GT (std::abs (ip), 10 * std::abs (in));

    // ±1000 V across the pair: large but finite currents and slopes.
    for (double v : {1000.0, -1000.0})
    {
        // c v is about 22080 in size, and even the halved exponent is far past the range of exp.
        double i, a, b;
        pair.calculateSymmetricCurrentAndDerivatives (0, v, i, a, b);
        EXPECT_TRUE (std::isfinite (i) && std::isfinite (b));
        pair.calculateAsymmetricCurrentAndDerivatives (0, v, i, a, b);
        EXPECT_TRUE (std::isfinite (i) && std::isfinite (b));
        EXPECT_TRUE (std::isfinite (pair.getAsymmetricModel().calculateCurrent (0, v)));
        EXPECT_TRUE (std::isfinite (pair.getSymmetricModel().calculateCurrent1stDerivativeByVo (0, v)));
    }
    EXPECT_EQ (static_cast<const double*> (pair.getParameters())[0], Is);
}
