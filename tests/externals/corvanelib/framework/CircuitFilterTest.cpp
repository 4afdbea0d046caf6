/*
 * Tests a filter base class that turns a Laplace transfer function into digital coefficients and
 * runs samples through one of two recurrence structures. The circuit classes rebuild the Laplace
 * arrays from the knob in onParameterValueChange and finish with updateDigitalCoefficients. The
 * tests drive them through setParameter, setSampleRate and process, with a listener counting the
 * notifications. Results are compared to the bit where two runs should do the same arithmetic, and
 * with a tolerance where the arithmetic differs. The knob curves that feed the circuits are
 * checked on their own.
 */
#include <framework/KnobTaper.h>
#include <framework/ParametricIIRFilter.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace CorvaneLib;

namespace
{
// A test circuit: N cascaded passive RC low-pass poles, where the first resistor is a pot
// (audio taper, parameter 0) and every capacitor is 10 nF. Its denominator is prod (1 + s R_i C).
template <int N, template <typename> class Structure>
class RCLadder : public ParametricIIRFilter<double, N, 1, Structure>
{
public:
    explicit RCLadder (float rate)
        : ParametricIIRFilter<double, N, 1, Structure> (rate)
    {
        // A virtual call made inside the base constructor would not reach this override, so the
        // circuit computes its first coefficients here.
        this->onParameterValueChange();
    }

    void onParameterValueChange() override
    {
        ++recomputations;
        // With the knob at 0.5 the audio taper gives about 0.154, so the pot is about 15.4 kOhm;
        // with the fixed 1 kOhm and 10 nF the first time constant is about 164 us. The later
        // stages do not depend on the knob.
        const double pot = 1e5 * static_cast<double> (KnobTaper::audio (this->parameters[0]));
        std::vector<double> p{1.0};
        for (int i = 0; i < N; ++i)
        {
            const double tau = (i == 0 ? pot + 1e3 : 4.7e3 * (i + 1)) * 10e-9;
            // Multiplies the polynomial so far by (1 + tau s), in ascending powers of s. From {1},
            // time constants a and b give {1, a} and then {1, a + b, a b}. N passes leave the N +
            // 1 coefficients that the copy loop reads.
            std::vector<double> q (p.size() + 1, 0.0);
            for (size_t k = 0; k < p.size(); ++k)
            {
                q[k] += p[k];
                q[k + 1] += p[k] * tau;
            }
            p = q;
        }
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = p[static_cast<size_t> (k)];
            // The numerator is 1 + 2e-6 s. Its constant term equals that of the denominator, so
            // the gain at DC is 1, which checkBothStructures relies on.
            this->laplaceNumerator[k] = k == 0 ? 1.0 : (k == 1 ? 2e-6 : 0.0);
        }
        this->updateDigitalCoefficients();
    }

    void onParameterValueChange (int index, float value) override
    {
        // This overload runs before the new value is stored, so the array still holds the old one.
        // Recording both lets the setParameter test prove that order.
        hookSawStoredValue = this->parameters[index];
        hookSawNewValue = value;
    }

    int recomputations = 0;
    float hookSawStoredValue = -1, hookSawNewValue = -1;
};

// The recomputation in the test circuit allocates (std::vector); a real circuit class writes the
// arrays in place. This one does, for the allocation test.
template <int N>
class InPlaceLowPass : public ParametricIIRFilter<double, N, 1>
{
public:
    explicit InPlaceLowPass (float rate)
        : ParametricIIRFilter<double, N, 1> (rate)
    {
        this->onParameterValueChange();
    }

    void onParameterValueChange() override
    {
        const double tau = 1e-5 + 1e-4 * static_cast<double> (KnobTaper::linear (this->parameters[0]));
        double binomial = 1.0;
        for (int k = 0; k <= N; ++k)
        {
            this->laplaceDenominator[k] = binomial * std::pow (tau, k);
            this->laplaceNumerator[k] = k == 0 ? 1.0 : 0.0;
            // Steps to the next binomial coefficient, so the denominator becomes (1 + tau s)^N
            // without a temporary. For N = 4 the values are 1, 4, 6, 4, 1. Multiplying before
            // dividing keeps each a whole number.
            binomial = binomial * (N - k) / (k + 1);
        }
        this->updateDigitalCoefficients();
    }
};

struct CountingListener : BaseIIRFilter<double>::CoefficentsChangeListener
{
    void onCoefficientsChange (BaseIIRFilter<double>* f, const double* ld, const double*, const double* zd,
                               const double*, int order) override
    {
        ++calls;
        lastFilter = f;
        lastOrder = order;
        lastLaplace0 = ld[0];
        lastZeta0 = zd[0];
    }
    int calls = 0, lastOrder = -1;
    BaseIIRFilter<double>* lastFilter = nullptr;
    double lastLaplace0 = 0, lastZeta0 = 0;
};

