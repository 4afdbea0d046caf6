#include <core/cabinet/CabSlotSource.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Corvane;

CabSlotSource::CabSlotSource (AudioProcessor* initial, float sampleRate)
    : SpecializedAudioProcessor<float> (1, 1, sampleRate)
    , wanted (initial)
    , playing (initial)
{
    onSampleRateChange (sampleRate);
}

void CabSlotSource::onSampleRateChange (float rate)
{
    // The sources are the owner's: it gives them the rate and block size itself, all at once.
    const double samples = std::ceil (primeMillis * static_cast<double> (rate) / 1000.0);
    primeSamples = samples >= 1.0 && samples < 1.0e9 ? static_cast<int> (samples) : 1;
    fade.setLength (fadeMillis, static_cast<double> (rate));
}

void CabSlotSource::onBlockSizeChange (int n)
{
    if (n > 0)
        scratch.setBlockSize (std::max (n, scratch.getCapacity()));
}

void CabSlotSource::onMemoryReset()
{
    // Nothing is heard: the chosen source plays from rest at once.
    playing = wanted.load (std::memory_order_acquire);
    incoming = nullptr;
    fade.reset (0.0f);
    if (playing != nullptr)
        playing->resetMemory();
}

float CabSlotSource::onLatencyRequested() const
{
    // Any thread: the chosen source answers (what plays is the audio thread's).
    const AudioProcessor* chosen = getChosen();
    return chosen != nullptr ? chosen->getLatency() : 0.0f;
}

void CabSlotSource::takeChoice()
{
    AudioProcessor* chosen = wanted.load (std::memory_order_acquire);
    if (incoming == nullptr)
    {
        if (chosen == playing || chosen == nullptr)
            return;
        incoming = chosen;
        incoming->resetMemory();
        primeLeft = primeSamples;
        fade.reset (0.0f);
        return;
    }
    if (primeLeft > 0 && chosen == playing)
        incoming = nullptr; // taken back before any of it was heard
    else if (primeLeft <= 0 && ! fade.isGliding() && fade.getCurrent() == 0.0f)
        fade.setTarget (1.0f); // primed: the cross-fade starts with this block
}

void CabSlotSource::onProcessMono (float* in, float* out, int n)
{
    if (n < 1 || playing == nullptr)
        return;
    takeChoice();
    const int piece = scratch.getCapacity();
    for (int done = 0; done < n; done += piece)
        processPiece (in + done, out + done, std::min (piece, n - done));
}

void CabSlotSource::processPiece (float* in, float* out, int n)
{
    if (incoming == nullptr)
    {
        playing->processMono (in, out, n);
        return;
    }
    float* copy = scratch.getBuffer (0);
    float* other = scratch.getBuffer (1);
    std::memcpy (copy, in, sizeof (float) * static_cast<size_t> (n)); // in may be out
    playing->processMono (in, out, n);
    incoming->processMono (copy, other, n);
    if (primeLeft > 0)
    {
        primeLeft -= n;
        return;
    }
    if (! fade.isGliding() && fade.getCurrent() == 0.0f)
        return; // primed in this block's earlier piece: the fade starts with the next block
    for (int i = 0; i < n; ++i)
    {
        const float g = fade.next();
        out[i] = out[i] * (1.0f - g) + other[i] * g;
    }
    if (! fade.isGliding())
    {
        playing = incoming;
        incoming = nullptr;
        fade.reset (0.0f);
    }
}
