/*
 * Keeps a sample rate and a block size and takes each change through the same steps: compare, ask
 * a hook that may refuse, store, then notify twice. The default hooks accept every request and
 * ignore every notification, so a subclass overrides just what it needs.
 */
#include <corvane_audio/processors/AudioComponent.h>

namespace Corvane
{

AudioComponent::AudioComponent (float rate) : sampleRate (rate) {}

AudioComponent::~AudioComponent() = default;

void AudioComponent::setSampleRate (float newRate)
{
    // A NaN never equals anything, so it always goes through the request.
    if (newRate == sampleRate)
        return;

    if (! onSampleRateChangeRequested (newRate).isOK())
        return;

    // The old value is read before the store because the two-argument hook needs it. By the time
    // either hook runs, getSampleRate() already returns the new rate.
    const float oldRate = sampleRate;
    sampleRate = newRate;
    onSampleRateChange (newRate);
    onSampleRateChange (oldRate, newRate);
}

void AudioComponent::setBlockSize (int newSize)
{
    applyBlockSizeChange (newSize);
}

void AudioComponent::applyBlockSizeChange (int newSize)
{
    if (newSize == blockSize)
        return;

    if (! onBlockSizeChangeRequested (newSize).isOK())
        return;

    const int oldSize = blockSize;
    blockSize = newSize;
    onBlockSizeChange (newSize);
    onBlockSizeChange (oldSize, newSize);
}

void AudioComponent::resetMemory()
{
    onMemoryReset();
}

void AudioComponent::copyMemory (const AudioComponent& other)
{
    onMemoryCopy (other);
}

Result AudioComponent::onSampleRateChangeRequested (float)
{
    return Result::OK;
}

Result AudioComponent::onBlockSizeChangeRequested (int)
{
    return Result::OK;
}

void AudioComponent::onSampleRateChange (float) {}
void AudioComponent::onSampleRateChange (float, float) {}
void AudioComponent::onBlockSizeChange (int) {}
void AudioComponent::onBlockSizeChange (int, int) {}
void AudioComponent::onMemoryReset() {}
void AudioComponent::onMemoryCopy (const AudioComponent&) {}

} // namespace Corvane
