#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/SmoothGlide.h>

#include <atomic>

/** What one cabinet slot plays on one channel: the built-in cabinet's engine or the user file's convolver,
    mono in and out. Both belong to the owner, which also gives them their rate and block size.

    A choice of the other source never steps the signal: the incoming one is cleared, runs primeMillis on
    the input unheard (so it fades in from a running convolution, not from silence), then the two are
    cross-faded over fadeMillis and the outgoing one stops. A choice taken back while the incoming source
    is still primed drops it (nothing of it was heard); one taken back while the cross-fade runs waits for
    it to end and starts over, so a source switched back and forth every block keeps playing the one heard
    until the switching stops. The choice is an atomic word (any thread: the window, or a MIDI binding on
    the audio thread); the audio thread takes it at block start. Processing allocates nothing.
*/
class CabSlotSource : public Corvane::SpecializedAudioProcessor<float>
{
public:
    static constexpr double primeMillis = 30.0;
    static constexpr double fadeMillis = 10.0;

    CabSlotSource (Corvane::AudioProcessor* initial, float sampleRate);

    /** The source to play from the next block on. Any thread. */
    void choose (Corvane::AudioProcessor* source) { wanted.store (source, std::memory_order_release); }
    Corvane::AudioProcessor* getChosen() const { return wanted.load (std::memory_order_acquire); }
    /** Audio thread: the source heard alone, or the outgoing one of a change under way. */
    Corvane::AudioProcessor* getPlaying() const { return playing; }
    /** Audio thread: whether a change of source is under way (primed or cross-faded). */
    bool isChanging() const { return incoming != nullptr; }

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int n) override;
    void onMemoryReset() override;
    float onLatencyRequested() const override;
    void onProcessMono (float* in, float* out, int n) override;

private:
    /** Block start: starts, keeps or drops a change of source. */
    void takeChoice();
    void processPiece (float* in, float* out, int n);

    std::atomic<Corvane::AudioProcessor*> wanted;
    // Audio thread (and outside processing).
    Corvane::AudioProcessor* playing;
    Corvane::AudioProcessor* incoming = nullptr;
    int primeLeft = 0;                       // samples the incoming source still runs unheard
    Corvane::SmoothGlide<float> fade { 0.0f }; // the incoming source's share
    int primeSamples = 1;
    Corvane::TemporaryBufferHolder<float, 2> scratch; // the input's copy and the incoming source's output
};
