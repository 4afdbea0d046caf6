/*
 * Feeds the input to a pitch detector while passing or silencing the signal, and turns the
 * detected pitch into a note and a position for display. The processing methods hand samples to
 * the tuner's accumulator; the readers later fetch pitch, confidence and level from the tuner when
 * asked. Parameter changes select the processing mode, set the smoothing or move the note bands.
 * The smoothing coefficients and the reset request are atomics, and the smoothed position itself
 * is touched only by the smoothing step.
 */
#include <models/GuitarTuner.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvane
{

namespace
{
constexpr double twoPi = 6.283185307179586;

Range<float> linearRange (float lo, float hi)
{
    return Range<float> { lo, hi, ScaleType::linear, 0.0f, 0.0f, true, true };
}
} // namespace

GuitarTuner::GuitarTuner (const String& name, float rate)
    : ProgrammableSpecializedAudioProcessor<double> (name, 4, 2, 2, rate)
    , tuner (PitchDetector<double>::normalisedAutocorrelation, windowSize, rate, hopSize, 220.0f)
    , sampleRate (rate)
{
    // The two atomics have no initial value in the class, so they are filled here before
    // registering or loading parameters can lead to a read.
    const double w = twoPi * 800.0 / static_cast<double> (rate);
    smoothingCoefficient.store (w / (w + 1.0));
    smoothingComplement.store (1.0 - w / (w + 1.0));

    // Defaults are fractions of the range: 0.5 of 200 to 800 is 500 Hz, and 0.6 of 200 to 600 is
    // 440 Hz.
    registerParameter (statusParameter, "Status", 0.0f, linearRange (0, 1));
    registerParameter (muteParameter, "Mute", 0.0f, linearRange (0, 1));
    registerParameter (sensitivityParameter, "Sensitivity", 0.5f, linearRange (200, 800));
    registerParameter (calibrationFrequencyParameter, "CalibrationFrequency", 0.6f, linearRange (200, 600));
    reloadProgram();
}

GuitarTuner::~GuitarTuner() = default;

float GuitarTuner::getCalibrationFrequency() const
{
    // Undoes the scaling applied when the calibration parameter changes: a lowest band base of
    // 13.75 times 16 is 220, and divided by 0.5 is 440.
    return static_cast<float> (static_cast<double> (static_cast<float> (tuner.getBand (0).base * 16.0)) / calibrationScale);
}

double GuitarTuner::currentPosition (double pitch, int* band) const
{
    return tuner.getPosition (pitch, band);
}

double GuitarTuner::getCurrentPitchSmoothed()
{
    // Reads and clears the request in one step, so a reset arriving just afterwards is kept for
    // the next call.
    if (resetSmoothing.exchange (false, std::memory_order_relaxed))
        smoothedPosition = 0.0;
    const double position = currentPosition (tuner.getPitch(), nullptr);
    // A one-pole low-pass advanced once per call, so the display's speed depends on how often this
    // is called. With a coefficient of 0.1 and a steady position of 0.5, it goes from 0 to 0.05,
    // then 0.095.
    smoothedPosition = smoothingCoefficient.load (std::memory_order_relaxed) * position
                       + smoothingComplement.load (std::memory_order_relaxed) * smoothedPosition;
    return smoothedPosition;
}

void GuitarTuner::getCurrentState (State& state) const
{
    // Read once, so that position, pitch and note all describe the same value even if the audio
    // thread publishes a new one meanwhile.
    const double f = tuner.getPitch();
    state.position = currentPosition (f, nullptr);
    state.pitch = f;

    const double rounded = static_cast<double> (static_cast<float> (f));
    int note = 0;
    // Pitches outside the bands go to the first or last note. In between, a negative result from
    // the search also becomes note 0, so the index stays valid.
    if (rounded < tuner.getBand (0).frequencyRange.minimum)
        note = 0;
    else if (rounded >= tuner.getBand (Note::numNotes - 1).frequencyRange.maximum)
        note = Note::numNotes - 1;
    else
        note = std::max (tuner.findBand (rounded), 0);
    state.note = note;
    state.noteClass = Note::Class::fromNote (note);

    const auto& accumulator = tuner.getAccumulator();
    state.confidence = static_cast<double> (accumulator.getLastConfidence());
    state.level = static_cast<double> (accumulator.getLastLevel());
    state.hasPitch = f > 0.0 && state.confidence > 0.0 && state.level >= minimumLevel;
}

void GuitarTuner::setSmoothingCutoff (double hertz)
{
    // For 500 Hz at 44100, w is about 0.0712 and the coefficient 0.0665. The two weights add up to
    // 1, so a steady position is reproduced unscaled.
    const double w = hertz * twoPi / static_cast<double> (sampleRate);
    const double c = w / (w + 1.0);
    smoothingCoefficient.store (c, std::memory_order_relaxed);
    smoothingComplement.store (1.0 - c, std::memory_order_relaxed);
}

void GuitarTuner::onParameterValueChange (int index, float)
{
    switch (index)
    {
        case statusParameter:
        case muteParameter:
        {
            // The mode depends on both switches, so a change of either reads both again. Off wins
            // over mute: with status below 0.5 the tuner is bypassed whatever mute says.
            const bool on = getParameterValue (statusParameter) >= 0.5f;
            const bool muted = getParameterValue (muteParameter) >= 0.5f;
            setProcessingMode (! on ? ProcessingMode::Bypass : (muted ? ProcessingMode::Mute : ProcessingMode::Active));
            break;
        }
        case sensitivityParameter:
            setSmoothingCutoff (static_cast<double> (getParameterValueInRange (sensitivityParameter)));
            break;
        case calibrationFrequencyParameter:
        {
            const double c = static_cast<double> (getParameterValueInRange (calibrationFrequencyParameter));
            // 440 Hz becomes 220 and then 13.75, four octaves lower; getCalibrationFrequency
            // reverses this.
            tuner.setBase (static_cast<float> (c * calibrationScale) * 0.0625f);
            break;
        }
        default:
            break;
    }
}

void GuitarTuner::onSampleRateChange (float rate)
{
    tuner.setSampleRate (rate);
    // Recovers the cut-off from the coefficient, which needs the old sample rate, so this must
    // come before sampleRate is overwritten. The limit keeps 1 - alpha from reaching zero. A
    // coefficient of 0.0665 at 44100 gives back 500 Hz, which at 96000 becomes about 0.0317.
    const double alpha = std::min (smoothingCoefficient.load (std::memory_order_relaxed), 0.999999);
    const float cutoff = static_cast<float> (alpha / ((1.0 - alpha) * twoPi / static_cast<double> (sampleRate)));
    sampleRate = rate;
    setSmoothingCutoff (static_cast<double> (cutoff));
}

void GuitarTuner::onMemoryReset()
{
    tuner.getAccumulator().reset();
    // The smoothed position belongs to the message thread: it is cleared at its next step.
    resetSmoothing.store (true, std::memory_order_relaxed);
}

void GuitarTuner::onProcessMono (double* in, double* out, int n)
{
    tuner.getAccumulator().accumulate (in, n);
    // memmove allows overlapping buffers, and a negative length copies nothing.
    if (out != in)
        std::memmove (out, in, sizeof (double) * static_cast<size_t> (std::max (n, 0)));
}

void GuitarTuner::onProcessMonoToStereo (double* in, double* outL, double* outR, int n)
{
    onProcessMono (in, outL, n);
    if (outR != outL)
        std::memmove (outR, outL, sizeof (double) * static_cast<size_t> (std::max (n, 0)));
}

void GuitarTuner::onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n)
{
    // Only the left channel is analysed; the right one is just passed through.
    tuner.getAccumulator().accumulate (inL, n);
    if (outL != inL)
        std::memmove (outL, inL, sizeof (double) * static_cast<size_t> (std::max (n, 0)));
    if (outR != inR)
        std::memmove (outR, inR, sizeof (double) * static_cast<size_t> (std::max (n, 0)));
}

void GuitarTuner::onProcessMonoMute (double* in, double* out, int n)
{
    // Must run before the fill: when in and out are the same buffer, silencing first would leave
    // the detector nothing to hear.
    tuner.getAccumulator().accumulate (in, n);
    std::fill (out, out + std::max (n, 0), 0.0);
}

void GuitarTuner::onProcessMonoToStereoMute (double* in, double* outL, double* outR, int n)
{
    // The application never runs the tuner mono to stereo; analysing here too keeps every muted road alike.
    tuner.getAccumulator().accumulate (in, n);
    std::fill (outL, outL + std::max (n, 0), 0.0);
    std::fill (outR, outR + std::max (n, 0), 0.0);
}

void GuitarTuner::onProcessStereoMute (double* inL, double* inR, double* outL, double* outR, int n)
{
    // Left channel only, as when unmuted, and again before the outputs are cleared.
    tuner.getAccumulator().accumulate (inL, n);
    std::fill (outL, outL + std::max (n, 0), 0.0);
    std::fill (outR, outR + std::max (n, 0), 0.0);
}

} // namespace Corvane
