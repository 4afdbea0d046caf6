// The application processor's amplifier section in the whole chain: preparing again (a device restart, a
// new rate or block size) starts the chain from rest, and a model change with the cabinet locked to the
// amplifier fades the model with its cabinet.
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Corvane::Variant;
using Corvane::Testing::windowEnergiesAbove4kHz;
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


TEST (ApplicationAmplifier, ModelChangesWithTheCabinetLockedFadeTheModelWithItsCabinet)
{
    // With the cabinet locked to the amplifier a model change changes the cabinet too. Under a 220 Hz
    // sine at -20 dBFS the click figure from 5 ms before a change to the end of the cabinet's fade stays
    // within 3 dB of the loudest steady playing of the outgoing and incoming settings, and the model fades
    // while the cabinet does (a model faded in over 5 ms, before the new cabinet is even ready, is heard
    // through the old cabinet: +2.8 dB here from 4 to 5, more with other signals).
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
            for (int b = 0; b < segmentBlocks; ++b, t += n)
            {
                // The new cabinet is rendered off the audio thread: it is ready some blocks later (here
                // 8, 46 ms, unless the rendering thread is quicker).
                if (b == 8)
                    p.getCabSimulator().renderPendingChanges();
                for (int i = 0; i < n; ++i)
                    buffer.setSample (0, i, 0.1f * float (std::sin (2.0 * M_PI * 220.0 * double (t + i) / rate)));
                buffer.clear (1, 0, n);
                p.processBlock (buffer, midi);
                // The outgoing model plays alone until the cabinet starts fading, and both fades run together.
                const bool cabinetFading = p.getCabSimulator().isCabinetFading();
                const bool modelFading = p.getAmpSimulator (0).isFadingBetweenModels();
                if (b < 24 && ! cabinetFading)
                    EXPECT_FALSE (modelFading) << "block " << b;
                if (b >= 4 && b < 24 && cabinetFading)
                    EXPECT_TRUE (modelFading || p.getAmpSimulator (0).hasHeldSelection()) << "block " << b;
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
