// Cost of the overdrive model per oversampled sample (176.4 kHz) and the Newton work of its three
// solves (input buffer, clipper, output buffer) on guitar-like input and on the same input 12 dB hotter.
#include <kx450/KX450.h>

#include <framework/ZTransform.h>

#include <support/GuitarSignal.h>
#include <support/ScopedFlushDenormals.h>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr float fs = 176400.0f;
constexpr int blockSize = 64 * 4;

struct SolveStatistics
{
    double total = 0;
    int largest = 0;
    long capHits = 0;

    void add (int steps)
    {
        total += steps;
        largest = std::max (largest, steps);
        capHits += steps >= CorvaneLib::KX450::newtonSteps ? 1 : 0;
    }
};

void runModel (benchmark::State& state, double peak)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    const auto signal = Corvane::Testing::guitarSignal (fs, peak);
    CorvaneLib::KX450 model (fs);
    model.setParameterValue (1, static_cast<float> (state.range (0)) / 100.0f);

    // Newton statistics from one pass sample by sample, outside the timed loop.
    SolveStatistics stats[3];
    {
        CorvaneLib::KX450 probe (fs);
        probe.setParameterValue (1, static_cast<float> (state.range (0)) / 100.0f);
        for (double x : signal)
        {
            probe.processMono (&x, &x, 1);
            const auto& c = probe.getLastSolveCounts();
            stats[0].add (c.inputBuffer);
            stats[1].add (c.clipper);
            stats[2].add (c.outputBuffer);
        }
    }

    std::vector<double> block (blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        for (auto& v : block)
        {
            v = signal[position];
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        model.processMono (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const char* names[] = {"in", "clip", "out"};
    for (int s = 0; s < 3; ++s)
    {
        state.counters[std::string (names[s]) + "_mean"] = stats[s].total / static_cast<double> (signal.size());
        state.counters[std::string (names[s]) + "_max"] = stats[s].largest;
        state.counters[std::string (names[s]) + "_caps"] = static_cast<double> (stats[s].capHits);
    }
}
} // namespace

// Argument: drive in percent.
static void BM_KX450_Guitar (benchmark::State& state) { runModel (state, 0.25); }
BENCHMARK (BM_KX450_Guitar)->Arg (0)->Arg (50)->Arg (100);

static void BM_KX450_GuitarPlus12dB (benchmark::State& state) { runModel (state, 0.25 * 3.981); }
BENCHMARK (BM_KX450_GuitarPlus12dB)->Arg (0)->Arg (50)->Arg (100);

/** The tone or level knob moves every block (steps of 0.01, wrapping), so the tone network glides all the
    time and recomputes its coefficients every few samples. Argument: the row (2 tone, 3 level). */
static void BM_KX450_KnobMovesEveryBlock (benchmark::State& state)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    const auto signal = Corvane::Testing::guitarSignal (fs, 0.25);
    CorvaneLib::KX450 model (fs);
    model.setParameterValue (1, 0.5f);
    const int row = static_cast<int> (state.range (0));
    std::vector<double> block (blockSize);
    size_t position = 0;
    double knob = 0.0;
    for (auto _ : state)
    {
        for (auto& v : block)
        {
            v = signal[position];
            position = position + 1 == signal.size() ? 0 : position + 1;
        }
        knob = knob >= 1.0 ? 0.0 : knob + 0.01;
        model.setParameterValue (row, static_cast<float> (knob));
        model.processMono (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    state.counters["ns/sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_KX450_KnobMovesEveryBlock)->Arg (2)->Arg (3)->ArgName ("row");

namespace
{
// One recomputation of the tone network's digital coefficients, as a glide does every few samples: the
// closed-form fourth-order transform against the general bilinear expansion (the reference), on analog
// coefficients that sweep the tone pot.
template <typename Transform>
void runToneTransform (benchmark::State& state, Transform transform)
{
    double a[64][5], b[64][5];
    for (int i = 0; i < 64; ++i)
        CorvaneLib::KX450ToneLevelCircuit::computeAnalogCoefficients (0.005 + 0.99 * i / 63.0, 0.7, a[i], b[i]);
    double zetaA[5], zetaB[5];
    int i = 0;
    for (auto _ : state)
    {
        transform (a[i], b[i], zetaA, zetaB);
        benchmark::DoNotOptimize (zetaA);
        benchmark::DoNotOptimize (zetaB);
        i = (i + 1) & 63;
    }
}

void BM_KX450_ToneTransformClosedForm (benchmark::State& state)
{
    runToneTransform (state, [] (const double* a, const double* b, double* za, double* zb) {
        CorvaneLib::KX450ToneLevelCircuit::bilinearTransformFourthOrder (fs, a, b, za, zb);
    });
}

void BM_KX450_ToneTransformGeneralReference (benchmark::State& state)
{
    runToneTransform (state, [] (const double* a, const double* b, double* za, double* zb) {
        CorvaneLib::BilinearTransform::bilinearTransform<double, 4> (fs, a, b, za, zb, 4);
    });
}
} // namespace

BENCHMARK (BM_KX450_ToneTransformClosedForm);
BENCHMARK (BM_KX450_ToneTransformGeneralReference);
