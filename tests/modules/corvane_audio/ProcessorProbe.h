#pragma once

#include <corvane_audio/processors/AudioProcessor.h>

#include <string>
#include <vector>

namespace Corvane
{
namespace Testing
{

/** A processor that records what reaches its hooks.

    Its processing hooks multiply by `gain` (Mono, Stereo, StereoToDualMono) unless `response` is set,
    in which case every output sample is the next value of a running counter (1, 2, 3 ...), so the
    tail routines' additions can be traced sample by sample. MonoToStereo and MonoToDualMono keep the
    base class's default (onProcessMono into the first output, copied to the second).
*/
class ProcessorProbe : public AudioProcessor
{
public:
    using AudioProcessor::AudioProcessor;
    using AudioProcessor::processMono;
    using AudioProcessor::processStereo;

    std::vector<std::string> events;
    std::vector<int> hookSampleCounts;
    std::vector<float> lastHookInput;
    float gain = 2.0f;
    bool response = false;
    float counter = 0.0f;
    bool refuseChanges = false;
    bool probeOnModeChange = false;
    float activeLatency = 5.0f;
    float bypassedLatency = 1.0f;

    /** Processes one mono float block in place and returns it. */
    std::vector<float> runMono (std::vector<float> block)
    {
        processMono (block.data(), block.data(), static_cast<int> (block.size()));
        return block;
    }

protected:
    template <typename T>
    void hook (const T* in, T* out, int n)
    {
        hookSampleCounts.push_back (n);
        lastHookInput.assign (in, in + n);
        for (int i = 0; i < n; ++i)
            out[i] = response ? static_cast<T> (++counter) : static_cast<T> (in[i] * gain);
    }

    void onProcessMono (float* in, float* out, int n) override { hook (in, out, n); }
    void onProcessMono (double* in, double* out, int n) override { hook (in, out, n); }
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        hook (inL, outL, n);
        hook (inR, outR, n);
    }
    void onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n) override
    {
        hook (inL, outL, n);
        hook (inR, outR, n);
    }

    Result onSampleRateChangeRequested (float rate) override
    {
        events.push_back ("rateRequested " + std::to_string (static_cast<int> (rate)));
        return refuseChanges ? Result (false, "refused", 0) : Result::OK;
    }
    Result onBlockSizeChangeRequested (int size) override
    {
        events.push_back ("blockRequested " + std::to_string (size));
        return refuseChanges ? Result (false, "refused", 0) : Result::OK;
    }
    void onSampleRateChange (float rate) override
    {
        events.push_back ("rate " + std::to_string (static_cast<int> (rate)));
    }
    void onSampleRateChange (float oldRate, float rate) override
    {
        events.push_back ("rate " + std::to_string (static_cast<int> (oldRate)) + " -> "
                          + std::to_string (static_cast<int> (rate)));
    }
    void onBlockSizeChange (int size) override { events.push_back ("block " + std::to_string (size)); }
    void onBlockSizeChange (int oldSize, int size) override
    {
        events.push_back ("block " + std::to_string (oldSize) + " -> " + std::to_string (size));
    }
    void onBpmChange (float bpm) override { events.push_back ("bpm " + std::to_string (static_cast<int> (bpm))); }
    void onProcessingModeAboutToChange (ProcessingMode::Value mode) override
    {
        events.push_back ("aboutToChange " + std::to_string (mode));
    }
    void onProcessingModeChange (ProcessingMode::Value mode) override
    {
        if (! probeOnModeChange)
        {
            events.push_back ("change " + std::to_string (mode));
            return;
        }
        // The table is already rebuilt here: record what a block would do now.
        std::vector<float> block (4, 1.0f);
        const auto saved = hookSampleCounts;
        const float savedCounter = counter;
        const auto out = runMono (block);
        hookSampleCounts = saved;
        counter = savedCounter;
        events.push_back ("change " + std::to_string (mode) + " gives " + std::to_string (out[0]));
    }
    void onMasterProcessingModeAboutToChange (ProcessingMode::Value mode, bool force) override
    {
        events.push_back ("masterAboutToChange " + std::to_string (mode) + (force ? " forced" : ""));
    }
    void onMasterProcessingModeChange (ProcessingMode::Value mode) override
    {
        events.push_back ("masterChange " + std::to_string (mode));
    }
    void onRoutingModeChange (RoutingMode::Value mode) override
    {
        events.push_back ("routing " + std::to_string (mode));
    }
    float onLatencyRequested() const override { return activeLatency; }
    float onLatencyRequestedWhenBypassed() const override { return bypassedLatency; }
};

} // namespace Testing
} // namespace Corvane
