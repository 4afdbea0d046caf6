// Per-sample cost of every stage kind at 176.4 kHz (4 x 44.1 kHz oversampling), and the Newton work of
// the per-sample solvers on a guitar-like signal and on a worst-case step.
#include "../../../../tests/externals/corvanelib/framework/TestTubes.h"
#include <support/GuitarSignal.h>

#include <framework/CathodeFollowerBypassedCathodeInputStage.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/CathodyneStage.h>
#include <framework/DiodeClippingOpAmpStage.h>
#include <framework/FullyBypassedCathodeTriodeStage.h>
#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <framework/HalfBypassedCathodeTriodeStage.h>
#include <framework/ParametricIIRFilter.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/ShockleyAntiparallelDiodesCurrentModel.h>
#include <framework/UnbypassedCathodeTriodeStage.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace CorvaneLib;

namespace
{
constexpr double fs = 176400.0;
constexpr int blockSize = 4096;

// Keeps one signal, for the last peak asked for. A call with another peak refills the same vector,
// so a reference from an earlier call then shows the new samples: fetch it again for each run. The
// start value of -1 matches none of the peaks used here, so the first call fills the cache.
const std::vector<double>& guitar (double peak)
{
    static std::vector<double> cache;
    static double cachedPeak = -1;
    // Exact comparison of doubles is enough, because the callers hand over unchanged literals such
    // as 0.5.
    if (cachedPeak != peak)
    {
        cache = Corvane::Testing::guitarSignal (fs, peak);
        cachedPeak = peak;
    }
    return cache;
}

// An inverted rate is time per counted unit; counting samples in units of 1e-9 gives nanoseconds.
void reportNanosecondsPerSample (benchmark::State& state, double samples)
{
    // Worked example: 1e6 samples in 0.05 s give a count of 1e-3, a rate of 0.02 per second and,
    // inverted, 50 ns per sample.
    state.counters["ns/sample"] =
        benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Process>
void runStage (benchmark::State& state, Process&& process, double peak)
{
    // Fetched before the timed loop, so building the signal is not part of the measured cost.
    const auto& signal = guitar (peak);
    // The position lives outside the timed loop, so each iteration goes on where the last one
    // stopped and the stage sees one continuous signal. The sample is read before the wrap test,
    // so the signal must not be empty.
    size_t position = 0;
    double sink = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            sink += process (signal[position]);
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        // The sum depends on every output, so handing it over keeps the compiler from dropping the
        // process calls.
        benchmark::DoNotOptimize (sink);
    }
    reportNanosecondsPerSample (state, static_cast<double> (state.iterations()) * blockSize);
}

/** The same signal through a stage's block run, 64 samples at a time (what the amplifier models run). */
template <typename Stage>
void runStageBlocks (benchmark::State& state, Stage& stage, double peak)
{
    const auto& signal = guitar (peak);
    std::vector<double> block (64);
    size_t position = 0;
    for (auto _ : state)
    {
        // 64 divides 4096, so an iteration runs exactly 64 blocks. With a block length that does
        // not divide it, more samples would run than are reported below.
        for (int done = 0; done < blockSize; done += 64)
        {
            // The stage overwrites the block in place, so it has to be refilled before each run.
            // The refill is inside the timed loop and counts towards the reported time.
            for (auto& x : block)
            {
                x = signal[position];
                position = position + 1 == signal.size() ? 0 : position + 1;
            }
            stage.process (block.data(), block.data(), 64);
            benchmark::DoNotOptimize (block.data());
        }
    }
    reportNanosecondsPerSample (state, static_cast<double> (state.iterations()) * blockSize);
}

// Sets two follower values and leaves the other components at their defaults. Both cathode
// follower benchmarks use it, so they run the same component set.
CoupledStagesComponents coupledValues()
{
    CoupledStagesComponents c;
    c.follower.cathodeResistance = 100e3;
    c.follower.cathodeLoadResistance = 1e6;
    return c;
}
} // namespace

static void BM_FullyBypassedCathodeTriodeStage (benchmark::State& state)
{
    FullyBypassedCathodeTriodeStage stage (TestTubes::triodes().compositeModel, TestTubes::preampStage(), 22e-6, fs);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 0.5);
}
BENCHMARK (BM_FullyBypassedCathodeTriodeStage);

