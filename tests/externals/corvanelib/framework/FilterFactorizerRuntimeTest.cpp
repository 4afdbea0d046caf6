// Run-time side of the factorised circuit filter: accuracy against the direct form, knob changes,
// the crossfade rules, and real-time safety.

#include "FactorizerTestSupport.h"

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

using namespace CorvaneLibTests;

namespace
{

struct RandomSet
{
    std::vector<double> den, num;
};

RandomSet randomSet (std::mt19937& rng, int order)
{
    std::uniform_int_distribution<int> zeroDegree (0, order);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    RandomSet s;
    s.den = expand (randomRoots (rng, order, 40.0, 12000.0, true), 1e-3 + unit (rng));
    s.num = expand (randomRoots (rng, zeroDegree (rng), 20.0, 15000.0, false), 0.5 + unit (rng));
    // Scale the numerator so the pass-band gain is of order 1.
    const double g = s.den[0] / s.num[0];
    for (auto& c : s.num)
        c *= g;
    return s;
}

template <int N>
double relativeImpulseError (const RandomSet& set, float rate, int length)
{
    QuadDirectForm direct (set.den, set.num, rate);
    Wrapper<N> wrapper (makeCircuit<N> (rate, set.den, set.num));
    double peak = 0, worst = 0;
    for (int i = 0; i < length; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        const double expected = direct.process (x);
        const double got = wrapper.process (x);
        peak = std::max (peak, std::abs (expected));
        worst = std::max (worst, std::abs (got - expected));
    }
    return worst / peak;
}

template <int N>
void checkImpulseResponses (std::mt19937& rng, int trials)
{
    for (float rate : { 44100.0f, 176400.0f })
        for (int t = 0; t < trials; ++t)
        {
            const auto set = randomSet (rng, N);
            EXPECT_LT (relativeImpulseError<N> (set, rate, 8192), 1e-9) << "order " << N << " trial " << t << " at "
                                                                         << rate;
        }
}

} // namespace

// The cascade realises the circuit's transfer function: its impulse response equals that of the
// direct transposed form II of the same analog set (run in binary128, see QuadDirectForm), for
// every order, at the base rate and at four times 44.1 kHz where a double direct form of order 7
// is no longer usable.
TEST (FilterFactorizerRuntime, ImpulseResponseMatchesTheDirectFormForEveryOrder)
{
    std::mt19937 rng (20261216);
    checkImpulseResponses<3> (rng, 30);
    checkImpulseResponses<4> (rng, 30);
    checkImpulseResponses<5> (rng, 30);
    checkImpulseResponses<6> (rng, 30);
    checkImpulseResponses<7> (rng, 30);
}

namespace
{

/** A wrapper whose circuit's knob 0 moves between two random sets (0 = a, 1 = b). */
template <int N>
struct KnobRig
{
    KnobRig (std::mt19937& rng, float rate)
    {
        a = randomSet (rng, N), b = randomSet (rng, N);
        for (auto* s : { &a, &b })
            s->den.resize (N + 1, 0.0), s->num.resize (N + 1, 0.0);
        auto circuit = makeCircuit<N> (rate, a.den, a.num);
        circuit->setSets (a.den.data(), a.num.data(), b.den.data(), b.num.data());
        circuit->setParameter (0, 0.0f, true);
        wrapper = std::make_unique<Wrapper<N>> (std::move (circuit));
    }

    void setKnob (float v) { wrapper->setParameter (0, v); }

    RandomSet a, b;
    std::unique_ptr<Wrapper<N>> wrapper;
};

template <int N>
void checkConvergenceAfterKnobChange (std::mt19937& rng)
{
    KnobRig<N> rig (rng, 48000.0f);
    // The new set's direct form, fed the same input from the start: once the switch transients have
    // died away, this is the output the new coefficients give.
    QuadDirectForm newDirect (rig.b.den, rig.b.num, 48000.0f);
    std::normal_distribution<double> noise;
    for (int i = 0; i < 2000; ++i)
    {
        const double x = noise (rng);
        rig.wrapper->process (x);
        newDirect.process (x);
    }
    rig.setKnob (1.0f);
    for (int i = 0; i < 480 + 20000; ++i)
    {
        const double x = noise (rng);
        rig.wrapper->process (x);
        newDirect.process (x);
    }
    EXPECT_FALSE (rig.wrapper->isCrossfading());
    double worst = 0, peak = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const double x = noise (rng);
        const double expected = newDirect.process (x);
        worst = std::max (worst, std::abs (rig.wrapper->process (x) - expected));
        peak = std::max (peak, std::abs (expected));
    }
    EXPECT_LT (worst / peak, 1e-8) << "order " << N;
}

} // namespace

