#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <corvane_core/json/JSONParser.h>
#include <support/AllocationCounter.h>
#include <support/ProgressWatchdog.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;
using Mode = Corvane::AudioProcessor::ProcessingMode;

namespace
{
class ApplicationThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testHome();
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        processor.reset();
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& make (double rate, int block)
    {
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, block);
        processor->prepareToPlay (rate, block);
        Variant bindings;
        // Controllers bound to the parameters the other thread turns too.
        EXPECT_TRUE (Corvane::JSONParser::parse (
                         R"({ "CC" : [ { "20" : "Amp Model", "Min" : 0, "Max" : 1 }, { "21" : "Cab Mic X", "Min" : 0, "Max" : 1 },
                                       { "22" : "Delay Status", "Min" : 0, "Max" : 1 }, { "23" : "Output Level", "Min" : 0.3, "Max" : 0.7 },
                                       { "24" : "Reverb Status", "Min" : 0, "Max" : 1 }, { "25" : "Cab HPF", "Min" : 0, "Max" : 1 } ] })",
                         bindings)
                         .isOK());
        EXPECT_TRUE (processor->getMidiLearnHandler()->importBindingsFromJSON (bindings, false).isOK());
        return *processor;
    }

    /** One host callback as the player runs it: under the callback lock, silence while suspended. */
    static void hostBlock (QRVVelmoraQJAudioApplication& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const juce::ScopedLock lock (p.getCallbackLock());
        if (p.isSuspended())
            buffer.clear();
        else
            p.processBlock (buffer, midi);
    }

    static void fillMidi (juce::MidiBuffer& midi, int block)
    {
        midi.clear();
        for (int cc = 20; cc <= 25; ++cc)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, (block * (cc - 13)) % 128), cc - 20);
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
};
} // namespace