// Same stage, values and peak as the benchmark above, so the two results compare the block run
// with one call per sample.
static void BM_FullyBypassedCathodeTriodeStage_Blocks (benchmark::State& state)
{
    FullyBypassedCathodeTriodeStage stage (TestTubes::triodes().compositeModel, TestTubes::preampStage(), 22e-6, fs);
    runStageBlocks (state, stage, 0.5);
}
BENCHMARK (BM_FullyBypassedCathodeTriodeStage_Blocks);

static void BM_HalfBypassedCathodeTriodeStage (benchmark::State& state)
{
    HalfBypassedCathodeTriodeStage stage (TestTubes::triodes().compositeModel, TestTubes::preampStage(), 22e-6, 1e3,
                                          500, fs);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 0.5);
}
BENCHMARK (BM_HalfBypassedCathodeTriodeStage);

static void BM_UnbypassedCathodeTriodeStage (benchmark::State& state)
{
    UnbypassedCathodeTriodeStage stage (TestTubes::triodes().compositeModel, TestTubes::preampStage(),
                                        UnbypassedCathodeTriodeStage::Plate, fs);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 5.0);
}
BENCHMARK (BM_UnbypassedCathodeTriodeStage);

static void BM_CathodyneStage (benchmark::State& state)
{
    CathodyneStageComponents c;
    c.gridResistance = 10e6;
    CathodyneStage stage (TestTubes::triodes().compositeModel, c, CathodyneStage::Cathode, fs);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 20.0);
}
BENCHMARK (BM_CathodyneStage);

static void BM_CathodeFollowerUnbypassedCathodeInputStage (benchmark::State& state)
{
    CathodeFollowerUnbypassedCathodeInputStage stage (TestTubes::triodes().compositeModel, coupledValues(), fs);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 2.0);
}
BENCHMARK (BM_CathodeFollowerUnbypassedCathodeInputStage);

static void BM_CathodeFollowerBypassedCathodeInputStage (benchmark::State& state)
{
    // Takes one more argument than the unbypassed variant, 0.68e-6 after the sample rate; signal
    // and peak are the same, so the two timings can be set side by side.
    CathodeFollowerBypassedCathodeInputStage stage (TestTubes::triodes().compositeModel, coupledValues(), fs, 0.68e-6);
    runStage (
        state, [&] (double x) { return stage.process (x); }, 2.0);
}
BENCHMARK (BM_CathodeFollowerBypassedCathodeInputStage);

// Newton stages: the counters report the iterations per sample (mean and largest).
template <typename Stage>
void runNewtonStage (benchmark::State& state, Stage& stage, double peak, bool step)
{
    // 176400 samples are one second of silence. This runs before the timed loop, so it adds to the
    // duration of the benchmark but not to the reported time.
    for (int n = 0; n < static_cast<int> (fs); ++n)
        stage.process (0.0); // settle on silence, as the models do
    // Has to come after the silence, otherwise the stored default would be the state before
    // settling.
    stage.setCurrentStateAsDefault();
    const auto& signal = guitar (peak);
    // Also sets the phase of the square wave: positions 0 to 2047 give -peak, 2048 to 4095 give
    // +peak, and so on. With a peak of 50 each such edge is a jump of 100. The phase starts again
    // when the position wraps at the signal's end.
    size_t position = 0;
    double sink = 0, iterations = 0, samples = 0;
    int most = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Worst case: a full-scale square wave, every edge a jump of 2 x peak.
            const double x = step ? ((position / 2048) % 2 ? peak : -peak) : signal[position];
            sink += stage.process (x);
            position = position + 1 == signal.size() ? 0 : position + 1;
            // Read straight after process, because the count belongs to the latest sample only.
            // This bookkeeping is timed along with the stage.
            iterations += stage.getLastIterationCount();
            most = std::max (most, stage.getLastIterationCount());
            samples += 1;
        }
        benchmark::DoNotOptimize (sink);
    }
    reportNanosecondsPerSample (state, samples);
    // Here iterations are the solver's steps, not the passes of the benchmark loop. The settling
    // second is not counted in the mean or the maximum.
    state.counters["newton_mean"] = iterations / samples;
    state.counters["newton_max"] = most;
}

static void BM_HDFullyBypassedCathodeTriodeStage_Guitar (benchmark::State& state)
{
    HDFullyBypassedCathodeTriodeStage stage (TestTubes::triodes().hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6,
                                             22e-9);
    runNewtonStage (state, stage, 2.0, false);
}
BENCHMARK (BM_HDFullyBypassedCathodeTriodeStage_Guitar);

