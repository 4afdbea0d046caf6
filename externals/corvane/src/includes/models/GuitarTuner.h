#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/Tuner.h>

#include <atomic>

namespace Corvane
{

/** The tuner at the head of the chain. While on it passes the signal through (or silences it while
    muted) and analyses the input: every 1024 samples the pitch of the last 4096 samples.

    Parameters: 0 "Status" (on at 0.5), 1 "Mute" (0.5), 2 "Sensitivity" (200 .. 800 Hz, the cut-off of the
    smoothing of the displayed position), 3 "CalibrationFrequency" (200 .. 600 Hz, the pitch of A).

    Threads: processing on the audio thread; the readers (getCurrentState, getCurrentPitchSmoothed,
    getCalibrationFrequency) and parameter changes on the message thread. The pitch is one atomic word.
*/
class GuitarTuner : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum ParameterIndex
    {
        statusParameter = 0,
        muteParameter,
        sensitivityParameter,
        calibrationFrequencyParameter
    };

    static constexpr int windowSize = 4096;
    static constexpr int hopSize = 1024;

    /** The reading given to the views. */
    struct State
    {
        double position = 0.0; // 0 .. 1 inside the band, 0.5 at its centre
        double pitch = 0.0;    // Hz
        int note = 0;          // band 0 .. 87
        int noteClass = 0;     // 0 (A) .. 11 (G#)
        double confidence = 0.0; // the detector's, 0 .. 1
        double level = 0.0;      // the analysed window's peak
        /** Whether the window carried a pitch at all: a pitch found with some confidence in a signal of at
            least minimumLevel. Without one, pitch and note are the detector's stand-in for silence and
            name no note the player played. */
        bool hasPitch = false;
    };

    /** The peak level (about -60 dBFS) below which the input counts as silence. */
    static constexpr double minimumLevel = 0.001;

    GuitarTuner (const String& name, float sampleRate);
    ~GuitarTuner() override;

    /** The calibration frequency in hertz (440 by default). */
    float getCalibrationFrequency() const;

    /** One smoothing step towards the current in-band position; returns the smoothed position. */
    double getCurrentPitchSmoothed();

    void getCurrentState (State& state) const;

    double getSmoothingCoefficient() const { return smoothingCoefficient.load (std::memory_order_relaxed); }
    const Tuner<double>& getTuner() const { return tuner; }

protected:
    void onSampleRateChange (float rate) override;
    void onMemoryReset() override;
    void onProcessMono (double* in, double* out, int n) override;
    void onProcessMonoToStereo (double* in, double* outL, double* outR, int n) override;
    void onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n) override;
    void onProcessMonoMute (double* in, double* out, int n) override;
    void onProcessMonoToStereoMute (double* in, double* outL, double* outR, int n) override;
    void onProcessStereoMute (double* inL, double* inR, double* outL, double* outR, int n) override;
    void onParameterValueChange (int index, float value) override;

private:
    void setSmoothingCutoff (double hertz);
    double currentPosition (double pitch, int* band) const;

    Tuner<double> tuner;
    std::atomic<double> smoothingCoefficient;
    std::atomic<double> smoothingComplement;
    double smoothedPosition = 0.0; // message thread
    float sampleRate;
    double calibrationScale = 0.5;
    std::atomic<bool> resetSmoothing { false };
};

} // namespace Corvane
