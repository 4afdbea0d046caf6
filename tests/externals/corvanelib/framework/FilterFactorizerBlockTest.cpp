/*
 * Runs the wrapper's block call against its per-sample call and demands identical output. Two
 * wrappers built from the same pair of coefficient sets advance in lockstep: both get the same
 * knob move before a round and the same noise during it. Filter and crossfade state carries over
 * between rounds, so each block size continues from wherever the previous one stopped.
 */
#include "FactorizerTestSupport.h"

#include <gtest/gtest.h>

using namespace CorvaneLibTests;

// A block through the wrapper gives the same samples, to the bit, as the same samples one by one: with
// real and complex roots (first- and second-order sections), across refactorisations with and without a
// crossfade, and with blocks that start and end inside a crossfade, for each crossfade shape and
// memory policy.
template <int N>
void expectBlocksMatchSamples (unsigned seed,
                               typename Wrapper<N>::CrossfadePolicy crossfade = Wrapper<N>::CrossfadePolicy::Linear,
                               typename Wrapper<N>::FilterMemoryResetPolicy memory =
                                   Wrapper<N>::FilterMemoryResetPolicy::TransferMemory)
{
    std::mt19937 rng (seed);
    const auto den0 = expand (randomRoots (rng, N, 60.0, 9000.0, true));
    const auto num0 = expand (randomRoots (rng, N - 1, 40.0, 12000.0, true), den0[0]);
    const auto den1 = expand (randomRoots (rng, N, 100.0, 15000.0, true));
    // Zeros may land in the right half-plane because only the poles decide stability.
    const auto num1 = expand (randomRoots (rng, N - 2, 80.0, 6000.0, false), den1[0]);

    auto makeWrapper = [&] {
        auto circuit = makeCircuit<N> (96000.0f, den0, num0);
        std::vector<double> d0 = den0, n0 = num0, d1 = den1, n1 = num1;
        for (auto* v : {&d0, &n0, &d1, &n1})
            v->resize (N + 1, 0.0);
        circuit->setSets (d0.data(), n0.data(), d1.data(), n1.data());
        return std::make_unique<Wrapper<N>> (std::move (circuit), Wrapper<N>::RootsAssociationPolicy::FF,
                                             Wrapper<N>::RootsSortingPolicy::Ascending, memory, crossfade, 1000.0);
    };
    auto blockWise = makeWrapper();
    auto sampleWise = makeWrapper();

    std::normal_distribution<double> noise;
    const int sizes[] = {1, 7, 64, 333, 1000, 5};
    std::vector<double> in, a, b;
    bool sawCrossfade = false;
    for (int round = 0; round < 24; ++round)
    {
        // Knob moves come at rounds 1, 5, 9 and so on. A full 10 ms fade begun in round 1 lasts
        // about 960 samples at 96 kHz: rounds 1 to 3 cover 7 + 64 + 333 = 404 of them, and it ends
        // inside round 4's block of 1000.
        if (round % 4 == 1)
        {
            const float knob = float (round % 7) / 6.0f;
            blockWise->setParameter (0, knob);
            sampleWise->setParameter (0, knob);
        }
        const int n = sizes[round % 6];
        in.resize (size_t (n));
        for (auto& x : in)
            x = noise (rng);
        a = in;
        blockWise->process (a.data(), a.data(), n); // in place
        b.resize (size_t (n));
        for (int i = 0; i < n; ++i)
            b[size_t (i)] = sampleWise->process (in[size_t (i)]);
        ASSERT_EQ (a, b) << "round " << round;
        sawCrossfade = sawCrossfade || sampleWise->isCrossfading();
    }
    // Guards against a vacuous pass: without a fade still running at some round's end, the
    // crossfade path would go uncompared.
    EXPECT_TRUE (sawCrossfade);
}

TEST (FilterFactorizerBlock, SameSamplesAsOneByOne)
{
    expectBlocksMatchSamples<4> (1);
    expectBlocksMatchSamples<6> (2);
    // An odd order forces at least one real pole, since complex ones come in pairs.
    expectBlocksMatchSamples<7> (3);
    using W = Wrapper<6>;
    expectBlocksMatchSamples<6> (4, W::CrossfadePolicy::Curved, W::FilterMemoryResetPolicy::TransferMemory);
    expectBlocksMatchSamples<6> (5, W::CrossfadePolicy::Linear, W::FilterMemoryResetPolicy::TransferAndResetAtCrossfade);
    expectBlocksMatchSamples<6> (6, W::CrossfadePolicy::Curved, W::FilterMemoryResetPolicy::NoMemoryTransfer);
}
