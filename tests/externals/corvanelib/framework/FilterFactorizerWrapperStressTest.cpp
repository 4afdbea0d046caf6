#include "FactorizerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace CorvaneLibTests;

namespace
{

/** An order-6 network whose knob scales every root frequency by 2^(2 knob - 1): stable at every
    position (a linear blend of two stable denominators need not be). */
class ScaledNetwork : public CorvaneLib::ParametricIIRFilter<double, 6, 1>
{
public:
    ScaledNetwork (float rate, std::vector<double> den, std::vector<double> num)
        : ParametricIIRFilter (rate), baseDen (std::move (den)), baseNum (std::move (num))
    {
        baseDen.resize (7, 0.0);
        baseNum.resize (7, 0.0);
        onParameterValueChange();
    }

    static double scaleFor (float knob) { return std::exp2 (2.0 * double (knob) - 1.0); }

    /** Coefficients at a knob position: root scale c multiplies coefficient k by c^(6 - k). */
    static void scaled (const std::vector<double>& base, float knob, double* out)
    {
        const double c = scaleFor (knob);
        for (int k = 0; k <= 6; ++k)
            out[k] = base[size_t (k)] * std::pow (c, 6 - k);
    }

    void onParameterValueChange() override
    {
        scaled (baseDen, parameters[0], laplaceDenominator);
        scaled (baseNum, parameters[0], laplaceNumerator);
        updateDigitalCoefficients();
    }

    std::vector<double> baseDen, baseNum;
};

} // namespace

// The knob thread publishes coefficient sets as fast as it can while the audio thread processes,
// refactorises and crossfades. The hand-over must never tear a record (the output stays finite and
// bounded), and once the knob thread stops, the audio thread must end on the newest set.
TEST (FilterFactorizerWrapperStress, PublishingWhileProcessing)
{
    std::mt19937 rng (11);
    const auto den = expand (randomRoots (rng, 6, 80.0, 6000.0, true));
    auto num = expand (randomRoots (rng, 4, 50.0, 9000.0, true));
    for (auto& c : num)
        c *= den[0] / num[0];

    CorvaneLib::FilterFactorizerWrapper<double, ScaledNetwork, 6> wrapper (
        std::make_unique<ScaledNetwork> (96000.0f, den, num));

    std::atomic<bool> done { false };
    const float finalKnob = 0.8125f;
    std::thread knobs ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            wrapper.setParameter (0, float (i % 97) / 96.0f);
            if (i % 256 == 0)
                std::this_thread::yield();
        }
        wrapper.setParameter (0, finalKnob);
        done.store (true, std::memory_order_release);
    });

    std::normal_distribution<double> noise;
    double peak = 0;
    bool finite = true;
    while (! done.load (std::memory_order_acquire))
    {
        const double y = wrapper.process (noise (rng));
        finite = finite && std::isfinite (y);
        peak = std::max (peak, std::abs (y));
    }
    knobs.join();

    // Let a running crossfade end and the newest set be taken.
    for (int i = 0; i < 4000; ++i)
        wrapper.process (0.0);
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 1e3);
    EXPECT_FALSE (wrapper.isCrossfading());

    // The running cascade is that of the final knob position.
    std::vector<double> finalDen (7), finalNum (7);
    ScaledNetwork::scaled (wrapper.getCircuitFilter().baseDen, finalKnob, finalDen.data());
    ScaledNetwork::scaled (wrapper.getCircuitFilter().baseNum, finalKnob, finalNum.data());
    QuadDirectForm fresh (finalDen, finalNum, 96000.0f);
    wrapper.resetMemory();
    for (int i = 0; i < 512; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        const double expected = fresh.process (x);
        ASSERT_NEAR (wrapper.process (x), expected, 1e-9) << i;
    }
}
