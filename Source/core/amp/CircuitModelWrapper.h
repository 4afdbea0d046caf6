#pragma once

#include <core/amp/AudioProcessorLite.h>

#include <memory>

namespace Corvane
{

/** Application-side light processor that owns one circuit model and forwards to it: rate changes (the
    rate is written into the model first), parameter changes (bounded by the model's own row count),
    memory resets and mono processing (so the model's own status applies in turn).

    The wrapper's table has Rows rows that it never names; the amplifier holder writes their values.
    When the wrapper itself is bypassed the model is not called and keeps its state. */
template <class Model, int Rows>
class CircuitModelWrapper : public AudioProcessorLite<double>
{
public:
    static constexpr int numRows = Rows;

    explicit CircuitModelWrapper (float sampleRate)
        : AudioProcessorLite<double> (sampleRate, Rows), model (std::make_unique<Model> (sampleRate))
    {
    }

    Model& getModel() noexcept { return *model; }
    const Model& getModel() const noexcept { return *model; }

    void onSampleRateChange (float rate) override
    {
        modelInterface().sampleRate = rate;
        modelInterface().onSampleRateChange (rate);
    }

    void onParameterValueChange (int index, float value) override { modelInterface().setParameterValue (index, value); }

    void onMemoryReset() override { modelInterface().onMemoryReset(); }

protected:
    void onProcessMono (double* in, double* out, int n) override { modelInterface().processMono (in, out, n); }

private:
    // Through the interface, whatever access the model gives its own overrides.
    CorvaneLib::AudioProcessorLite<double>& modelInterface() noexcept { return *model; }

    std::unique_ptr<Model> model;
};

} // namespace Corvane