TEST (FilterFactorizerRuntime, OutputConvergesToTheNewDirectFormAfterAKnobChange)
{
    std::mt19937 rng (5);
    for (int t = 0; t < 5; ++t)
    {
        checkConvergenceAfterKnobChange<3> (rng);
        checkConvergenceAfterKnobChange<4> (rng);
        checkConvergenceAfterKnobChange<5> (rng);
        checkConvergenceAfterKnobChange<6> (rng);
        checkConvergenceAfterKnobChange<7> (rng);
    }
}

namespace
{

// (s + 2000)(s + 5000) over N = 3: closed-form roots, exactly representable.
const std::vector<double> numConst = { 1e7 };
std::vector<double> twoPoles (double p1, double p2) { return { p1 * p2, p1 + p2, 1.0 }; }

std::unique_ptr<SettableCircuit<3>> twoPoleCircuit (float rate, double p1, double p2, double q1, double q2)
{
    auto c = makeCircuit<3> (rate, twoPoles (p1, p2), numConst);
    auto d0 = twoPoles (p1, p2), d1 = twoPoles (q1, q2), n = numConst;
    d0.resize (4), d1.resize (4), n.resize (4);
    c->setSets (d0.data(), n.data(), d1.data(), n.data());
    return c;
}

} // namespace

TEST (FilterFactorizerRuntime, CrossfadeStartsAtARootMoveOfTheThreshold)
{
    struct Case
    {
        double moved;
        bool crossfades;
    } cases[] = { { 3000, true }, { 2999, false } };
    for (const auto& c : cases)
    {
        Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, c.moved, 5000));
        EXPECT_EQ (w.getPoleMagnitudes()[0], 2000.0);
        w.setParameter (0, 1.0f);
        w.process (0.0);
        EXPECT_EQ (w.isCrossfading(), c.crossfades) << c.moved;
        EXPECT_EQ (w.getPoleMagnitudes()[0], c.moved);
    }
}

TEST (FilterFactorizerRuntime, CrossfadeTiming)
{
    struct Case
    {
        float rate;
        int samples;
    } cases[] = { { 44100, 441 }, { 48000, 481 }, { 4 * 44100, 1765 } }; // 1764 steps of 1/1764 sum to just below 1
    for (const auto& c : cases)
    {
        auto circuit = twoPoleCircuit (c.rate, 2000, 5000, 9000, 5000);
        Wrapper<3> w (std::move (circuit));
        Wrapper<3> unchanged (twoPoleCircuit (c.rate, 2000, 5000, 9000, 5000));
        for (int i = 0; i < 100; ++i)
            w.process (std::sin (i * 0.1)), unchanged.process (std::sin (i * 0.1));

        w.setParameter (0, 1.0f);
        // The first crossfade sample is the old cascade's output exactly.
        EXPECT_EQ (w.process (0.5), unchanged.process (0.5));
        int length = 1;
        while (w.isCrossfading() && length < 100000)
            w.process (0.0), ++length;
        EXPECT_EQ (length, c.samples) << c.rate;
        EXPECT_EQ (w.getCrossfadePosition(), 0.0);
    }
}

