#include "NetworkTestSupport.h"

#include <uberschall/UberschallTonestackClean.h>

#include <support/NodalSolver.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace CorvaneLib;
using namespace UberschallTesting;

namespace
{
/** The clean stack as built: input capacitor into the junction X of the 690k path (470k from the treble
    pot's bottom B to X, 220k from X to ground) with 100 pF across the 470k, treble capacitor from B to
    the pot's top, mid and presence branches from the volume wiper to ground, volume pot and the next
    stage's input. */
Corvane::Testing::NodalSolver schematic (double rs, const float knobs[4])
{
    const double rMid = 25e3 * linear (knobs[0]), t = audio (knobs[1]);
    const double rPresence = 22e3 + 220e3 * audio (knobs[2]), u = audio (knobs[3]);
    Corvane::Testing::NodalSolver net;
    net.R ("vin", "IN", rs > 0 ? rs : 1e-9);
    net.C ("IN", "X", 33.946e-9);
    net.R ("OUT", "TT", 220e3 * (1 - t));
    net.C ("TT", "B", 219.714e-12);
    net.R ("OUT", "B", 220e3 * t);
    net.R ("B", "X", 470e3);
    net.C ("B", "X", 100e-12);
    net.R ("X", "0", 220e3);
    net.R ("VW", "MM", rMid);
    net.C ("MM", "0", 19.1398e-9);
    net.R ("VW", "PM", rPresence);
    net.C ("PM", "0", 2.2e-9);
    net.R ("OUT", "VW", 1e6 * (1 - u));
    net.R ("VW", "0", 1e6 * u);
    net.R ("VW", "0", 1e6);
    net.R ("VW", "0", 1.47693e6);
    net.R ("VW", "LD", 3.4965e3);
    net.C ("LD", "0", 53.887e-12);
    return net;
}

std::unique_ptr<UberschallTonestackClean> make (double rs, const float knobs[4])
{
    auto f = std::make_unique<UberschallTonestackClean> (176400.0f, rs);
    for (int i = 0; i < 4; ++i)
        f->setParameter (i, knobs[i], true);
    return f;
}

} // namespace

TEST (UberschallCleanTonestack, EqualsANodalSolveOfItsSchematicAtRandomKnobs)
{
    std::mt19937 random (132);
    std::uniform_real_distribution<float> knob (0.0f, 1.0f);
    std::uniform_real_distribution<double> source (0.0, 100e3);
    for (int trial = 0; trial < 40; ++trial)
    {
        float k[4];
        for (auto& x : k)
            x = trial < 2 ? float (trial) : knob (random);
        const double rs = trial == 0 ? 0.0 : source (random);
        const auto filter = make (rs, k);
        const auto& f = *filter;
        const auto net = schematic (rs, k);
        for (double hz : {7.0, 60.0, 450.0, 2500.0, 12000.0, 60000.0})
            EXPECT_LT (std::abs (analog (f, Complex (0, twoPi * hz)) / net.transfer ("vin", "VW", twoPi * hz) - 1.0), 1e-7)
                << trial << " " << hz;
    }
}

TEST (UberschallCleanTonestack, BlocksDCKeepsItsFixedZerosAndRsStaysOutOfTheNumerator)
{
    const float settings[][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0.2f, 0.9f, 0.1f, 0.7f}};
    for (const auto& k : settings)
    {
        const auto lowFilter = make (0.0, k), highFilter = make (38e3, k);
        const auto &low = *lowFilter, &high = *highFilter;
        EXPECT_EQ (low.getLaplaceNumerator()[0], 0.0);
        EXPECT_EQ (std::abs (analog (low, 0.0)), 0.0);
        for (double zero : {-1.0 / 4.7e-5, -1.0 / (3.4965e3 * 53.887e-12)})
            EXPECT_LT (relativeNumerator (low, zero), 1e-9) << zero;
        // Scaled numerators of both source impedances are proportional; the denominators are not.
        const double scale = high.getLaplaceNumerator()[1] / low.getLaplaceNumerator()[1];
        for (int j = 2; j <= 6; ++j)
            EXPECT_NEAR (high.getLaplaceNumerator()[j] / low.getLaplaceNumerator()[j], scale, 1e-9 * std::abs (scale));
        EXPECT_GT (std::abs (analog (low, Complex (0, twoPi * 3000))), std::abs (analog (high, Complex (0, twoPi * 3000))));
    }
}

TEST (UberschallCleanTonestack, StaysWithinTheKnownDeviationFromTheIntendedVoicing)
{
    // The closest realisable junction set the topology search found: it misses the intended voicing (the
    // levels in dB below, per knob setting and frequency) by up to 18.4 dB (see
    // tools/circuit_networks/uberschall_clean_tonestack_search.py).
    struct Row
    {
        float knobs[4];
        double rs;
        double db[7];
    };
    const Row rows[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0.0, {-29.55, -30.19, -38.39, -42.05, -38.74, -35.15, -63.60}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, 38e3, {-30.12, -31.85, -40.83, -44.65, -41.72, -38.59, -67.15}},
        {{1, 1, 1, 1}, 0.0, {-17.32, -18.86, -26.82, -23.33, -14.39, -7.08, -8.88}},
        {{0, 0, 0, 1}, 0.0, {-15.47, -15.36, -23.49, -30.61, -37.50, -43.39, -52.66}},
        {{0.5f, 1, 0, 0.5f}, 38e3, {-31.06, -33.40, -46.69, -46.19, -42.00, -34.34, -58.15}},
    };
    const double hz[7] = {20, 100, 400, 1000, 3000, 10000, 1e12};
    double worst = 0;
    for (const Row& r : rows)
    {
        const auto filter = make (r.rs, r.knobs);
        const auto& f = *filter;
        for (int i = 0; i < 7; ++i)
            worst = std::max (worst, std::abs (analogDb (f, hz[i]) - r.db[i]));
    }
    RecordProperty ("worst_deviation_db", std::to_string (worst));
    EXPECT_LT (worst, 18.4);
}
