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
            const auto s = this->nextStep();
            const T d = this->readTap (L, s);
            L.writeCurrent (this->lineInput (d, x, s));
            out[i] = this->mixOutput (x, d, s);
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
            const auto s = this->nextStep();
            const T dl = this->readTap (L, s);
            const T dr = this->readTap (R, s);
            L.writeCurrent (this->lineInput (dr, x, s));
            R.writeCurrent (static_cast<T> (dl * s.feedback)); // the right line takes no input
            outL[i] = this->mixOutput (x, dl, s);
            outR[i] = this->mixOutput (x, dr, s);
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
            const auto s = this->nextStep();
            const T dl = this->readTap (L, s);
            const T dr = this->readTap (R, s);
            L.writeCurrent (this->lineInput (dr, xL, s));
            R.writeCurrent (this->lineInput (dl, xR, s));
            outL[i] = this->mixOutput (xL, dl, s);
            outR[i] = this->mixOutput (xR, dr, s);
            L.advance();
            R.advance();
        }
    }
};

} // namespace Corvane