TEST (FilterFactorizerRuntime, HandOverTakesOnlyTheNewestSetAndWaitsForTheCrossfade)
{
    Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, 12000, 5000));
    const int built = w.getFactorisationCount();

    // Three sets between two samples: one factorisation, of the third.
    w.setParameter (0, 0.25f);
    w.setParameter (0, 0.5f);
    w.setParameter (0, 1.0f);
    w.process (0.0);
    EXPECT_EQ (w.getFactorisationCount(), built + 1);
    EXPECT_EQ (w.getPoleMagnitudes()[0], 5000.0); // (s + 5000)(s + 12000): 5000 is the smaller
    EXPECT_EQ (w.getPoleMagnitudes()[1], 12000.0);
    ASSERT_TRUE (w.isCrossfading());

    // A set published during the crossfade waits for its end, then is taken at once.
    w.setParameter (0, 0.0f);
    int samples = 1;
    while (w.isCrossfading())
    {
        EXPECT_EQ (w.getFactorisationCount(), built + 1);
        w.process (0.0), ++samples;
    }
    EXPECT_EQ (samples, 441);
    w.process (0.0);
    EXPECT_EQ (w.getFactorisationCount(), built + 2);
    EXPECT_EQ (w.getPoleMagnitudes()[0], 2000.0);

    // A knob change that leaves every coefficient as it was publishes nothing.
    while (w.isCrossfading())
        w.process (0.0);
    const int before = w.getFactorisationCount();
    w.setParameter (0, 0.0f);
    w.process (0.0);
    EXPECT_EQ (w.getFactorisationCount(), before);
}

TEST (FilterFactorizerRuntime, PoliciesAndDegenerateSets)
{
    using W = Wrapper<3>;
    // Without crossfade a far move takes effect at once.
    W now (twoPoleCircuit (44100, 2000, 5000, 12000, 5000), W::RootsAssociationPolicy::FF,
           W::RootsSortingPolicy::Ascending, W::FilterMemoryResetPolicy::TransferMemory, W::CrossfadePolicy::NoCrossfade);
    now.setParameter (0, 1.0f);
    now.process (0.0);
    EXPECT_FALSE (now.isCrossfading());
    EXPECT_EQ (now.getPoleMagnitudes()[1], 12000.0);

    // A denominator without roots: the gain b0 / a0 alone.
    auto flat = makeCircuit<3> (44100, { 4, 1 }, { 2 });
    std::vector<double> d0 = { 4, 1, 0, 0 }, d1 = { 8, 0, 0, 0 }, n = { 2, 0, 0, 0 };
    flat->setSets (d0.data(), n.data(), d1.data(), n.data());
    W gainOnly (std::move (flat));
    gainOnly.setParameter (0, 1.0f);
    gainOnly.process (0.0);
    while (gainOnly.isCrossfading())
        gainOnly.process (0.0);
    EXPECT_EQ (gainOnly.getActiveCount(), 1);
    EXPECT_EQ (gainOnly.process (1.0), 0.25);

    // A zero denominator without poles mutes rather than output infinities.
    W broken (makeCircuit<3> (44100, { 0 }, { 2 }));
    EXPECT_EQ (broken.process (1.0), 0.0);
}

// The crossfade output is old x (1 - g) + new x g with g = w (linear) or w / (9 - 8w) (curved),
// w rising by 1 / length per sample from 0. With the new cascade starting from cleared states (no
// transfer, or a reset on the first crossfade sample), "new" is a fresh wrapper of the new set fed
// from the switch on, and "old" one of the old set that never changed.
TEST (FilterFactorizerRuntime, CrossfadeWeights)
{
    using W = Wrapper<3>;
    struct Case
    {
        W::FilterMemoryResetPolicy memory;
        W::CrossfadePolicy curve;
    } cases[] = {
        { W::FilterMemoryResetPolicy::NoMemoryTransfer, W::CrossfadePolicy::Linear },
        { W::FilterMemoryResetPolicy::NoMemoryTransfer, W::CrossfadePolicy::Curved },
        { W::FilterMemoryResetPolicy::TransferAndResetAtCrossfade, W::CrossfadePolicy::Linear },
        { W::FilterMemoryResetPolicy::TransferAndResetAtCrossfade, W::CrossfadePolicy::Curved },
        { W::FilterMemoryResetPolicy::NoMemoryTransfer, W::CrossfadePolicy::Smooth },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (int (c.memory) * 10 + int (c.curve));
        W w (twoPoleCircuit (44100, 2000, 5000, 12000, 5000), W::RootsAssociationPolicy::FF,
             W::RootsSortingPolicy::Ascending, c.memory, c.curve);
        W oldSet (twoPoleCircuit (44100, 2000, 5000, 12000, 5000));
        for (int i = 0; i < 300; ++i)
        {
            const double x = std::sin (0.05 * i);
            ASSERT_EQ (w.process (x), oldSet.process (x));
        }
        W newSet (makeCircuit<3> (44100, twoPoles (12000, 5000), numConst));
        w.setParameter (0, 1.0f);
        double position = 0;
        for (int i = 0; i < 441; ++i)
        {
            const double x = std::cos (0.03 * i);
            const double g = c.curve == W::CrossfadePolicy::Curved   ? position / (9 - 8 * position)
                             : c.curve == W::CrossfadePolicy::Smooth ? position * position * (3 - 2 * position)
                                                                     : position;
            const double expected = oldSet.process (x) * (1 - g) + newSet.process (x) * g;
            ASSERT_NEAR (w.process (x), expected, 1e-12) << i;
            position = std::min (1.0, position + 1.0 / 441);
        }
        EXPECT_FALSE (w.isCrossfading());
        for (int i = 0; i < 50; ++i)
            ASSERT_NEAR (w.process (0.5), newSet.process (0.5), 1e-12);
    }
}

