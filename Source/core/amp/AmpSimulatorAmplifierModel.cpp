#include <core/amp/AmpSimulator.h>

#include <algorithm>
#include <cmath>

AmpSimulator::AmplifierModel::AmplifierModel (ModelPointer wrapper, ChainPointer input, ChainPointer output,
                                             double gain, float sampleRate)
    : Corvane::ProgrammableSpecializedAudioProcessor<double> (Corvane::String (""), wrapper->getNumParameters(), 1, 1,
                                                              sampleRate)
    , model (wrapper)
    , inputFilters (input)
    , outputFilters (output)
    , outputGain (gain)
{
}

void AmpSimulator::AmplifierModel::onSampleRateChange (float rate)
{
    model->sampleRate = rate;
    model->onSampleRateChange (rate);
    for (FilterChain* chain : {inputFilters.get(), outputFilters.get()})
        for (int s = 0; s < chain->size(); ++s)
        {
            (*chain)[s].sampleRate = rate;
            (*chain)[s].updateCoefficients(); // the stage's memory stays as it is
        }
}

void AmpSimulator::AmplifierModel::onMemoryReset()
{
    model->onMemoryReset();
    inputFilters->resetMemory();
    outputFilters->resetMemory();
}

namespace
{
/** Whether every stage of a chain passes the signal unchanged: a stage whose numerator equals its
    denominator (a peaking stage at 0 dB, as the models without a voiced stage have) and no dry share. */
bool passesUnchanged (const AmpSimulator::AmplifierModel::FilterChain& chain)
{
    constexpr double tolerance = 1.0e-12;
    for (int s = 0; s < chain.size(); ++s)
    {
        const auto& f = chain[s];
        if (f.mix != 1.0f || std::abs (f.b0 - 1.0) > tolerance || std::abs (f.b1 - f.a1) > tolerance
            || std::abs (f.b2 - f.a2) > tolerance)
            return false;
    }
    return true;
}

/** Runs a chain, or for a chain that passes the signal unchanged copies it and brings each stage's memory
    to what running it would leave (its last inputs, equal to its last outputs). */
void runChain (AmpSimulator::AmplifierModel::FilterChain& chain, const double* in, double* out, int n)
{
    if (n <= 0)
        return;
    if (! passesUnchanged (chain))
    {
        chain.process (in, out, n);
        return;
    }
    if (out != in)
        std::copy (in, in + n, out);
    for (int s = 0; s < chain.size(); ++s)
    {
        auto& f = chain[s];
        f.x2 = f.y2 = n >= 2 ? in[n - 2] : f.x1;
        f.x1 = f.y1 = in[n - 1];
    }
}
} // namespace

void AmpSimulator::AmplifierModel::onProcessMono (double* in, double* out, int n)
{
    runChain (*inputFilters, in, out, n);
    model->processMono (out, out, n);
    runChain (*outputFilters, out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] *= outputGain;
}

void AmpSimulator::AmplifierModel::onParameterValueChange (int index, float value)
{
    model->setParameterValue (index, value);
}
