// Seeded random automation through the whole processor, both output channels, as the application runs
// by default: every parameter jumps to a random value every 10 ms for 2 s. No filter and no gain may
// overshoot while its knob glides. The measure: the largest sample magnitude of either channel over the
// automation and the 300 ms after it, against the largest steady peak of the settings it visited (each of
// the 200 played on its own for 300 ms, then its peak over 150 ms); within +6 dB.
#include "QRVVelmoraQJAudioApplication.h"

#include <support/SteadyTestSignal.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using P = ApplicationParameters;

namespace
{
/** One block is one automation step: 10 ms at 44.1 kHz. */
constexpr double rate = 44100.0;
constexpr int blockSize = 441;

using Signal = Corvane::Testing::SteadyTestSignal;

/** The processor playing a test signal into both inputs, block by block. */
class AutomationRig
{
public:
    explicit AutomationRig (Signal::Kind kind) : signal (kind, rate)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
    }

    ~AutomationRig()
    {
        processor.reset();
        initialiser.reset();
    }

    void set (const std::vector<std::pair<int, float>>& setting)
    {
        for (auto [index, value] : setting)
            processor->getParameters()[index]->setValueNotifyingHost (value);
    }

    /** Plays at least `millis`; returns the peak over both channels. The cabinet renderings a change asks
        for are ready by the next block, as the microphone worker has them in real time. */
    double play (double millis)
    {
        double peak = 0.0;
        for (int b = 0; b < std::max (1, (int) std::ceil (millis * rate / 1000.0 / blockSize)); ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = signal.next();
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor->processBlock (buffer, midi);
            processor->getCabSimulator().renderPendingChanges();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    peak = std::max (peak, (double) std::abs (buffer.getSample (c, i)));
        }
        return peak;
    }

private:
    Signal signal;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

/** Whether the automation moves the index: every parameter but the amplifier, stomp-box and cabinet
    status switches and the routing, which switch rather than glide and are measured with the switches. */
bool automated (int index)
{
    return index != P::AmpStatus && index != P::StompsStatus && index != P::CabStatus && index != P::Routing;
}

class RandomAutomation : public testing::TestWithParam<Signal::Kind>
{
};

TEST_P (RandomAutomation, GlidesNeverOvershootTheSettingsTheyVisit)
{
    constexpr int steps = 200; // 2 s
    std::mt19937 random (51);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<std::vector<std::pair<int, float>>> settings ((size_t) steps);
    for (auto& setting : settings)
        for (int index = 0; index < P::count; ++index)
            if (automated (index))
                setting.emplace_back (index, uniform (random));

    AutomationRig rig (GetParam());
    rig.play (500.0);
    double automation = 0.0;
    for (const auto& setting : settings)
    {
        rig.set (setting);
        automation = std::max (automation, rig.play (10.0));
    }
    automation = std::max (automation, rig.play (300.0)); // the last glides end

    // Each visited setting played until steady (300 ms), then its peak over 150 ms.
    double steady = 0.0;
    for (const auto& setting : settings)
    {
        rig.set (setting);
        rig.play (300.0);
        steady = std::max (steady, rig.play (150.0));
    }
    ASSERT_GT (steady, 0.0);
    EXPECT_LE (20.0 * std::log10 (automation / steady), 6.0) << "automation peak " << automation << ", steady " << steady;
}

INSTANTIATE_TEST_SUITE_P (Signals, RandomAutomation, testing::Values (Signal::sine, Signal::guitar),
                          [] (const auto& info) { return info.param == Signal::sine ? "Sine" : "Guitar"; });
} // namespace