// A set whose roots cannot be found (the search runs out of its budget) never reaches the audio:
// the running cascade stays.
TEST (FilterFactorizerRuntime, UnsolvableSetKeepsTheRunningCascade)
{
    auto circuit = makeCircuit<4> (44100, expand ({ { -2000, 0 }, { -3000, 0 }, { -700, 400 }, { -700, -400 } }),
                                   { 1e12 });
    std::vector<double> good (circuit->getLaplaceDenominator(), circuit->getLaplaceDenominator() + 5);
    std::vector<double> bad = good, n = { 1e12, 0, 0, 0, 0 };
    bad[2] = std::nan ("");
    circuit->setSets (good.data(), n.data(), bad.data(), n.data());
    Wrapper<4> w (std::move (circuit));
    Wrapper<4> reference (makeCircuit<4> (44100, good, { 1e12 }));

    w.setParameter (0, 1.0f); // the circuit's knob interpolates to the NaN set
    for (int i = 0; i < 2000; ++i)
    {
        const double x = std::sin (0.01 * i);
        ASSERT_EQ (w.process (x), reference.process (x)) << i;
    }
    EXPECT_EQ (w.getRejectedSetCount(), 1);
}

TEST (FilterFactorizerRuntime, ResetDuringACrossfadeClearsBothCascades)
{
    Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, 12000, 5000));
    for (int i = 0; i < 500; ++i)
        w.process (1.0);
    w.setParameter (0, 1.0f);
    for (int i = 0; i < 50; ++i)
        w.process (1.0);
    ASSERT_TRUE (w.isCrossfading());
    w.resetMemory();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (w.process (0.0), 0.0) << i;
}

// A reset starts the filter from rest: a set waiting (a knob moved while the filter did not run) is
// taken by the reset itself, without a crossfade, so the samples after it run the new cascade alone,
// as a filter built at the new knob does, and refactorise nothing.
TEST (FilterFactorizerRuntime, ResetTakesAWaitingSetAtOnce)
{
    Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, 12000, 5000));
    for (int i = 0; i < 500; ++i)
        w.process (1.0);
    w.setParameter (0, 1.0f); // a root move that is cross-faded when taken while running
    const int before = w.getFactorisationCount();
    w.resetMemory();
    EXPECT_EQ (w.getFactorisationCount(), before + 1);
    Wrapper<3> reference (twoPoleCircuit (44100, 12000, 5000, 12000, 5000));
    for (int i = 0; i < 2000; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        ASSERT_NEAR (w.process (x), reference.process (x), 1e-12) << i;
        ASSERT_FALSE (w.isCrossfading()) << i;
    }
    EXPECT_EQ (w.getFactorisationCount(), before + 1);
}

TEST (FilterFactorizerRuntime, RateChangeRebuildsSectionsAtTheNewRate)
{
    const auto den = expand ({ { -3000, 0 }, { -800, 1200 }, { -800, -1200 } }, 1e-6);
    const std::vector<double> num = { den[0] };
    Wrapper<3> w (makeCircuit<3> (44100, den, num));
    w.setSampleRate (96000);
    w.process (0.0);
    EXPECT_FALSE (w.isCrossfading()); // same roots, same pairing
    auto direct = makeCircuit<3> (96000, den, num);
    w.resetMemory();
    for (int i = 0; i < 1000; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        EXPECT_NEAR (w.process (x), direct->process (x), 1e-12);
    }
}

