#pragma once

#include <atomic>
#include <cmath>

/** Stand-in for the level follower of the meters: rises at once to a louder sample, falls towards a
    quieter one by the release coefficient 1 - e^(-1000 / (rate * release ms)). The value is an atomic
    so the views can poll it while the audio thread feeds it. */
class LevelMeter
{
public:
    LevelMeter (float rate, float releaseMillis) : sampleRate (rate) { setReleaseTime (releaseMillis); }

    void setReleaseTime (float millis)
    {
        releaseMillis = millis;
        releaseCoefficient = 1.0f - std::exp (-1000.0f / (sampleRate * releaseMillis));
    }

    void process (float x)
    {
        float v = value.load (std::memory_order_relaxed);
        v = x > v ? x : v + (x - v) * releaseCoefficient;
        value.store (v, std::memory_order_relaxed);
    }

    float getValue() const { return value.load (std::memory_order_relaxed); }
    void setValue (float v) { value.store (v, std::memory_order_relaxed); }
    float getSampleRate() const { return sampleRate; }
    float getReleaseTime() const { return releaseMillis; }
    float getReleaseCoefficient() const { return releaseCoefficient; }

private:
    float sampleRate;
    float releaseMillis = 500.0f;
    float releaseCoefficient = 0.0f;
    std::atomic<float> value { 0.0f };
};
