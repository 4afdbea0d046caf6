#pragma once

#include <corvane_audio/dsp/BaseMultichannelDelayEffect.h>

namespace Corvane
{

/** Ping-pong delay: two lines whose feedback crosses from each into the other, so echoes alternate
    between left and right. Mono plays the left line only. */
template <typename T>
class PingPongDelayEffect : public BaseMultichannelDelayEffect<T, 2>
{
public:
    PingPongDelayEffect (const String& name, int parameterCount, double minimumDelayMs, double maximumDelayMs,
                         float sampleRate)
        : BaseMultichannelDelayEffect<T, 2> (name, parameterCount, minimumDelayMs, maximumDelayMs, sampleRate)
    {
        rightInput.setLength (this->glideMillis, static_cast<double> (sampleRate));
    }

protected:
    void onSampleRateChange (float rate) override
    {
        BaseMultichannelDelayEffect<T, 2>::onSampleRateChange (rate);
        rightInput.setLength (this->glideMillis, static_cast<double> (rate));
    }

    void onProcessMono (T* in, T* out, int n) override
    {
        this->prepareBlock();
        // The right line runs as a copy of the left one, so a switch to the stereo paths finds both lines
        // as they would be and the left line's feedback, crossing over from the right one, does not step.
        auto& L = this->lines[0];
        auto& R = this->lines[1];
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const auto s = this->nextStep();
            const T d = this->readTap (L, s);
            const T into = this->lineInput (d, x, s);
            L.writeCurrent (into);
            R.writeCurrent (into);
            out[i] = this->mixOutput (x, d, s);
            L.advance();
            R.advance();
        }
        rightInput.reset (1.0);
    }

    void onProcessMonoToStereo (T* in, T* outL, T* outR, int n) override
    {
        this->prepareBlock();
        // The right line takes no input; after mono blocks, where it took the left one's, the input leaves
        // it over a glide.
        if (! this->isSounding())
            rightInput.reset (0.0);
        rightInput.setTarget (0.0);
        auto& L = this->lines[0];
        auto& R = this->lines[1];
        for (int i = 0; i < n; ++i)
        {
            const T x = in[i];
            const auto s = this->nextStep();
            const T dl = this->readTap (L, s);
            const T dr = this->readTap (R, s);
            L.writeCurrent (this->lineInput (dr, x, s));
            R.writeCurrent (static_cast<T> (dl * s.feedback + x * s.enable * s.intake * rightInput.next()));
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

private:
    /** Audio thread: how much of the input the right line takes in the mono-to-stereo path. */
    SmoothGlide<double> rightInput { 0.0 };
};

} // namespace Corvane