// Processing, knob changes taken on the audio thread, refactorisations and crossfades allocate nothing.
TEST (FilterFactorizerRuntime, ProcessingAllocatesNothing)
{
    std::mt19937 rng (3);
    KnobRig<7> rig7 (rng, 176400.0f);
    KnobRig<4> rig4 (rng, 48000.0f);
    Corvane::Testing::AllocationCounter counter;
    for (int change = 0; change < 40; ++change)
    {
        rig7.wrapper->setParameter (0, float (change % 5) / 4.0f);
        rig4.wrapper->setParameter (0, float (change % 3) / 2.0f);
        for (int i = 0; i < 1000; ++i)
        {
            rig7.wrapper->process (std::sin (0.01 * i));
            rig4.wrapper->process (std::sin (0.01 * i));
        }
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_GT (rig7.wrapper->getFactorisationCount(), 20);
}

// A knob glide moves the roots a little at a time: each new cascade is faded in over the step crossfade
// instead of switched in under the signal, so the output has no step; a new rate switches at once.
TEST (FilterFactorizerRuntime, SmallMovesFadeInOverTheStepCrossfadeAndARateChangeDoesNot)
{
    // The largest second difference after the change, against the sine's own before it: a step in the
    // output shows as a bend far beyond the sine's.
    double largestBend[2] = {}, sineBend = 0.0;
    for (int faded = 0; faded < 2; ++faded)
    {
        Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, 2300, 5000)); // below the full crossfade's threshold
        w.setStepCrossfade (faded ? 1.0 : 0.0);
        double last = 0.0, beforeLast = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            const double y = w.process (std::sin (0.05 * i));
            if (i > 3000)
                sineBend = std::max (sineBend, std::abs (y - 2.0 * last + beforeLast));
            beforeLast = last;
            last = y;
        }
        w.setParameter (0, 1.0f);
        int crossfading = 0;
        for (int i = 4000; i < 4200; ++i)
        {
            const double y = w.process (std::sin (0.05 * i));
            largestBend[faded] = std::max (largestBend[faded], std::abs (y - 2.0 * last + beforeLast));
            beforeLast = last;
            last = y;
            crossfading += w.isCrossfading() ? 1 : 0;
        }
        EXPECT_EQ (crossfading, faded ? 44 : 0); // 45 samples (1 ms), the last of which ends it
        w.setSampleRate (48000.0f);
        w.process (0.0);
        EXPECT_FALSE (w.isCrossfading());
    }
    EXPECT_GT (largestBend[0], 2.0 * sineBend);
    EXPECT_LT (largestBend[1], 1.1 * sineBend);
}

// A glide's steps pile up while a full crossfade runs: the small move taken as it ends carries them all and
// fades in over the full length too (faded in over a step's length it ticks); a small move that comes
// later fades in over a step again.
TEST (FilterFactorizerRuntime, ASmallMoveThatWaitedForAFullCrossfadeFadesInOverTheFullLength)
{
    Wrapper<3> w (twoPoleCircuit (44100, 2000, 5000, 12000, 5000)); // the knob moves the first pole 2000 -> 12000
    w.setStepCrossfade (1.0);
    auto crossfadeSamples = [&w] {
        int samples = 0;
        do
            w.process (0.0), ++samples;
        while (w.isCrossfading());
        return samples;
    };
    w.setParameter (0, 1.0f);
    w.process (0.0);
    ASSERT_TRUE (w.isCrossfading());
    w.setParameter (0, 0.95f); // 12000 -> 11500: below the full crossfade's threshold
    while (w.isCrossfading())
        w.process (0.0);
    EXPECT_EQ (crossfadeSamples(), 441);

    for (int i = 0; i < 441; ++i)
        w.process (0.0);
    w.setParameter (0, 0.9f);
    EXPECT_EQ (crossfadeSamples(), 45);
}