template <typename Filter>
std::vector<double> impulseByProcess (Filter& f, int length)
{
    f.resetMemory();
    std::vector<double> out (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t> (i)] = f.process (i == 0 ? 1.0 : 0.0);
    return out;
}

template <int N>
void checkBothStructures()
{
    // Direct forms of order 7 with clustered real poles amplify rounding strongly; at 44.1 kHz the two
    // realisations still agree far below any audible level, while a wrong recurrence differs at once.
    RCLadder<N, TDFII> tdf (44100.0f);
    RCLadder<N, DFI> dfi (44100.0f);
    const auto a = impulseByProcess (tdf, 400);
    const auto b = impulseByProcess (dfi, 400);
    double peak = 0;
    for (double v : a)
        peak = std::max (peak, std::abs (v));
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-7 * peak) << "order " << N << " sample " << i;

    std::vector<double> own (400);
    tdf.getDigitalImpulseResponse (own.data(), 400, 44100.0f);
    EXPECT_EQ (own, a) << "order " << N;
    std::vector<double> ownDfi (400);
    dfi.getDigitalImpulseResponse (ownDfi.data(), 400, 44100.0f);
    EXPECT_EQ (ownDfi, b) << "order " << N;

    // The digital response at DC equals the analog one (1 / 1).
    double dcGain = 0;
    for (double v : own)
        dcGain += v;
    // The sum of an impulse response is the gain at DC once the tail has died out. 20000 samples
    // last about 0.45 s, while the slowest time constant is at most 100.5 kOhm times 10 nF, about
    // 1 ms.
    std::vector<double> longResponse (20000);
    tdf.getDigitalImpulseResponse (longResponse.data(), 20000, 44100.0f);
    dcGain = 0;
    for (double v : longResponse)
        dcGain += v;
    EXPECT_NEAR (dcGain, 1.0, 1e-6) << "order " << N;
}
} // namespace

TEST (CircuitFilter, BothRealisationsGiveTheSameImpulseResponseForOrdersTwoToSeven)
{
    checkBothStructures<2>();
    checkBothStructures<3>();
    checkBothStructures<4>();
    checkBothStructures<5>();
    checkBothStructures<6>();
    checkBothStructures<7>();
}

TEST (CircuitFilter, FrequencyResponseMatchesTheAnalogCircuitThroughTheBilinearMap)
{
    RCLadder<3, TDFII> f (96000.0f);
    std::vector<double> h (1 << 16);
    f.getDigitalImpulseResponse (h.data(), static_cast<int> (h.size()), 96000.0f);
    // K is twice the sample rate. The bilinear map takes w radians per sample to s = j K tan(w /
    // 2): for w = 0.4 about 38900 rad/s, against 38400 without the warping.
    const double K = 192000.0;
    for (double w : {0.001, 0.05, 0.4, 1.5})
    {
        std::complex<double> digital = 0;
        for (size_t n = 0; n < h.size(); ++n)
            digital += h[n] * std::polar (1.0, -w * static_cast<double> (n));
        const std::complex<double> s (0.0, K * std::tan (w / 2));
        std::complex<double> A = 0, B = 0;
        for (int k = 3; k >= 0; --k)
        {
            A = A * s + f.getLaplaceDenominator()[k];
            B = B * s + f.getLaplaceNumerator()[k];
        }
        EXPECT_NEAR (std::abs (digital - B / A), 0.0, 1e-7) << w;
    }
}

TEST (CircuitFilter, SampleRateChangeRecomputesOnlyWhenTheRateDiffers)
{
    RCLadder<4, TDFII> f (44100.0f);
    CountingListener listener;
    f.addCoefficientsChangeListener (&listener);
    const std::vector<double> before (f.getZetaNumerator(), f.getZetaNumerator() + 5);

    f.setSampleRate (44100.0f);
    EXPECT_EQ (listener.calls, 0);

    f.setSampleRate (88200.0f);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastFilter, &f);
    EXPECT_EQ (listener.lastOrder, 4);
    EXPECT_EQ (f.getSampleRate(), 88200.0f);
    EXPECT_NE (std::vector<double> (f.getZetaNumerator(), f.getZetaNumerator() + 5), before);

    f.setSampleRate (NAN);
    EXPECT_EQ (listener.calls, 2);
    f.setSampleRate (NAN); // NaN never equals itself: recomputes again
    EXPECT_EQ (listener.calls, 3);
    // Coming back from a NaN rate must restore the first coefficients to the bit, so nothing of
    // the NaN may carry over. This is also the fourth notification.
    f.setSampleRate (44100.0f);
    EXPECT_EQ (std::vector<double> (f.getZetaNumerator(), f.getZetaNumerator() + 5), before);

    f.removeCoefficientsChangeListener (&listener);
    f.setSampleRate (48000.0f);
    EXPECT_EQ (listener.calls, 4);
}