static void BM_HDFullyBypassedCathodeTriodeStage_GuitarBlocks (benchmark::State& state)
{
    HDFullyBypassedCathodeTriodeStage stage (TestTubes::triodes().hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6,
                                             22e-9);
    // This path has no settling run and no Newton counters: the stage starts from the state its
    // constructor leaves, and only the time is reported.
    runStageBlocks (state, stage, 2.0);
}
BENCHMARK (BM_HDFullyBypassedCathodeTriodeStage_GuitarBlocks);

static void BM_HDFullyBypassedCathodeTriodeStage_Step (benchmark::State& state)
{
    HDFullyBypassedCathodeTriodeStage stage (TestTubes::triodes().hdModel, fs, 300, 68e3, 100e3, 1.5e3, 1e6, 22e-6,
                                             22e-9);
    runNewtonStage (state, stage, 50.0, true);
}
BENCHMARK (BM_HDFullyBypassedCathodeTriodeStage_Step);

static void BM_HDParallelTriodesStage_Guitar (benchmark::State& state)
{
    // The empty braces pass a default-initialised third argument, so the guitar and step variants
    // run the same circuit.
    HDCommonFullyBypassedCathodeParallelTriodesStage stage (TestTubes::triodes().hdModel, fs, {});
    runNewtonStage (state, stage, 2.0, false);
}
BENCHMARK (BM_HDParallelTriodesStage_Guitar);

static void BM_HDParallelTriodesStage_Step (benchmark::State& state)
{
    HDCommonFullyBypassedCathodeParallelTriodesStage stage (TestTubes::triodes().hdModel, fs, {});
    runNewtonStage (state, stage, 50.0, true);
}
BENCHMARK (BM_HDParallelTriodesStage_Step);

// Drives the clipper's solver directly instead of through a process call, since solve returns the
// number of steps it took. The two flags choose the diode arrangement and the input, a guitar
// signal or a square wave of 0.5 either way.
static void runClipper (benchmark::State& state, bool symmetric, bool step)
{
    // Static, so the diode model is built once and outlives every stage made from it.
    static const ShockleyAntiparallelDiodesCurrentModel diodes (2.52e-9, 1 / (1.752 * 0.02585), 1e-9);
    DiodeClippingOpAmpStage stage (diodes);
    // The setters take conductances, so the resistances are inverted: 500e3 becomes 2e-6 and 4.7e3
    // about 2.13e-4.
    stage.setFeedbackConductance (1.0 / 500e3);
    stage.setInputConductance (1.0 / 4.7e3);
    stage.setFeedbackCapacitance (51e-12);
    stage.setSampleRate (fs);
    stage.setSymmetric (symmetric);
    const auto& signal = guitar (0.5);
    size_t position = 0;
    // Kept across samples, so each solve is handed the output of the sample before; the first one
    // gets 0.
    double vo = 0, sink = 0, iterations = 0, samples = 0;
    int most = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double vb = step ? ((position / 2048) % 2 ? 0.5 : -0.5) : signal[position];
            const int steps = stage.solve (0.0, vb, vo);
            // Must follow solve, because it takes the output just found for this input and carries
            // it into the next sample.
            stage.updateCompanion (vb, vo);
            sink += vo;
            iterations += steps;
            most = std::max (most, steps);
            samples += 1;
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        benchmark::DoNotOptimize (sink);
    }
    reportNanosecondsPerSample (state, samples);
    state.counters["newton_mean"] = iterations / samples;
    state.counters["newton_max"] = most;
}

static void BM_DiodeClipperSymmetric_Guitar (benchmark::State& state)
{
    runClipper (state, true, false);
}
static void BM_DiodeClipperAsymmetric_Guitar (benchmark::State& state)
{
    runClipper (state, false, false);
}
static void BM_DiodeClipperSymmetric_Step (benchmark::State& state)
{
    runClipper (state, true, true);
}
BENCHMARK (BM_DiodeClipperSymmetric_Guitar);
BENCHMARK (BM_DiodeClipperAsymmetric_Guitar);
BENCHMARK (BM_DiodeClipperSymmetric_Step);

