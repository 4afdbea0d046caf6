#pragma once

#include <corvane_dsp/EnvelopeDetector.h>

#include <cmath>

namespace Corvane
{

/** The common state of the dynamics processors: a threshold (linear and in dB), an attack and a release
    time constant, each held by an envelope detector (time and coefficient), and the current gain.
    Built with threshold 0 dB, attack 10 ms, release 100 ms at 44100 Hz, gain 0. */
template <typename T>
class BaseDynamicProcessor
{
public:
    BaseDynamicProcessor()
        : attackDetector (44100.0f, T (10))
        , releaseDetector (44100.0f, T (100))
    {
    }

    virtual ~BaseDynamicProcessor() = default;

    virtual void setAttack (T millis) { attackDetector.setTime (millis); }
    virtual T getAttack() const { return attackDetector.getTime(); }
    virtual void setRelease (T millis) { releaseDetector.setTime (millis); }
    virtual T getRelease() const { return releaseDetector.getTime(); }

    virtual void setAttackAndRelease (T attackMillis, T releaseMillis)
    {
        setAttack (attackMillis);
        setRelease (releaseMillis);
    }

    /** Stores the threshold in dB and its linear amplitude 10^(dB / 20). */
    virtual void setThreshold (T dB)
    {
        thresholdDecibels = dB;
        threshold = std::pow (T (10), T (0.05) * dB);
    }
    virtual T getThreshold() const { return thresholdDecibels; }
    T getLinearThreshold() const { return threshold; }

    virtual void setSampleRate (float rate)
    {
        attackDetector.setSampleRate (rate);
        releaseDetector.setSampleRate (rate);
    }

    virtual void resetMemory()
    {
        gain = T (0);
        attackDetector.resetMemory();
        releaseDetector.resetMemory();
    }

    T getAttackCoefficient() const { return attackDetector.getCoefficient(); }
    T getReleaseCoefficient() const { return releaseDetector.getCoefficient(); }
    T getGain() const { return gain; }
    /** Puts the gain where it should start from (0 closed, 1 open); processing moves on from there. */
    void setGain (T value) { gain = value; }

protected:
    T threshold = T (1);
    T thresholdDecibels = T (0);
    EnvelopeDetector<T> attackDetector;
    EnvelopeDetector<T> releaseDetector;
    T gain = T (0);
};

} // namespace Corvane