TEST (CircuitFilter, SetParameterWithoutUpdateOnlyStoresAndWithUpdateCallsTheHookFirst)
{
    RCLadder<2, TDFII> f (44100.0f);
    CountingListener listener;
    f.addCoefficientsChangeListener (&listener);
    const int recomputations = f.recomputations;
    const double b1 = f.getZetaNumerator()[1];

    f.setParameter (0, 0.9f, false);
    EXPECT_EQ (f.getParameter (0), 0.9f);
    EXPECT_EQ (f.recomputations, recomputations);
    EXPECT_EQ (f.getZetaNumerator()[1], b1);
    EXPECT_EQ (listener.calls, 0);

    // The hook must see 0.9 still stored and 0.2 as the new value. Storing, a single recomputation
    // and a single notification belong to the same call.
    f.setParameter (0, 0.2f, true);
    EXPECT_EQ (f.hookSawStoredValue, 0.9f);
    EXPECT_EQ (f.hookSawNewValue, 0.2f);
    EXPECT_EQ (f.getParameter (0), 0.2f);
    EXPECT_EQ (f.recomputations, recomputations + 1);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_NE (f.getZetaNumerator()[1], b1);
}

TEST (CircuitFilter, MemoryResetAndBlockProcessing)
{
    RCLadder<3, DFI> dfi (44100.0f);
    RCLadder<3, TDFII> tdf (44100.0f);
    for (BaseIIRFilter<double>* f :
         {static_cast<BaseIIRFilter<double>*> (&dfi), static_cast<BaseIIRFilter<double>*> (&tdf)})
    {
        for (int i = 0; i < 50; ++i)
            f->process (std::sin (i * 0.3));
        f->resetMemory();
        // With empty memory the first output is b0 times the input. The exact comparison would
        // fail if the reset left a remainder in the state.
        const double b0 = f == &dfi ? dfi.getZetaNumerator()[0] : tdf.getZetaNumerator()[0];
        EXPECT_EQ (f->process (0.37), b0 * 0.37);

        // In place equals out of place.
        std::vector<double> in (64), out (64);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::cos (0.1 * static_cast<double> (i));
        f->resetMemory();
        f->process (in.data(), out.data(), 64);
        // Both runs must start from the same empty state. The second overwrites its own input,
        // which works only if a sample is read before its output is written.
        f->resetMemory();
        f->process (in.data(), in.data(), 64);
        EXPECT_EQ (in, out);

        std::vector<double> untouched (4, 7.0);
        // A count of zero or below must write nothing; the 7.0 entries would show a stray write.
        f->process (untouched.data(), untouched.data(), 0);
        f->process (untouched.data(), untouched.data(), -3);
        EXPECT_EQ (untouched, std::vector<double> (4, 7.0));
    }
}

// The transposed direct form's block run (order fixed at compile time, state in locals) gives the samples
// of the one-by-one run to the bit, across knob moves between blocks, for the orders the models use.
template <int N>
void expectTdfBlocksMatchSamples()
{
    RCLadder<N, TDFII> blockWise (176400.0f), sampleWise (176400.0f);
    // The five sizes repeat, and a knob move comes before rounds 2, 5, 8, 11 and 14, so each size,
    // the empty block included, follows a move once.
    const int sizes[] = {1, 64, 13, 0, 200};
    std::vector<double> a, b;
    int t = 0;
    for (int round = 0; round < 15; ++round)
    {
        if (round % 3 == 2)
        {
            blockWise.setParameter (0, 0.1f * float (round % 10), true);
            sampleWise.setParameter (0, 0.1f * float (round % 10), true);
        }
        const int n = sizes[round % 5];
        a.resize (size_t (n));
        b.resize (size_t (n));
        // t runs on across blocks, so the signal has no seam at a block border. The unit spike on
        // each 17th sample adds sharp edges to the sine.
        for (int i = 0; i < n; ++i, ++t)
            a[size_t (i)] = b[size_t (i)] = std::sin (0.05 * t) + (t % 17 == 0 ? 1.0 : 0.0);
        blockWise.process (a.data(), a.data(), n);
        for (auto& x : b)
            x = sampleWise.process (x);
        ASSERT_EQ (a, b) << "order " << N << " round " << round;
    }
}

