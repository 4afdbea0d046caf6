// The application processor's amplifier section in the whole chain: preparing again (a device restart, a
// new rate or block size) starts the chain from rest, and a model change with the cabinet locked to the
// amplifier fades the model with its cabinet.
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
/** Loud playing: a low note with its octave and twelfth, peaking near full scale. */
float loud (int sample, double rate)
{
    const double t = double (sample) / rate;
    return float (0.5 * std::sin (2.0 * M_PI * 110.0 * t) + 0.25 * std::sin (2.0 * M_PI * 220.0 * t)
                  + 0.2 * std::sin (2.0 * M_PI * 330.0 * t));
}

TEST (ApplicationRestart, PreparingAgainStartsTheWholeChainFromRest)
{
    // Each of the six amplifier models, and the overdrive in front of it, with the delay and the reverb
    // on: after loud playing, releasing and preparing again, silence in gives silence out from the first
    // sample (the chain kept its memory through a restart and played the old note on).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI initialiser;
    for (const double rate : { 44100.0, 192000.0 })
    {
        const int n = 256;
        QRVVelmoraQJAudioApplication p;
        p.setPlayConfigDetails (2, 2, rate, n);
        p.prepareToPlay (rate, n);
        p.setMetadataValue (M::Routing, Variant ("Mono"));
        auto setHost = [&p] (int index, float value) { p.getParameters()[index]->setValueNotifyingHost (value); };
        setHost (P::NoiseGateStatus, 0.0f);
        setHost (P::NoiseGateThreshold, 0.0f);
        setHost (P::DelayStatus, 1.0f);
        setHost (P::ReverbStatus, 1.0f);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (int model = 0; model < 6; ++model)
            for (const bool overdrive : { false, true })
            {
                SCOPED_TRACE ("model " + std::to_string (model) + (overdrive ? " with the overdrive" : "") + " at "
                              + std::to_string (int (rate)) + " Hz");
                setHost (P::AmpModel, (float (model) + 0.5f) / 6.0f);
                setHost (P::OdStatus, overdrive ? 1.0f : 0.0f);
                const int playing = int (0.3 * rate) / n;
                for (int b = 0; b < playing; ++b)
                {
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (0, i, loud (b * n + i, rate));
                    buffer.clear (1, 0, n);
                    p.processBlock (buffer, midi);
                }
                ASSERT_GT (buffer.getMagnitude (0, 0, n), 1e-3f); // it did play

                p.releaseResources();
                p.prepareToPlay (rate, n);
                float peak = 0.0f;
                int at = -1;
                for (int b = 0; b < 16; ++b)
                {
                    buffer.clear();
                    p.processBlock (buffer, midi);
                    for (int i = 0; i < n; ++i)
                        if (std::abs (buffer.getSample (0, i)) > peak)
                        {
                            peak = std::abs (buffer.getSample (0, i));
                            at = b * n + i;
                        }
                }
                EXPECT_LE (peak, 1e-6f) << "at sample " << at;
            }
    }
}

/** The click figure: energy above 4 kHz (fourth-order Butterworth high-pass) of 5 ms windows. */
std::vector<double> windowEnergiesAbove4kHz (const std::vector<float>& x, double rate)
{
    std::vector<double> y (x.begin(), x.end());
    for (const double q : { 0.54119610, 1.30656296 })
    {
        const double w = 2.0 * M_PI * 4000.0 / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha, b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
        const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y)
        {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out;
            v = out;
        }
    }
    const size_t window = size_t (std::lround (0.005 * rate));
    std::vector<double> energies;
    for (size_t start = 0; start + window <= y.size(); start += window)
    {
        double e = 0.0;
        for (size_t i = start; i < start + window; ++i)
            e += y[i] * y[i];
        energies.push_back (e);
    }
    return energies;
}

TEST (ApplicationAmplifier, ModelChangesWithTheCabinetLockedFadeTheModelWithItsCabinet)
{
    // With the cabinet locked to the amplifier a model change changes the cabinet too. Under a 220 Hz
    // sine at -20 dBFS the click figure from 5 ms before a change to the end of the cabinet's fade stays
    // within 3 dB of the loudest steady playing of the outgoing and incoming settings (the model faded in
    // over 5 ms and heard through the old cabinet while that fades out over 200 ms gives up to +4.4 dB).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI initialiser;
    const double rate = 44100.0;
    const int n = 256, segmentBlocks = int (0.6 * rate) / n;
    QRVVelmoraQJAudioApplication p;
    p.setPlayConfigDetails (2, 2, rate, n);
    p.prepareToPlay (rate, n);
    p.setMetadataValue (M::Routing, Variant ("Mono"));
    ASSERT_TRUE (p.setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
    auto setHost = [&p] (int index, float value) { p.getParameters()[index]->setValueNotifyingHost (value); };
    setHost (P::NoiseGateStatus, 0.0f);
    setHost (P::NoiseGateThreshold, 0.0f);
    setHost (P::OdStatus, 0.0f);
    setHost (P::AmpStatus, 1.0f);

    const std::vector<std::vector<int>> sequences = { { 3, 4 }, { 4, 5 }, { 2, 4 }, { 3, 5 }, { 3, 2, 3 }, { 4, 3, 4 } };
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    int t = 0;
    for (const auto& sequence : sequences)
    {
        std::vector<float> out;
        for (const int model : sequence)
        {
            setHost (P::AmpModel, (float (model) + 0.5f) / 6.0f);
            p.getCabSimulator().renderPendingChanges(); // the new cabinet is ready at the next block
            for (int b = 0; b < segmentBlocks; ++b, t += n)
            {
                for (int i = 0; i < n; ++i)
                    buffer.setSample (0, i, 0.1f * float (std::sin (2.0 * M_PI * 220.0 * double (t + i) / rate)));
                buffer.clear (1, 0, n);
                p.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }
        }
        const auto e = windowEnergiesAbove4kHz (out, rate);
        const long window = std::lround (0.005 * rate), segment = long (segmentBlocks * n);
        auto steady = [&] (size_t s) { // the last 150 ms of segment s
            const auto end = e.begin() + ((long (s) + 1) * segment) / window;
            return *std::max_element (end - 31, end - 1);
        };
        for (size_t s = 1; s < sequence.size(); ++s)
        {
            SCOPED_TRACE ("model " + std::to_string (sequence[s - 1]) + " to " + std::to_string (sequence[s]));
            const double reference = std::max ({ steady (s - 1), steady (s), 1e-12 });
            const auto from = e.begin() + (long (s) * segment) / window - 1;
            const double change = *std::max_element (from, from + 52); // to 250 ms after the change
            const double rise = 10.0 * std::log10 (change / reference);
            EXPECT_LT (rise, 3.0) << rise << " dB over steady playing";
        }
    }
}
} // namespace
