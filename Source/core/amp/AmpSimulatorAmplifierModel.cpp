#include <core/amp/AmpSimulator.h>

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

void AmpSimulator::AmplifierModel::onProcessMono (double* in, double* out, int n)
{
    inputFilters->process (in, out, n);
    model->processMono (out, out, n);
    outputFilters->process (out, out, n);
    for (int i = 0; i < n; ++i)
        out[i] *= outputGain;
}

void AmpSimulator::AmplifierModel::onParameterValueChange (int index, float value)
{
    model->setParameterValue (index, value);
}
