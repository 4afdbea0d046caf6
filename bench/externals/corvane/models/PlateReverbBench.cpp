// The plate reverb next to a reference plate of the same class, in the same run: stereo blocks of 512
// samples at 44.1 kHz, double precision inside, default settings. "per_sample" is the time per stereo
// sample frame. Runs:
//   BM_PlateReverb_Module     the chain's module (reverberator, crossfader, its filters, dry/wet)
//   BM_PlateReverb_Core       the bare reverberator the module runs
//   BM_Reference_PlatePaper   the reference: the figure-of-eight plate tank of Dattorro's 1997 paper
//                             ("Effect Design, Part 1"), ReferencePlate.h, written from the paper's description
//                             (29761 Hz lengths scaled to the rate, power-of-two lines, linear-interpolated
//                             modulated allpasses, recursive sine oscillator, seven taps per side).
// Ratios: module / reference and core / reference as "per_sample" of one over the other.

#include <models/LongPlateReverb.h>

#include <corvane_dsp/DattorroReverb.h>

#include "BenchSupport.h"
#include "ReferencePlate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float rate = 44100.0f;
constexpr int blockSize = 512;

struct Signal
{
    std::vector<float> left, right, outLeft, outRight;
    std::vector<double> leftD, rightD, outLeftD, outRightD;
    Signal()
        : left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize), leftD (blockSize),
          rightD (blockSize), outLeftD (blockSize), outRightD (blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[size_t (i)] = 0.3f * std::sin (0.031f * float (i)) + (i % 97 == 0 ? 0.5f : 0.0f);
            right[size_t (i)] = 0.3f * std::sin (0.017f * float (i));
            leftD[size_t (i)] = left[size_t (i)];
            rightD[size_t (i)] = right[size_t (i)];
        }
    }
};

/** Runs one stereo block per iteration through process (inputs, outputs of the signal) and reports. */
template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    EffectBench::flushDenormals();
    Signal s;
    for (auto _ : state)
    {
        process (s);
        benchmark::DoNotOptimize (s.outLeft.data());
        benchmark::DoNotOptimize (s.outLeftD.data());
    }
    EffectBench::reportPerSample (state, blockSize);
}

void BM_PlateReverb_Module (benchmark::State& state)
{
    Corvane::LongPlateReverb r ("Long Plate Reverb", rate);
    r.setBlockSize (blockSize);
    r.setRoutingMode (Corvane::AudioProcessor::RoutingMode::Stereo);
    r.setParameterValue (Corvane::LongPlateReverb::statusParameter, 1.0f);
    runBlocks (state, [&r] (Signal& s) {
        r.processStereo (s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), blockSize);
    });
}
BENCHMARK (BM_PlateReverb_Module);

void BM_PlateReverb_Core (benchmark::State& state)
{
    Corvane::DattorroReverb<double> r (rate);
    runBlocks (state, [&r] (Signal& s) {
        r.process (s.leftD.data(), s.rightD.data(), s.outLeftD.data(), s.outRightD.data(), blockSize);
    });
}
BENCHMARK (BM_PlateReverb_Core);

void BM_Reference_PlatePaper (benchmark::State& state)
{
    EffectBench::ReferencePlate r (rate);
    runBlocks (state, [&r] (Signal& s) {
        r.process (s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), blockSize);
    });
}
BENCHMARK (BM_Reference_PlatePaper);
} // namespace
