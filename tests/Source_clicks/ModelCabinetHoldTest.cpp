// A model change that brings its own cabinet, played in stereo: both amplifiers must hold the new model
// until the new cabinet starts fading in and then change together, whichever block falls between the
// steps that hand the change over, so the two channels never play different models and neither plays
// the new model through the old cabinet.
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
constexpr int holdBlock = 256;
constexpr double holdRate = 48000.0;

float holdModelValue (int model) { return (float (model) + 0.5f) / 6.0f; }

/** The processor in stereo routing, the same 220 Hz sine into both inputs; the amplifier and the cabinet
    locked to it on, the gate, the overdrive and the effects off, so both channels run the same chain. */
class StereoRig
{
public:
    StereoRig()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, holdRate, holdBlock);
        processor->prepareToPlay (holdRate, holdBlock);
        processor->setIdleSkipEnabled (false);
        EXPECT_TRUE (processor->setMetadataValue (M::Routing, Variant ("Stereo")).isOK());
        for (int index : { P::NoiseGateStatus, P::NoiseGateThreshold, P::OdStatus, P::DelayStatus, P::ReverbStatus })
            setHost (index, 0.0f);
        setHost (P::AmpStatus, 1.0f);
        setHost (P::CabStatus, 1.0f);
        setHost (P::AmpModel, holdModelValue (1));
        EXPECT_TRUE (processor->setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
        processor->getCabSimulator().renderPendingChanges();
    }

    ~StereoRig()
    {
        processor.reset();
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& get() { return *processor; }

    void setHost (int index, float value) { processor->getParameters()[index]->setValueNotifyingHost (value); }

    /** One block; after it, check() sees the processor (between blocks, as the audio thread would). */
    void play (const std::function<void()>& check = {})
    {
        for (int i = 0; i < holdBlock; ++i)
        {
            const float x = 0.1f * float (std::sin (2.0 * M_PI * 220.0 * double (position++) / holdRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out[c].insert (out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + holdBlock);
        if (check)
            check();
    }

    /** rms(left - right) / rms(left) over the last `samples` samples. */
    double channelDifference (size_t samples) const
    {
        double d = 0.0, l = 0.0;
        for (size_t i = out[0].size() - samples; i < out[0].size(); ++i)
        {
            d += (out[0][i] - out[1][i]) * double (out[0][i] - out[1][i]);
            l += double (out[0][i]) * out[0][i];
        }
        return std::sqrt (d / std::max (l, 1e-30));
    }

    /** The worst click figure of either channel over the recording from sample `from` on, against its
        own last 100 ms of steady playing, in dB. */
    double worstRiseDb (size_t from) const
    {
        double worst = -1000.0;
        for (const auto& channel : out)
        {
            const auto e = Corvane::Testing::windowEnergiesAbove4kHz (channel, holdRate);
            const size_t window = size_t (std::lround (0.005 * holdRate));
            const double steady = std::max (*std::max_element (e.end() - 20, e.end()), 1e-12);
            const double before = *std::max_element (e.begin() + long (from / window) - 40, e.begin() + long (from / window));
            for (size_t w = from / window; w < e.size(); ++w)
                worst = std::max (worst, 10.0 * std::log10 (e[w] / std::max (steady, before)));
        }
        return worst;
    }

    size_t recorded() const { return out[0].size(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    juce::AudioBuffer<float> buffer { 2, holdBlock };
    juce::MidiBuffer midi;
    long long position = 0;
    std::vector<float> out[2];
};

// The message thread's steps for a model change with the cabinet locked, replayed one at a time with a
// block after each (the hold, the left amplifier's model, the right one's, the cabinet), the cabinet then
// rendered by hand. Neither amplifier may start its fade before the cabinet's begins; after a second both
// channels play the new model alike.
TEST (ModelCabinetHold, StereoAmplifiersWaitForTheCabinetWhateverBlockFallsBetweenTheSteps)
{
    StereoRig rig;
    auto& p = rig.get();
    for (int b = 0; b < int (holdRate / holdBlock); ++b)
        rig.play();
    const double before = rig.channelDifference (size_t (0.1 * holdRate));
    ASSERT_LT (before, 1e-4) << "the two channels differ before any change";

    const int from = 1, to = 4;
    bool cabinetHeard = false;
    auto noModelBeforeItsCabinet = [&] {
        cabinetHeard = cabinetHeard || p.getCabSimulator().isCabinetFading();
        for (int i = 0; i < 2; ++i)
            if (! cabinetHeard && p.getAmpSimulator (i).isFadingBetweenModels())
                ADD_FAILURE() << "amplifier " << i << " fades before its cabinet";
    };
    const size_t changeAt = rig.recorded();
    {
        const ModelCabinetHold::Ticket ticket (p.getModelCabinetHold());
        p.getModelCabinetHold().holdNextSelections();
        rig.play (noModelBeforeItsCabinet);
        p.getAmpSimulator (0).setParameterValue (AmpSimulator::AmpModel, holdModelValue (to));
        rig.play (noModelBeforeItsCabinet);
        p.getAmpSimulator (1).setParameterValue (AmpSimulator::AmpModel, holdModelValue (to));
        rig.play (noModelBeforeItsCabinet);
        auto& cab = p.getCabSimulator();
        const Variant cabinet (Corvane::String (("Cab " + std::to_string (to + 1)).c_str()));
        cab.setMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel, cabinet);
        cab.setMetadataValue (CabSimulatorKeys::Cab2InternalCabinetModel, cabinet);
        rig.play (noModelBeforeItsCabinet);
    }
    for (int b = 0; b < int (holdRate / holdBlock); ++b)
    {
        if (b == 6) // the renderer's work, some blocks later
            p.getCabSimulator().renderPendingChanges();
        rig.play (noModelBeforeItsCabinet);
    }

    EXPECT_TRUE (cabinetHeard);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (p.getAmpSimulator (i).getCurrentAmplifierModelNumber(), to) << "amplifier " << i << " (was " << from << ")";
        EXPECT_FALSE (p.getAmpSimulator (i).hasHeldSelection()) << "amplifier " << i;
    }
    EXPECT_LT (rig.channelDifference (size_t (0.1 * holdRate)), 1e-4) << "the channels play different models";
    EXPECT_LT (rig.worstRiseDb (changeAt), 3.0) << "dB of the figure above 4 kHz over steady playing";
}

// The change as the application makes it (the host's model value, the cabinet following it), with the
// cabinet rendered by the renderer's own thread while blocks come at the pace of a real device.
TEST (ModelCabinetHold, StereoModelChangesFollowTheCabinetRenderedOnItsOwnThread)
{
    StereoRig rig;
    auto& p = rig.get();
    const auto period = std::chrono::microseconds (int (1e6 * holdBlock / holdRate));
    auto paced = [&] (int blocks, const std::function<void()>& check = {}) {
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            rig.play (check);
            next += period;
            std::this_thread::sleep_until (next);
        }
    };
    paced (int (0.5 * holdRate / holdBlock));
    for (int to : { 4, 2, 5 })
    {
        SCOPED_TRACE ("to model " + std::to_string (to));
        const size_t changeAt = rig.recorded();
        bool cabinetHeard = false;
        rig.setHost (P::AmpModel, holdModelValue (to));
        paced (int (0.5 * holdRate / holdBlock), [&] {
            cabinetHeard = cabinetHeard || p.getCabSimulator().isCabinetFading();
            for (int i = 0; i < 2; ++i)
                if (! cabinetHeard && p.getAmpSimulator (i).isFadingBetweenModels())
                    ADD_FAILURE() << "amplifier " << i << " fades before its cabinet";
        });
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (p.getAmpSimulator (i).getCurrentAmplifierModelNumber(), to) << "amplifier " << i;
        EXPECT_LT (rig.channelDifference (size_t (0.1 * holdRate)), 1e-4);
        EXPECT_LT (rig.worstRiseDb (changeAt), 3.0);
    }
}
} // namespace
