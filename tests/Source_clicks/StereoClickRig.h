#pragma once

// The whole application processor playing a steady 220 Hz note into both inputs, block by block, with both
// output channels measured by the click figure: the energy above 4 kHz (4th-order high-pass) in 5 ms
// windows, from 5 ms before a change to 30 ms after it, against the loudest 5 ms window of steady playing.
#include "QRVVelmoraQJAudioApplication.h"

#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing
{

class StereoClickRig
{
public:
    /** How a cabinet change is rendered: by hand right after each change and each block (as soon as
        the renderer could have it), or by the renderer's own thread while blocks come at a device's pace. */
    enum class Cabinets
    {
        settledByHand,
        ownThread
    };

    StereoClickRig (double sampleRate, int samplesPerBlock, Cabinets c = Cabinets::settledByHand)
        : rate (sampleRate), blockSize (samplesPerBlock), cabinets (c), highPasses { HighPass4k (rate), HighPass4k (rate) }
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        processor->setIdleSkipEnabled (false);
        // The gate stays off: a steady note must pass unchanged.
        auto& banks = processor->getProgramBanks();
        for (int b = 0; b < banks.size(); ++b)
            for (int i = 0; i < banks[b].size(); ++i)
                banks[b][i].setParameterValue (ApplicationParameters::NoiseGateThreshold, 0.0f);
        for (auto& e : energy)
            e.push_back (0.0);
        buffer.setSize (2, blockSize);
        nextBlockTime = std::chrono::steady_clock::now();
    }

    ~StereoClickRig()
    {
        processor.reset();
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& get() { return *processor; }

    void settleCabinets()
    {
        if (cabinets == Cabinets::settledByHand)
            processor->getCabSimulator().renderPendingChanges();
    }

    void setHost (int index, float value)
    {
        processor->getParameters()[index]->setValueNotifyingHost (value);
        settleCabinets();
    }

    void selectPreset (int bank, int index)
    {
        auto& banks = processor->getProgramBanks();
        processor->setCurrentBank (banks[bank].getName(), false);
        processor->setCurrentProgram (index, true);
        settleCabinets();
    }

    /** Plays blocks; check, if given, runs after each (between blocks, as the audio thread sees them). */
    void play (int blocks, const std::function<void()>& check = {})
    {
        const auto period = std::chrono::microseconds (static_cast<long long> (1e6 * blockSize / rate));
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
            settleCabinets();
            for (int c = 0; c < 2; ++c)
            {
                const float* y = buffer.getReadPointer (c);
                out[c].insert (out[c].end(), y, y + blockSize);
                for (int i = 0; i < blockSize; ++i)
                {
                    const double h = highPasses[c].process (static_cast<double> (y[i]));
                    energy[c].push_back (energy[c].back() + h * h);
                }
            }
            if (check)
                check();
            if (cabinets == Cabinets::ownThread)
            {
                nextBlockTime += period;
                std::this_thread::sleep_until (nextBlockTime);
            }
        }
    }

    void playMillis (double ms) { play (std::max (1, int (std::ceil (ms * rate / 1000.0 / blockSize)))); }

    long long now() const { return static_cast<long long> (out[0].size()); }
    long long millis (double ms) const { return static_cast<long long> (std::llround (ms * rate / 1000.0)); }

    /** The loudest 5 ms window of either channel starting in [from, to), above a floor of -120 dBFS a sample. */
    double loudestWindow (long long from, long long to) const
    {
        const long long w = millis (5.0);
        double loudest = double (w) * 1e-12;
        for (const auto& e : energy)
            for (long long s = std::max (0LL, from); s < to && s + w <= now(); ++s)
                loudest = std::max (loudest, e[size_t (s + w)] - e[size_t (s)]);
        return loudest;
    }

    /** Steady playing: the last 100 ms. */
    double steadyWindow() const { return loudestWindow (now() - millis (100.0), now()); }

    /** The windows around a change made at sample at (or a run of changes from at to last). */
    double changeWindow (long long at, long long last) const
    {
        return loudestWindow (at - millis (5.0), last + millis (30.0) - millis (5.0) + 1);
    }

    static double riseDb (double change, double reference) { return 10.0 * std::log10 (change / reference); }

    /** A channel's samples as played. */
    const std::vector<float>& channel (int c) const { return out[c]; }

    /** The rms of both channels together over samples [from, to). */
    double rms (long long from, long long to) const
    {
        double s = 0.0;
        for (const auto& c : out)
            for (long long i = std::max (0LL, from); i < std::min (to, now()); ++i)
                s += double (c[size_t (i)]) * double (c[size_t (i)]);
        return std::sqrt (s / double (std::max (1LL, 2 * (to - from))));
    }

    double sampleRate() const { return rate; }

private:
    /** The note: 220 Hz at -20 dBFS, phase-continuous over the whole run. */
    float next() { return static_cast<float> (0.1 * std::sin (2.0 * M_PI * 220.0 * double (position++) / rate)); }

    double rate;
    int blockSize;
    Cabinets cabinets;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    HighPass4k highPasses[2];
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long position = 0;
    std::vector<float> out[2];
    std::vector<double> energy[2]; ///< running sums of each channel's squared high-passed output
    std::chrono::steady_clock::time_point nextBlockTime;
};

} // namespace Corvane::Testing
