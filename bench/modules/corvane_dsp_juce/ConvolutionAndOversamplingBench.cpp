// The convolver and the half-band oversampling stages against JUCE's own, in the same run.
//   Convolver: 2048-tap kernel, mono, blocks of 64, 128 and 512; reference juce::dsp::Convolution
//   (zero latency, uniformly partitioned, its default).
//   Oversampling: 4x stereo in double, up and down with nothing in between (the bare stages and the
//   whole oversampler with pass-through sub-processors), blocks of 64 to 1024;
//   reference juce::dsp::Oversampling with half-band polyphase IIR filters at the same factor.
#include <corvane_audio/dsp/PolyphaseIIROversamplerWrapper.h>
#include <corvane_dsp/FFTConvolver.h>
#include <corvane_dsp/PolyphaseIIR2XDownsampler.h>
#include <corvane_dsp/PolyphaseIIR2XUpsampler.h>
#include <corvane_dsp/PolyphaseIIRDesigner.h>

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kernelLength = 2048;
// Given both to prepare and with the kernel, so the reference has no rate difference to resample
// away and its kernel stays at 2048 taps, the length the wait below tests for.
constexpr double sampleRate = 44100.0;

// The fixed seed gives both convolvers the same taps. Noise is shaped by a decay that scales it by
// about 0.037 at tap 400 and 0.0006 at the last one.
std::vector<float> makeKernel()
{
    std::mt19937 rng (11);
    std::normal_distribution<float> d;
    std::vector<float> h (kernelLength);
    for (int i = 0; i < kernelLength; ++i)
        h[(size_t)i] = d (rng) * std::exp (-(float)i / 400.0f) * 0.1f;
    return h;
}

// Also seeded, so both convolvers get the same input at a given block size. One block is made and
// reused for the whole run.
std::vector<float> makeNoise (size_t n)
{
    std::mt19937 rng (12);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = d (rng);
    return x;
}
} // namespace

static void BM_FFTConvolver_2048Taps (benchmark::State& state)
{
    // Holds for the whole function, set-up included, so that very small filter values cannot slow
    // the arithmetic and distort the timing.
    juce::ScopedNoDenormals noDenormals;
    const int block = static_cast<int> (state.range (0));
    const auto h = makeKernel();
    Corvane::FFTConvolver<float> convolver;
    // Done outside the timed loop. The block size set here is the one every process call below
    // passes.
    convolver.setKernelAndBlockSize (h.data(), kernelLength, block, 0.0f);
    auto x = makeNoise ((size_t)block);
    std::vector<float> y ((size_t)block);
    for (auto _ : state)
    {
        convolver.process (x.data(), y.data(), block);
        // Makes the output count as used; otherwise the compiler could drop work whose result
        // nobody reads.
        benchmark::DoNotOptimize (y.data());
    }
    // Counts samples, not calls, so the rates at 64, 128 and 512 can be compared with each other.
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_FFTConvolver_2048Taps)->Arg (64)->Arg (128)->Arg (512);

