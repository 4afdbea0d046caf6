#pragma once

#include <corvane_audio/dsp/BaseMultichannelDelayEffect.h>

namespace Corvane
{

/** Ping-pong delay: two lines whose feedback crosses from each into the other, so echoes alternate
    between left and right. Mono uses the left line only. */
template <typename T>
class PingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2>
{
public:
    PingPongDelayEffect (const String& name, int parameterCount, double minimumDelayMs, double maximumDelayMs,
                         float sampleRate)
        : BaseMultichannelDelayEffect<T, 2> (name, parameterCount, minimumDelayMs, maximumDelayMs, sampleRate)
    {
    }

protected:
    void onProcessMono (T* in, T* out, int n) override
    {
        this->prepareBlock();
        auto& L = this->lines[0];
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const T d = L.readCurrent();
            L.writeCurrent (static_cast<T> (d * this->getFeedbackGain() + x));
            out[i] = static_cast<T> (d * this->getWetGain() + x * this->getDryGain());
            L.advance();
        }
    }

    void onProcessMonoToStereo (T* in, T* outL, T* outR, int n) override
    {
        this->prepareBlock();
        auto& L = this->lines[0];
        auto& R = this->lines[1];
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const double fb = this->getFeedbackGain();
            const double wet = this->getWetGain();
            const double dry = this->getDryGain();
            const T dl = L.readCurrent();
            const T dr = R.readCurrent();
            L.writeCurrent (static_cast<T> (dr * fb + x));
            R.writeCurrent (static_cast<T> (dl * fb)); // the right line takes no input
            outL[i] = static_cast<T> (dl * wet + x * dry);
            outR[i] = static_cast<T> (dr * wet + x * dry);
            L.advance();
            R.advance();
        }
    }

    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        this->prepareBlock();
        auto& L = this->lines[0];
        auto& R = this->lines[1];
        for (int i = 0; i < n; ++i)
        {
            const T xL = inL[i];
            const T xR = inR[i];
            const double fb = this->getFeedbackGain();
            const double wet = this->getWetGain();
            const double dry = this->getDryGain();
            const T dl = L.readCurrent();
            const T dr = R.readCurrent();
            L.writeCurrent (static_cast<T> (dr * fb + xL));
            R.writeCurrent (static_cast<T> (dl * fb + xR));
            outL[i] = static_cast<T> (dl * wet + xL * dry);
            outR[i] = static_cast<T> (dr * wet + xR * dry);
            L.advance();
            R.advance();
        }
    }
};

} // namespace Corvane