TEST (CircuitFilter, TransposedBlocksGiveTheSameSamplesAsOneByOne)
{
    expectTdfBlocksMatchSamples<1>();
    expectTdfBlocksMatchSamples<3>();
    expectTdfBlocksMatchSamples<4>();
    expectTdfBlocksMatchSamples<7>();
}

TEST (CircuitFilter, ImpulseResponseAtAnotherRateLeavesTheFilterAlone)
{
    RCLadder<5, TDFII> f (44100.0f);
    for (int i = 0; i < 10; ++i)
        f.process (1.0);
    const std::vector<double> state (f.getStructure().getState(), f.getStructure().getState() + 5);
    const std::vector<double> coefficients (f.getZetaDenominator(), f.getZetaDenominator() + 6);

    std::vector<double> at96 (100);
    f.getDigitalImpulseResponse (at96.data(), 100, 96000.0f);
    EXPECT_EQ (f.getSampleRate(), 44100.0f);
    EXPECT_EQ (std::vector<double> (f.getStructure().getState(), f.getStructure().getState() + 5), state);
    EXPECT_EQ (std::vector<double> (f.getZetaDenominator(), f.getZetaDenominator() + 6), coefficients);

    RCLadder<5, TDFII> g (96000.0f);
    EXPECT_EQ (impulseByProcess (g, 100), at96);
}

TEST (CircuitFilter, RecomputationMidStreamKeepsTheMemory)
{
    RCLadder<2, TDFII> f (44100.0f);
    RCLadder<2, TDFII> g (44100.0f);
    g.setParameter (0, 0.8f, true);
    for (int i = 0; i < 20; ++i)
        f.process (1.0);
    // In the transposed form the output is b0 x plus the first state value. g has the same circuit
    // and knob setting and so supplies the new b0, while s0 stems from samples run with the old
    // coefficients.
    const double s0 = f.getStructure().getState()[0];
    f.setParameter (0, 0.8f, true);
    EXPECT_EQ (f.getStructure().getState()[0], s0);
    // The next output uses the new coefficients on the old state.
    EXPECT_EQ (f.process (1.0), g.getZetaNumerator()[0] * 1.0 + s0);
}

TEST (KnobTaper, AudioTaperInSinglePrecisionWithItsLimits)
{
    struct Case
    {
        float p;
        float audio;
        float linear;
    };
    // The audio curve is p / (5.5 - 4.5 p), limited to 0.005 to 0.995 after the division: 0.999
    // gives about 0.9945 and passes, while limiting p first would give about 0.973. The expected
    // values are float expressions, so exact comparison also fixes the precision.
    const Case cases[] = {
        {0.0f, 0.005f, 0.005f},
        {0.001f, 0.005f, 0.005f},
        {0.5f, 0.5f / 3.25f, 0.5f},
        {0.9f, 0.9f / (5.5f - 4.5f * 0.9f), 0.9f},
        {0.999f, 0.999f / (5.5f - 4.5f * 0.999f), 0.995f},
        {1.0f, 0.995f, 0.995f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (KnobTaper::audio (c.p), c.audio) << c.p;
        EXPECT_EQ (KnobTaper::linear (c.p), c.linear) << c.p;
    }
    EXPECT_EQ (KnobTaper::audioUnlimited (1.0f), 1.0f);
    EXPECT_EQ (KnobTaper::audioUnlimited (0.0f), 0.0f);
    EXPECT_EQ (KnobTaper::audio (0.5f), 0.15384616f);
    EXPECT_FALSE (KnobTaper::isSwitchOn (0.49999f));
    EXPECT_TRUE (KnobTaper::isSwitchOn (0.5f));
}

TEST (CircuitFilter, ProcessingAndKnobMovesAllocateNothing)
{
    InPlaceLowPass<7> f (44100.0f);
    InPlaceLowPass<4> g (44100.0f);
    CountingListener listener;
    f.addCoefficientsChangeListener (&listener);
    double buffer[256] = {};
    // Created after the filters and the listener registration, so their allocations fall before
    // the counted stretch.
    Corvane::Testing::AllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        f.setParameter (0, block / 20.0f, true);
        g.setParameter (0, block / 20.0f, true);
        // The filter starts at 44.1 kHz and block 0 sets 88.2 kHz, so each block changes the rate.
        // With the knob move, f notifies twice per block, 40 times in 20 blocks; g has no
        // listener.
        f.setSampleRate (block % 2 ? 44100.0f : 88200.0f);
        f.process (buffer, buffer, 256);
        g.process (buffer, buffer, 256);
    }
    f.resetMemory();
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_EQ (listener.calls, 40);
}