TEST_F (ApplicationThreads, KnobsPresetsMicrophoneAndLockedCabinetAgainstBoundControllers)
{
    // The message thread turns knobs, loads presets, moves the microphone and changes the amplifier with
    // the cabinet locked to it, while an audio thread runs blocks whose controllers drive the same
    // parameters. It must finish (no deadlock between the callback lock and the parameters' listener
    // locks) with every output finite and the program agreeing with the host parameters at the end.
    // A thread that stops moving for the watchdog's patience (generous: the sanitizer build is slow)
    // fails the run with both threads' last steps.
    auto& p = make (48000.0, 128);
    ASSERT_TRUE (p.setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
    enum Thread { audioThread, messageThread };
    Corvane::Testing::ProgressWatchdog watchdog ({ "audio", "message" }, std::chrono::seconds (30));
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int i = 0; i < 128; ++i)
                buffer.setSample (0, i, 0.2f * std::sin (0.05f * float (b * 128 + i)));
            buffer.clear (1, 0, 128);
            fillMidi (midi, b);
            watchdog.step (audioThread, "a block with bound controllers, under the callback lock");
            hostBlock (p, buffer, midi);
            if (! std::isfinite (buffer.getSample (0, 64)))
                finite.store (false);
            blocks.store (b + 1);
            if (b % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        watchdog.finished (audioThread);
    });

    auto& bank = *p.getProgramBanks().getDefaultProgramBank();
    for (int step = 0; step < 120; ++step)
    {
        const int blocksBefore = blocks.load();
        auto* parameters = &p.getParameters();
        watchdog.step (messageThread, "changing the amplifier model (the cabinet locked to it)");
        (*parameters)[P::AmpModel]->setValueNotifyingHost (float (step % 6) / 6.0f + 0.05f);
        watchdog.step (messageThread, "moving the microphone");
        (*parameters)[P::CabMicX]->setValueNotifyingHost (float (step % 10) / 10.0f);
        watchdog.step (messageThread, "turning the output level and the delay switch");
        (*parameters)[P::OutputLevel]->setValueNotifyingHost (0.4f + 0.01f * float (step % 20));
        (*parameters)[P::DelayStatus]->setValueNotifyingHost (step % 3 == 0 ? 1.0f : 0.0f);
        if (step % 15 == 7)
        {
            watchdog.step (messageThread, "loading a preset");
            p.setCurrentProgram ((step / 15) % bank.size(), true);
            watchdog.step (messageThread, "locking the cabinet to the amplifier");
            p.setMetadataValue (M::AmpCabinetLocked, Variant (true));
        }
        watchdog.step (messageThread, "dispatching messages (the MIDI work queue is drained here)");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        // Every step overlaps at least one block, however slowly the audio thread runs (the sanitizer build).
        while (blocks.load() == blocksBefore)
        {
            watchdog.step (messageThread, "waiting for a block to overlap the step");
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
    const int target = blocks.load() + 20;
    while (blocks.load() < target)
    {
        watchdog.step (messageThread, "waiting for the audio thread's last blocks");
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    stop.store (true);
    watchdog.step (messageThread, "joining the audio thread");
    audio.join();
    watchdog.step (messageThread, "performing the pending MIDI work");
    p.performPendingMidiWork();
    watchdog.finished (messageThread);

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (p.getLostMidiWorkCount(), 0);
    for (int index : { int (P::AmpModel), int (P::CabMicX), int (P::OutputLevel), int (P::DelayStatus), int (P::ReverbStatus) })
        EXPECT_NEAR (p.getCurrentProgramObject().getParameterValue (index), p.getParameters()[index]->getValue(), 1e-6f) << index;
    // The locked cabinet follows the amplifier's final value.
    const int k = static_cast<int> (6.0f * p.getParameters()[P::AmpModel]->getValue());
    const Variant expected (Corvane::String ("Cab ") + (k < 6 ? k + 1 : k));
    EXPECT_TRUE (p.getCabSimulator().getMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel) == expected);
}

TEST_F (ApplicationThreads, MicrophoneMovesPresetLoadsAndMidiAllocateNothingOnTheAudioThreadAtEveryRate)
{
    // At each rate the audio thread runs blocks with bound controllers (the microphone among them) while
    // the message thread loads presets and moves the microphone; the audio thread's heap operations are
    // counted around every block and must stay 0. The rendering happens on the microphone worker.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        auto& p = make (rate, 256);
        std::atomic<bool> stop { false };
        std::atomic<std::size_t> heapOperations { 0 };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            for (int b = 0; ! stop.load(); ++b)
            {
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (0, i, 0.2f * std::sin (0.03f * float (b * 256 + i)));
                buffer.clear (1, 0, 256);
                fillMidi (midi, b);
                {
                    Corvane::Testing::AllocationCounter counter;
                    hostBlock (p, buffer, midi);
                    heapOperations.fetch_add (counter.heapOperations());
                }
                blocks.store (b + 1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        auto& bank = *p.getProgramBanks().getDefaultProgramBank();
        for (int step = 0; step < 12; ++step)
        {
            if (step % 4 == 1)
                p.setCurrentProgram (step % bank.size(), true);
            p.getParameters()[P::CabMicX]->setValueNotifyingHost (0.1f + 0.07f * float (step));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        // A busy machine may have given the audio thread few turns so far: it runs some more blocks
        // after the last change rather than the test counting on a pace.
        const int target = blocks.load() + 12;
        while (blocks.load() < target)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        stop.store (true);
        audio.join();
        EXPECT_EQ (heapOperations.load(), 0u) << rate;
        EXPECT_GT (blocks.load(), 10) << rate;
    }
}

TEST_F (ApplicationThreads, AControllerAndTheWindowTurnTheSameParameter)
{
    // For every parameter whose change ends in a hand-over to the audio thread that one writer alone used
    // to own (the cabinet balance, the crossfaded reverb settings) or in a processing mode, a controller
    // on the audio thread and the window on the message thread turn it at once. Then the window sets it
    // last, and that value is what plays. ThreadSanitizer runs this test too.
    using Reverb = Corvane::LongPlateReverb;
    const auto reverbTakes = [] (QRVVelmoraQJAudioApplication& p, int module, int reverberator) {
        for (int i = 0; i < 3; ++i)
        {
            // The crossfader takes the queued value at a block start and fades to it.
            auto& crossfader = p.getReverb (i).getReverbCrossfader();
            std::vector<double> in (128, 0.0), out (128);
            for (int b = 0; b == 0 || (crossfader.isCrossfading() && b < 1000); ++b)
                crossfader.process (in.data(), out.data(), 128);
            const double wanted = static_cast<double> (p.getReverb (i).getParameterValueInRange (module));
            if (crossfader.getActiveInstance().getParameter (reverberator) != wanted)
                return false;
        }
        return true;
    };
    const auto modeIs = [] (Corvane::AudioProcessor& module, float v) {
        return module.getProcessingMode() == (v >= 0.5f ? Mode::Active : Mode::Bypass);
    };
    struct Row
    {
        int index;
        std::function<bool (QRVVelmoraQJAudioApplication&, float)> plays;
    };
    const Row rows[] = {
        { P::Balance, [] (auto& p, float) {
              auto& cab = p.getCabSimulator();
              const float b = cab.getParameterValue (CabSimulator::Balance);
              for (int channel = 0; channel < 2; ++channel)
                  if (cab.getMerger (channel).getGain (0) != 1.0f - b || cab.getMerger (channel).getGain (1) != b)
                      return false;
              return true;
          } },
        { P::ReverbPreDelay, [&] (auto& p, float) { return reverbTakes (p, Reverb::preDelayParameter, Reverb::Reverberator::preDelayParameter); } },
        { P::ReverbTime, [&] (auto& p, float) { return reverbTakes (p, Reverb::timeParameter, Reverb::Reverberator::timeScaleParameter); } },
        { P::CabStatus, [&] (auto& p, float v) { return modeIs (p.getCabSimulator(), v); } },
        { P::TunerStatus, [] (auto&, float) { return true; } },
        { P::NoiseGateThreshold, [&] (auto& p, float v) { return modeIs (p.getGate (0), v > 0.0f ? 1.0f : 0.0f) && modeIs (p.getGate (1), v > 0.0f ? 1.0f : 0.0f); } },
        { P::StompsStatus, [] (auto& p, float v) {
              for (int i = 0; i < 3; ++i)
                  if (p.getDelay (i).getMasterProcessingMode() != (v >= 0.5f ? Mode::Active : Mode::Bypass)
                      || p.getReverb (i).getMasterProcessingMode() != (v >= 0.5f ? Mode::Active : Mode::Bypass))
                      return false;
              return true;
          } },
        { P::DelayStatus, [] (auto&, float) { return true; } },
        { P::DelayPosition, [] (auto&, float) { return true; } },
        { P::ReverbStatus, [] (auto&, float) { return true; } },
        { P::ReverbPosition, [] (auto&, float) { return true; } },
    };

    auto& p = make (48000.0, 128);
    for (const auto& row : rows)
    {
        const char* name = ApplicationParameters::table[row.index].name;
        Variant bindings;
        ASSERT_TRUE (Corvane::JSONParser::parse (
                         (std::string (R"({ "CC" : [ { "40" : ")") + name + R"(", "Min" : 0, "Max" : 1 } ] })").c_str(), bindings)
                         .isOK());
        ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (bindings, false).isOK());

        enum Thread { audioThread, messageThread };
        Corvane::Testing::ProgressWatchdog watchdog ({ "audio", "message" }, std::chrono::seconds (60));
        std::atomic<bool> stop { false }, controller { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            midi.ensureSize (64);
            for (int b = 0; ! stop.load(); ++b)
            {
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (0, i, 0.2f * std::sin (0.05f * float (b * 128 + i)));
                buffer.clear (1, 0, 128);
                midi.clear();
                if (controller.load())
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 40, (b * 37) % 128), 0);
                watchdog.step (audioThread, "a block with the controller");
                hostBlock (p, buffer, midi);
                blocks.store (b + 1);
            }
            watchdog.finished (audioThread);
        });
        const auto awaitBlocks = [&] (int count) {
            const int target = blocks.load() + count;
            while (blocks.load() < target)
            {
                watchdog.step (messageThread, "waiting for blocks");
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        };

        auto* parameter = p.getParameters()[row.index];
        for (int step = 0; step < 24; ++step)
        {
            watchdog.step (messageThread, "turning the parameter in the window");
            parameter->setValueNotifyingHost (float ((step * 5) % 11) / 10.0f);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            awaitBlocks (1);
        }
        controller.store (false);
        awaitBlocks (2);
        watchdog.step (messageThread, "the controller's last work");
        p.performPendingMidiWork();
        const float last = 0.3f + 0.4f * float (row.index % 2); // the window's value comes last
        parameter->setValueNotifyingHost (last);
        awaitBlocks (4);
        stop.store (true);
        audio.join();
        watchdog.finished (messageThread);

        EXPECT_EQ (p.getLostMidiWorkCount(), 0) << name;
        EXPECT_NEAR (parameter->getValue(), last, 1e-6f) << name;
        EXPECT_NEAR (p.getCurrentProgramObject().getParameterValue (row.index), last, 1e-6f) << name;
        EXPECT_TRUE (row.plays (p, last)) << name;
    }
}