// Both tubes get their plate voltage tables first, then the idle state is set, and only then does
// the signal run. All of this preparation is outside the timed loop.
static void BM_PushPullPowerStage (benchmark::State& state)
{
    PushPullPentodeCoupledStagesComponents c;
    ParametricPushPullPentodeCoupledStages power (c, EL34, fs);
    // Curves from the offline DC solve, as the build-time tables are made.
    for (PentodeTube* tube : {&power.getPushTube (EL34), &power.getPullTube (EL34)})
    {
        PushPullPentodeStage stage (tube->getModel(), c.push, fs);
        // Starts at the idle point and is passed on from one solve to the next, so each point
        // begins with the result of its neighbour.
        PentodeStageStatus s = stage.getIdleStatus();
        std::vector<double> x, y;
        // 241 ascending points in steps of 0.5: i = 0 gives -100, i = 200 gives 0 and i = 240
        // gives 20.
        for (int i = 0; i <= 240; ++i)
        {
            stage.polarizeDC (-100.0 + 0.5 * i, s);
            x.push_back (-100.0 + 0.5 * i);
            y.push_back (s.vp);
        }
        // The tube's address tells which side this pass belongs to: the first pass matches the
        // push tube, the second falls through to the pull stage.
        auto& target = tube == &power.getPushTube (EL34) ? power.getStages (EL34).getPushStage()
                                                         : power.getStages (EL34).getPullStage();
        target.initPlateVoltageInterpolator (x.data(), y.data(), static_cast<int> (x.size()));
    }
    power.setIdleStateFromSettings (EL34);
    runStage (
        state, [&] (double x) { return power.process (x); }, 40.0);
}
BENCHMARK (BM_PushPullPowerStage);

// Circuit filter of order 7 against a hand-written cascade of the same recurrence (reference).
namespace
{
// Seven equal real poles at -1/tau: the denominator is (1 + s tau)^7 written out in rising powers
// of s, and the numerator is 1, so the gain at zero frequency is 1.
class SeventhOrderLowPass : public ParametricIIRFilter<double, 7, 1>
{
public:
    explicit SeventhOrderLowPass (float rate)
        : ParametricIIRFilter<double, 7, 1> (rate)
    {
        // The base constructor cannot reach this override, so the first coefficient set has to be
        // computed here.
        onParameterValueChange();
    }
    void onParameterValueChange() override
    {
        // The offset keeps tau above zero at knob position 0, where the higher denominator terms
        // would otherwise vanish. Positions 0 to 1 give 1e-5 to 1.1e-4.
        const double tau = 1e-5 + 1e-4 * parameters[0];
        double binomial = 1.0;
        for (int k = 0; k <= 7; ++k)
        {
            laplaceDenominator[k] = binomial * std::pow (tau, k);
            laplaceNumerator[k] = k == 0 ? 1.0 : 0.0;
            // Steps to the next binomial coefficient without factorials: 1 * 7 / 1 = 7, then 7 * 6
            // / 2 = 21, then 21 * 5 / 3 = 35. After k = 7 the factor is zero, but the loop ends
            // there.
            binomial = binomial * (7 - k) / (k + 1);
        }
        updateDigitalCoefficients();
    }
};
} // namespace

static void BM_CircuitFilterOrder7_TDFII (benchmark::State& state)
{
    SeventhOrderLowPass filter (static_cast<float> (fs));
    runStage (
        state, [&] (double x) { return filter.process (x); }, 1.0);
}
BENCHMARK (BM_CircuitFilterOrder7_TDFII);

static void BM_CircuitFilterOrder7_InlineReference (benchmark::State& state)
{
    // Only supplies coefficients; its own process is not called. It must outlive the two pointers,
    // which the lambda reads until runStage returns.
    SeventhOrderLowPass filter (static_cast<float> (fs));
    const double* b = filter.getZetaNumerator();
    const double* a = filter.getZetaDenominator();
    double s[7] = {};
    runStage (
        state,
        [&] (double x)
        {
            // The output comes first because every state update needs it. The states are then
            // updated in rising order, so s[i] still holds the previous sample's value when s[i -
            // 1] reads it. There is no division by a[0], so the recurrence relies on coefficients
            // scaled to a[0] = 1.
            const double y = b[0] * x + s[0];
            for (int i = 1; i < 7; ++i)
                s[i - 1] = b[i] * x + s[i] - a[i] * y;
            // The last state has no successor to add, so it stands outside the loop.
            s[6] = b[7] * x - a[7] * y;
            return y;
        },
        1.0);
}
BENCHMARK (BM_CircuitFilterOrder7_InlineReference);
