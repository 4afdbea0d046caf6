#pragma once

#include <corvane_core/values/Result.h>

namespace Corvane
{

/** A sample rate and a block size, each changed through a refusable request followed by
    change notifications, plus a memory reset and a memory copy that only notify.

    Changes arrive from the thread that prepares playback, never while a block runs.
*/
class AudioComponent
{
public:
    explicit AudioComponent (float sampleRate);
    virtual ~AudioComponent();

    float getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }

    /** Asks onSampleRateChangeRequested(); on success stores the rate and notifies
        onSampleRateChange (newRate), then onSampleRateChange (oldRate, newRate). An equal rate does nothing. */
    virtual void setSampleRate (float newRate);

    /** Same sequence as setSampleRate() for the largest block the owner will pass. */
    virtual void setBlockSize (int newSize);

    /** Clears all processing state through onMemoryReset(). */
    virtual void resetMemory();

    /** Copies processing state from another component of the same kind through onMemoryCopy(). */
    virtual void copyMemory (const AudioComponent& other);

protected:
    virtual Result onSampleRateChangeRequested (float newRate);
    virtual Result onBlockSizeChangeRequested (int newSize);
    virtual void onSampleRateChange (float newRate);
    virtual void onSampleRateChange (float oldRate, float newRate);
    virtual void onBlockSizeChange (int newSize);
    virtual void onBlockSizeChange (int oldSize, int newSize);
    virtual void onMemoryReset();
    virtual void onMemoryCopy (const AudioComponent& other);

    /** The sequence of setBlockSize() without any override in front of it. */
    void applyBlockSizeChange (int newSize);

private:
    float sampleRate;
    int blockSize = 0;
};

} // namespace Corvane