static void BM_Reference_JuceConvolution_2048Taps (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int block = static_cast<int> (state.range (0));
    const auto h = makeKernel();
    juce::dsp::Convolution convolution; // zero latency
    // One channel and a largest block of exactly the size that run() passes.
    convolution.prepare ({sampleRate, (juce::uint32)block, 1});
    juce::AudioBuffer<float> ir (1, kernelLength);
    ir.copyFrom (0, 0, h.data(), kernelLength);
    // Trim would shorten the kernel and normalising would change its gain; with both off the
    // reference convolves with the same 2048 values as the convolver above.
    convolution.loadImpulseResponse (std::move (ir), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::AudioBuffer<float> buffer (1, block);
    auto x = makeNoise ((size_t)block);
    // Processing replaces the buffer's contents, so the noise is copied in again each time;
    // otherwise one output would become the next input. The copy is part of the measured time.
    auto run = [&]
    {
        buffer.copyFrom (0, 0, x.data(), block);
        juce::dsp::AudioBlock<float> audioBlock (buffer);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
    };
    // The kernel is installed by a background thread and then faded in: wait until it is in use.
    for (int i = 0; i < 400 && convolution.getCurrentIRSize() != kernelLength; ++i)
    {
        // Blocks have to keep flowing during the wait, because the convolution takes over a newly
        // built kernel from within its process call. 400 rounds with 5 ms of sleep give it at
        // least two seconds.
        run();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // About one second of audio, to get past the fade before timing: 689 blocks of 64, or 86 of
    // 512.
    for (int i = 0; i < (int)(sampleRate / block); ++i)
        run();
    // The wait can also end by running out of rounds. The run is then reported as an error and the
    // loop below does no iterations, so no time is given for a wrong kernel.
    if (convolution.getCurrentIRSize() != kernelLength)
        state.SkipWithError ("kernel was not installed");

    for (auto _ : state)
    {
        run();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * block);
}
BENCHMARK (BM_Reference_JuceConvolution_2048Taps)->Arg (64)->Arg (128)->Arg (512);

namespace
{
// One doubling stage and its matching halving stage, both built from the same filter design.
struct HalfBandStage
{
    std::unique_ptr<Corvane::PolyphaseIIR2XUpsampler<double>> up;
    std::unique_ptr<Corvane::PolyphaseIIR2XDownsampler<double>> down;
    explicit HalfBandStage (Corvane::PolyphaseIIRPrototype<double> p)
    {
        std::vector<double> b0, b1;
        // Fills both coefficient sets. The size of b0 is passed as the count for both, so b1 must
        // hold at least as many. The vectors end with this constructor, and the pointers into them
        // are valid only until then.
        Corvane::PolyphaseIIRDesigner::design (p, b0, b1);
        up = std::make_unique<Corvane::PolyphaseIIR2XUpsampler<double>> (b0.data(), b1.data(), (int)b0.size());
        down = std::make_unique<Corvane::PolyphaseIIR2XDownsampler<double>> (b0.data(), b1.data(), (int)b0.size());
    }
};

// Registers 64, 128, 256, 512 and 1024, the same sizes for all three oversampling benchmarks.
void blockSizes (benchmark::internal::Benchmark* b)
{
    for (int n = 64; n <= 1024; n *= 2)
        b->Arg (n);
}
} // namespace

// The two outer stages of the application's oversampler (transition 0.01 with 8 sections, 0.025 with 4).
static void BM_PolyphaseIIR_4x_Stereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = static_cast<int> (state.range (0));
    // s0 works between the base rate and 2x, s1 between 2x and 4x. They live outside the loop, so
    // filter state carries on from block to block as in a continuous signal.
    HalfBandStage s0 ({0.01, 0, 8}), s1 ({0.025, 0, 4});
    std::vector<double> inL ((size_t)n, 0.1), inR ((size_t)n, -0.1), outL ((size_t)n), outR ((size_t)n);
    std::vector<double> upL ((size_t)(2 * n)), upR ((size_t)(2 * n)), up4L ((size_t)(4 * n)), up4R ((size_t)(4 * n));
    for (auto _ : state)
    {
        std::fill (inL.begin(), inL.end(), 0.1); // the reference refills its buffer too
        std::fill (inR.begin(), inR.end(), -0.1);
        // The last argument is the length of each stage's input per channel: for n = 64 the four
        // calls take 64, 128, 256 and 128 samples. The order down mirrors the order up, and the 2x
        // buffers can be reused because s1 has already read them.
        s0.up->upsample (inL.data(), inR.data(), upL.data(), upR.data(), n);
        s1.up->upsample (upL.data(), upR.data(), up4L.data(), up4R.data(), 2 * n);
        s1.down->downsample (up4L.data(), up4R.data(), upL.data(), upR.data(), 4 * n);
        s0.down->downsample (upL.data(), upR.data(), outL.data(), outR.data(), 2 * n);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_PolyphaseIIR_4x_Stereo)->Apply (blockSizes);

namespace
{
// The sub-processor of the oversampler benchmark: passes its channel through.
class Identity : public Corvane::SpecializedAudioProcessor<double>
{
public:
    // One input and one output, so a stereo signal takes two instances.
    explicit Identity (float rate)
        : Corvane::SpecializedAudioProcessor<double> (1, 1, rate)
    {
    }

protected:
    // Input and output may be the same buffer, in which case there is nothing to copy.
    void onProcessMono (double* in, double* out, int n) override
    {
        if (in != out)
            std::copy (in, in + n, out);
    }
};
} // namespace

// The application's oversampler itself (three prototypes, factor 4 as at 44.1 and 48 kHz).
static void BM_PolyphaseIIROversamplerWrapper_4x_Stereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = static_cast<int> (state.range (0));
    Corvane::Array<Corvane::PolyphaseIIRPrototype<double>> prototypes;
    // The first two prototypes equal those of s0 and s1 in the benchmark of the bare stages, so
    // the two results can be set side by side.
    prototypes.insertLast ({0.01, 0, 8});
    prototypes.insertLast ({0.025, 0, 4});
    prototypes.insertLast ({0.05, 0, 2});
    Corvane::PolyphaseIIROversamplerWrapper<double> oversampler (prototypes, (float)sampleRate);
    oversampler.getProcessors().insertLast (new Identity ((float)sampleRate * 8.0f));
    oversampler.getProcessors().insertLast (new Identity ((float)sampleRate * 8.0f));
    oversampler.setOversamplingFactor (4);
    // Set before the first call, to the same length that each processStereo call passes.
    oversampler.setBlockSize (n);
    std::vector<double> left ((size_t)n), right ((size_t)n);
    for (auto _ : state)
    {
        // The oversampler writes its output over its input, so both channels are set again to give
        // every iteration the same signal.
        std::fill (left.begin(), left.end(), 0.1);
        std::fill (right.begin(), right.end(), -0.1);
        oversampler.processStereo (left.data(), right.data(), left.data(), right.data(), n);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_PolyphaseIIROversamplerWrapper_4x_Stereo)->Apply (blockSizes);

static void BM_Reference_JuceOversampling_4x_Stereo (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = static_cast<int> (state.range (0));
    // The first 2 is the number of channels. The second is an exponent, not the factor: 2 to the
    // power of 2 gives 4x. The flags ask for the maximum quality filters and no rounding of the
    // latency to whole samples.
    juce::dsp::Oversampling<double> oversampling (2, 2, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
                                                  true, false);
    // Allocates for blocks of up to n samples and has to come before the first processSamplesUp.
    oversampling.initProcessing ((size_t)n);
    juce::AudioBuffer<double> buffer (2, n);
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            // processSamplesDown writes its result into this same buffer, so the input is restored
            // on each pass.
            buffer.setSample (0, i, 0.1);
            buffer.setSample (1, i, -0.1);
        }
        juce::dsp::AudioBlock<double> block (buffer);
        // The returned block refers to the oversampler's own storage, which processSamplesDown
        // then reads; that is why it is not passed on.
        auto high = oversampling.processSamplesUp (block);
        benchmark::DoNotOptimize (high.getChannelPointer (0));
        oversampling.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Counts n per iteration, not 2n for the two channels, as the other oversampling benchmarks
    // do.
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_Reference_JuceOversampling_4x_Stereo)->Apply (blockSizes);
