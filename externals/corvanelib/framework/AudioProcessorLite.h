#pragma once

#include <cstring>

namespace CorvaneLib
{

/** The light processor every circuit model implements: a flat table of normalised parameters, an own
    status and a master status (10 active, 11 bypass), and three processing entries that dispatch through
    member-function pointers chosen when a status changes (never tested per block).

    It owns nothing but its table and allocates nothing after construction. Its operations on one object
    must not overlap: the owner never changes a parameter, status or rate while the object processes. */
template <typename SampleType>
class AudioProcessorLite
{
public:
    static constexpr int statusActive = 10;
    static constexpr int statusBypass = 11;

    struct Parameter
    {
        int id = -1;
        const char* name = nullptr;
        float value = 0.5f;
        float defaultValue = 0.5f;
    };

    AudioProcessorLite (float rate, int rows)
        : sampleRate (rate), parameters (new Parameter[rows > 0 ? rows : 0]), numParameters (rows > 0 ? rows : 0)
    {
    }

    virtual ~AudioProcessorLite() { delete[] parameters; }

    AudioProcessorLite (const AudioProcessorLite&) = delete;
    AudioProcessorLite& operator= (const AudioProcessorLite&) = delete;

    void processMono (SampleType* in, SampleType* out, int n) { (this->*processMonoFunction) (in, out, n); }
    void processMonoToStereo (SampleType* in, SampleType* outLeft, SampleType* outRight, int n)
    {
        (this->*processMonoToStereoFunction) (in, outLeft, outRight, n);
    }
    void processStereo (SampleType* inLeft, SampleType* inRight, SampleType* outLeft, SampleType* outRight, int n)
    {
        (this->*processStereoFunction) (inLeft, inRight, outLeft, outRight, n);
    }

    virtual void onSampleRateChange (float) {}
    virtual void onBlockSizeChange (int) {}
    virtual void onParameterValueChange (int, float) {}
    virtual void onMemoryReset() {}

    /** Stores the value in row index and calls the hook, even when unchanged; other indices do nothing. */
    void setParameterValue (int index, float value)
    {
        if (index < 0 || index >= numParameters)
            return;
        parameters[index].value = value;
        onParameterValueChange (index, value);
    }

    float getParameterValue (int index) const
    {
        return index >= 0 && index < numParameters ? parameters[index].value : 0.0f;
    }

    int getNumParameters() const { return numParameters; }

    void setStatus (int code)
    {
        if (status == code)
            return;
        status = code;
        refreshProcessingFunctions();
    }

    void setMasterStatus (int code)
    {
        if (masterStatus == code)
            return;
        masterStatus = code;
        refreshProcessingFunctions();
    }

    int getStatus() const { return status; }
    int getMasterStatus() const { return masterStatus; }

    /** A normalised status value: from 0.5 up active, anything else (NaN included) bypass. */
    static int statusFromValue (float v) { return v >= 0.5f ? statusActive : statusBypass; }

    float sampleRate;
    int blockSize = 0;
    Parameter* parameters;
    int numParameters;
    int masterStatus = statusActive;
    int status = statusActive;

protected:
    /** Names row k of the table: {k, name, default, default}. */
    void nameParameter (int k, const char* name, float defaultValue)
    {
        if (k < 0 || k >= numParameters)
            return;
        parameters[k] = Parameter{k, name, defaultValue, defaultValue};
    }

    virtual void onProcessMono (SampleType*, SampleType*, int) {}
    virtual void onProcessMonoToStereo (SampleType*, SampleType*, SampleType*, int) {}
    virtual void onProcessStereo (SampleType*, SampleType*, SampleType*, SampleType*, int) {}

    virtual void onProcessMonoBypass (SampleType* in, SampleType* out, int n)
    {
        copy (in, out, n);
    }
    virtual void onProcessMonoToStereoBypass (SampleType* in, SampleType* outLeft, SampleType* outRight, int n)
    {
        copy (in, outLeft, n);
        copy (in, outRight, n);
    }
    virtual void onProcessStereoBypass (SampleType* inLeft, SampleType* inRight, SampleType* outLeft,
                                        SampleType* outRight, int n)
    {
        copy (inLeft, outLeft, n);
        copy (inRight, outRight, n);
    }

private:
    using MonoFunction = void (AudioProcessorLite::*) (SampleType*, SampleType*, int);
    using MonoToStereoFunction = void (AudioProcessorLite::*) (SampleType*, SampleType*, SampleType*, int);
    using StereoFunction = void (AudioProcessorLite::*) (SampleType*, SampleType*, SampleType*, SampleType*, int);

    static void copy (const SampleType* in, SampleType* out, int n)
    {
        if (n > 0 && in != out)
            std::memmove (out, in, sizeof (SampleType) * static_cast<size_t> (n));
    }

    void refreshProcessingFunctions()
    {
        const int effective = masterStatus == statusActive ? status : masterStatus;
        if (effective == statusActive)
        {
            processMonoFunction = &AudioProcessorLite::onProcessMono;
            processMonoToStereoFunction = &AudioProcessorLite::onProcessMonoToStereo;
            processStereoFunction = &AudioProcessorLite::onProcessStereo;
        }
        else if (effective == statusBypass)
        {
            processMonoFunction = &AudioProcessorLite::onProcessMonoBypass;
            processMonoToStereoFunction = &AudioProcessorLite::onProcessMonoToStereoBypass;
            processStereoFunction = &AudioProcessorLite::onProcessStereoBypass;
        }
    }

    MonoFunction processMonoFunction = &AudioProcessorLite::onProcessMono;
    MonoToStereoFunction processMonoToStereoFunction = &AudioProcessorLite::onProcessMonoToStereo;
    StereoFunction processStereoFunction = &AudioProcessorLite::onProcessStereo;
};

} // namespace CorvaneLib
