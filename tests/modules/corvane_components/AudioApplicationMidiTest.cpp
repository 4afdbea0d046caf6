/*
 * Drives an application with MIDI blocks and checks what reaches the host parameters, the current
 * program and the stored bindings. Bindings are imported from JSON or learned from incoming
 * messages, then messages are sent through processBlock(). Called on the test's own thread, a
 * change shows in the program at once. Called from a separate thread that stands for the audio
 * thread, it reaches the host parameter first, and the program, its metadata and the bindings file
 * follow when the message thread does its pending work. Tests of that path join the thread before
 * reading any result.
 */
#include "TestApplication.h"

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/streams/FileInputStream.h>

#include <support/AllocationCounter.h>

#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
Variant parse (const char* text)
{
    Variant v;
    EXPECT_TRUE (JSONParser::parse (text, v).isOK()) << text;
    return v;
}

// Runs one stereo block of 32 silent samples, so events need sample positions from 0 to 31.
void process (TestApplication& app, juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    app.processBlock (buffer, midi);
}

void sendCC (TestApplication& app, int number, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
    process (app, midi);
}

void sendPC (TestApplication& app, int number)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, number), 0);
    process (app, midi);
}
} // namespace

TEST (AudioApplicationMidiTest, ControllerMovesTheBoundParameterByItsScaling)
{
    struct Case
    {
        const char* bindings;
        int controller;
        float expected;
    };
    const Case cases[] = {
        { R"({ "CC" : [ { "20" : "Switch", "Min" : 0.2, "Max" : 0.8 } ] })", 0, 0.2f },
        { R"({ "CC" : [ { "20" : "Switch", "Min" : 0.2, "Max" : 0.8 } ] })", 127, 0.8f },
        { R"({ "CC" : [ { "20" : "Switch", "Min" : 0.2, "Max" : 0.8 } ] })", 64, 0.2f + 0.6f * 64.0f / 127.0f },
        { R"({ "CC" : [ { "20" : "Switch", "Min" : 0.8, "Max" : 0.2 } ] })", 0, 0.8f },
        { R"({ "CC" : [ { "20" : "Switch", "Min" : 0.8, "Max" : 0.2 } ] })", 127, 0.2f },
    };
    for (const auto& c : cases)
    {
        TestApplication app;
        ASSERT_TRUE (app.getMidiLearnHandler()->importPresetBindingsFromJSON (parse (c.bindings)).isOK());
        sendCC (app, 20, c.controller);
        // The program is read without running the message loop: a block processed on the message
        // thread updates it directly, as well as the host parameter.
        EXPECT_NEAR (app.current().getParameterValue (3), c.expected, 1e-5f) << c.bindings << " " << c.controller;
        EXPECT_NEAR (app.hostValue (3), c.expected, 1e-5f);
    }
}

TEST (AudioApplicationMidiTest, UnboundAndOtherMessagesChangeNothing)
{
    TestApplication app;
    app.getMidiLearnHandler()->importPresetBindingsFromJSON (parse (R"({ "CC" : [ { "20" : "Switch", "Min" : 0, "Max" : 1 } ] })"));
    const float before = app.current().getParameterValue (3);
    juce::MidiBuffer midi;
    // Controller 21 is a neighbour of the bound 20, and the note below carries the number 20
    // itself, so a match on the number without the message type would show up here.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 20, 1.0f), 1);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16000), 2);
    process (app, midi);
    EXPECT_EQ (app.current().getParameterValue (3), before);
    EXPECT_EQ (app.parameterChanges, 0);
}

TEST (AudioApplicationMidiTest, ProgramChangeToggles)
{
    TestApplication app;
    app.getMidiLearnHandler()->importPresetBindingsFromJSON (parse (R"({ "PC" : [ { "2" : "Switch", "Min" : 1, "Max" : 0 } ] })"));
    // The toggle starts from the present value, so it is set before each program change: 1.0 goes
    // to 0, and 0.4 goes to 1 even though the bounds are reversed.
    app.getParameters()[3]->setValueNotifyingHost (1.0f);
    sendPC (app, 2);
    EXPECT_EQ (app.current().getParameterValue (3), 0.0f);
    app.getParameters()[3]->setValueNotifyingHost (0.4f);
    sendPC (app, 2);
    EXPECT_EQ (app.current().getParameterValue (3), 1.0f);
}

TEST (AudioApplicationMidiTest, AudioThreadDispatchAllocatesNothingAndTheProgramFollowsOnTheMessageThread)
{
    TestApplication app;
    // Controller 20 is bound to two parameters at once, and a global binding is added below, so
    // the dispatch covers several targets per message and both scopes.
    app.getMidiLearnHandler()->importPresetBindingsFromJSON (parse (
        R"({ "CC" : [ { "20" : "Switch", "Min" : 0, "Max" : 1 }, { "20" : "Gain", "Min" : 0.1, "Max" : 0.9 }, { "21" : "Level", "Min" : 0, "Max" : 1 } ], "PC" : [ { "3" : "Switch", "Min" : 0, "Max" : 1 } ] })"));
    app.getMidiLearnHandler()->importBindingsFromJSON (parse (R"({ "CC" : [ { "22" : "Mode", "Min" : 0, "Max" : 1 } ] })"), false);
    app.setPlayConfigDetails (2, 2, 48000.0, 32);
    const float levelBefore = app.current().getParameterValue (2);

    std::size_t heapOperations = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        for (int i = 0; i < 16; ++i)
        {
            // Cycles through controllers 20, 21 and 22. Controller 21 is sent at i = 1, 4, 7, 10
            // and 13, so its last value in each block is 13 * 9 = 117.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + i % 3, (i * 9) % 128), i);
            midi.addEvent (juce::MidiMessage::programChange (1, 3), i);
        }
        std::vector<std::uint8_t> dump (200, 0x11); // a SysEx dump is skipped without being copied
        midi.addEvent (juce::MidiMessage::createSysExMessage (dump.data(), int (dump.size())), 5);
        buffer.clear();
        // One block runs uncounted, so that setup done on first use is not mistaken for an
        // allocation per block.
        app.processBlock (buffer, midi); // warm-up
        AllocationCounter counter;
        for (int block = 0; block < 50; ++block)
            app.processBlock (buffer, midi);
        heapOperations = counter.heapOperations();
    });
    // join() makes the worker's write to heapOperations visible here and ends all processing
    // before the parameters are compared.
    audio.join();
    EXPECT_EQ (heapOperations, 0u);
    EXPECT_GT (app.parameterChanges, 0); // the modules heard the values on the audio thread
    // Controller 21 last sent 13 * 9 = 117: the host parameter has it, the program not yet.
    EXPECT_NEAR (app.hostValue (2), 117.0f / 127.0f, 1e-5f);
    // This thread was blocked in join(), so nothing has yet carried the new value over to the
    // program.
    EXPECT_EQ (app.current().getParameterValue (2), levelBefore);

    EXPECT_GT (app.performPendingMidiWork(), 0);
    // All 51 blocks ran before anything drained the pending work, and still none of it may be
    // lost.
    EXPECT_EQ (app.getLostMidiWorkCount(), 0);
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR (app.current().getParameterValue (index), app.hostValue (index), 1e-6f) << index;
}

TEST (AudioApplicationMidiTest, LearningThroughTheBlockWritesThePresetBindings)
{
    TestApplication app;
    app.onMidiLearn (MidiLearnRequest (MidiBinding::Type::Preset, { 2, 0.0f, 1.0f, Variant(), false }));
    ASSERT_TRUE (app.getMidiLearnHandler()->isLearning());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); // ignored while learning
    // This message completes the learning. The next one, with 127, already goes through the new
    // binding, which is why parameter 2 ends at 1.0.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 0), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 2); // dispatched: learning stopped
    process (app, midi);

    EXPECT_FALSE (app.getMidiLearnHandler()->isLearning());
    const Variant& stored = app.current().getMetadataValue ("MIDI Bindings");
    ASSERT_TRUE (stored.isObject());
    EXPECT_TRUE (stored.objectValue().contains ("CC"));
    EXPECT_FLOAT_EQ (app.current().getParameterValue (2), 1.0f);

    // Another scope value is ignored; without a handler nothing happens.
    app.onMidiLearn (MidiLearnRequest (7, { 2, 0.0f, 1.0f, Variant(), false }));
    EXPECT_FALSE (app.getMidiLearnHandler()->isLearning());
    // Passing false builds an application without a learn handler, where requests and MIDI blocks
    // must pass without effect.
    TestApplication bare (false);
    bare.onMidiLearn (MidiLearnRequest (MidiBinding::Type::Preset, { 2, 0.0f, 1.0f, Variant(), false }));
    sendCC (bare, 30, 127);
    EXPECT_EQ (bare.getMidiLearnHandler(), nullptr);
}

TEST (AudioApplicationMidiTest, ReloadKeepsOrClearsPresetBindings)
{
    TestApplication app;
    auto* handler = app.getMidiLearnHandler();
    handler->importPresetBindingsFromJSON (parse (R"({ "CC" : [ { "20" : "Switch", "Min" : 0, "Max" : 1 } ] })"));

    // "Lead" carries a null bindings value: loading it clears the preset bindings.
    app.setCurrentProgram (String ("Lead"), false);
    EXPECT_FALSE (handler->hasCCBinding (20));

    // A program without the key keeps the bindings in force.
    handler->importPresetBindingsFromJSON (parse (R"({ "CC" : [ { "20" : "Switch", "Min" : 0, "Max" : 1 } ] })"));
    // Built directly instead of from the prototype, so it has no bindings key at all, which
    // differs from a key holding null.
    Program bare ("Bare", 4, "Test Model");
    // The reload acts on the added program, so true has to make it the current one. Had "Lead"
    // remained current, its null value would have cleared the binding again.
    app.getProgramBanks().getDefaultProgramBank()->addProgram (bare, true);
    app.reloadCurrentProgram();
    EXPECT_TRUE (handler->hasCCBinding (20));

    // A program with stored bindings imports them.
    Program withBindings = Program::buildFromPrototype ("Stored", app.prototype);
    withBindings.setMetadataValue ("MIDI Bindings", parse (R"({ "PC" : [ { "9" : "Gain", "Min" : 0, "Max" : 1 } ] })"));
    app.getProgramBanks().getDefaultProgramBank()->addProgram (withBindings, true);
    app.reloadCurrentProgram();
    EXPECT_TRUE (handler->hasPCBinding (9));
    // The import replaces the preset bindings instead of merging, so controller 20 is gone.
    EXPECT_FALSE (handler->hasCCBinding (20));
}

TEST (AudioApplicationMidiTest, PresetSteppingWrapsAndSkipsDefault)
{
    // Factory holds Clean, Default, Lead (in that order).
    struct Case
    {
        const char* from;
        int target;
        const char* expected;
    };
    // Clean to Lead going forward steps over Default; Lead to Clean wraps round the end. Going
    // back, the wrap and the skip swap places.
    const Case cases[] = {
        { "Clean", MidiBinding::SpecialParameterId::PresetNext, "Lead" },
        { "Lead", MidiBinding::SpecialParameterId::PresetNext, "Clean" },
        { "Clean", MidiBinding::SpecialParameterId::PresetPrevious, "Lead" },
        { "Lead", MidiBinding::SpecialParameterId::PresetPrevious, "Clean" },
    };
    for (const auto& c : cases)
    {
        TestApplication app;
        app.setCurrentProgram (String (c.from), false);
        app.getParameters()[0]->setValueNotifyingHost (0.99f);
        // Taken before the step, because current() refers to another program afterwards.
        Program* left = &app.current();
        app.performSpecialBindingAction (c.target, Variant());
        EXPECT_EQ (app.current().getName(), String (c.expected)) << c.from << " " << c.target;
        EXPECT_FALSE (left->isModified()) << "unsaved changes of the left program are discarded";
    }

    // With one program there is nowhere to step to, so the discard of unsaved changes must not
    // happen either.
    TestApplication single;
    single.setCurrentBank (String ("User"), true);
    single.getParameters()[0]->setValueNotifyingHost (0.99f);
    single.performSpecialBindingAction (MidiBinding::SpecialParameterId::PresetNext, Variant());
    EXPECT_EQ (single.current().getName(), String ("Mine"));
    EXPECT_TRUE (single.current().isModified()) << "a bank of one program keeps its changes";
}

TEST (AudioApplicationMidiTest, UserSelectedPresetThroughThePostedAction)
{
    TestApplication app;
    // Controller 40 below is expected to end here. Its "default" and "DEFAULT" match neither name
    // in spelling, so they stand for this first user preset, whatever their letter case.
    ProgramBank stored ("User Presets 1", app.prototype, &testDescriptor());
    stored[0].setName ("User Preset 1");
    app.getProgramBanks().addProgramBank (stored, false);
    app.getMidiLearnHandler()->importPresetBindingsFromJSON (parse (
        R"({ "CC" : [ { "40" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : { "Bank" : "default", "Preset" : "DEFAULT" } },
                      { "41" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : { "Bank" : "Nowhere", "Preset" : "Mine" } },
                      { "42" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : { "Bank" : 3, "Preset" : "Mine" } } ] })"));

    // "Mine" does exist in the User bank, so a lookup that ignored the unknown or non-text bank
    // would leave Factory. These run first, while Factory is still current and such a switch would
    // be noticed.
    sendCC (app, 41, 1);
    sendCC (app, 42, 1);
    runMessageLoop();
    EXPECT_EQ (app.currentBankName(), String ("Factory"));

    sendCC (app, 40, 1);
    EXPECT_EQ (app.currentBankName(), String ("Factory")) << "the action runs on the message thread";
    runMessageLoop();
    EXPECT_EQ (app.currentBankName(), String ("User Presets 1"));
    EXPECT_EQ (app.current().getName(), String ("User Preset 1"));
}

TEST (AudioApplicationMidiTest, TapTempoSeries)
{
    TestApplication app;
    // Tap times are in milliseconds and the series is kept in a calculator shared beyond this
    // test, so the start must not seem to continue an earlier series.
    const long long t0 = 5'000'000'000LL; // far from any other series of the shared calculator
    auto tapAt = [&] (long long t) {
        // 0.77 is a marker: if it is still there after the tap, the tap wrote nothing.
        app.getParameters()[3]->setValueNotifyingHost (0.77f);
        app.performTapAction (t, 100.0f, 2100.0f, 3);
        return app.current().getParameterValue (3);
    };
    EXPECT_FLOAT_EQ (tapAt (t0), 0.77f);
    EXPECT_FLOAT_EQ (tapAt (t0 + 500), 0.77f);
    // The third tap of a series is the first to give a value: 500 ms between bounds of 100 and
    // 2100 is 400 / 2000 = 0.2.
    EXPECT_FLOAT_EQ (tapAt (t0 + 1000), 0.2f);
    // A gap of 4000 ms starts a new series, so again two taps pass without a value.
    EXPECT_FLOAT_EQ (tapAt (t0 + 5000), 0.77f);
    EXPECT_FLOAT_EQ (tapAt (t0 + 5500), 0.77f);
    EXPECT_FLOAT_EQ (tapAt (t0 + 6000), 0.2f);

    // Equal bounds give a number, never a NaN.
    app.performTapAction (t0 + 6500, 500.0f, 500.0f, 3);
    EXPECT_TRUE (std::isfinite (app.current().getParameterValue (3)));
}

TEST (AudioApplicationMidiTest, GlobalLearningOnTheAudioThreadPostsTheFileWrite)
{
    // createTempFile() just picks an unused name; the folder comes into being with
    // createDirectory().
    const juce::File folder = juce::File::createTempFile ("bindings");
    folder.createDirectory();
    const File file (folder.getChildFile ("global.json"));
    {
        TestApplication app (true, file);
        app.enableMidiLearn (MidiBinding::Type::Global, 0, 0.0f, 1.0f, Variant(), false, nullptr);
        std::thread audio ([&] { sendCC (app, 50, 64); });
        audio.join();
        // The thread has been joined, so a missing file here means that the write was posted, not
        // that it is still under way.
        EXPECT_FALSE (file.exists()) << "nothing written on the audio thread";
        runMessageLoop();
        ASSERT_TRUE (file.existsAsFile());

        // A preset learning on the audio thread reaches the program's metadata on the message thread.
        app.enableMidiLearn (MidiBinding::Type::Preset, 1, 0.0f, 1.0f, Variant(), false, nullptr);
        std::thread audio2 ([&] { sendCC (app, 51, 64); });
        audio2.join();
        EXPECT_TRUE (app.current().getMetadataValue ("MIDI Bindings").isNull());
        runMessageLoop();
        EXPECT_TRUE (app.current().getMetadataValue ("MIDI Bindings").isObject());
        FileInputStream in (file);
        // The search text includes the spaces round the colon, so it depends on how the JSON
        // writer lays out its output.
        EXPECT_NE (in.readEntireStreamAsString().toStdString().find (R"("50" : "Gain")"), std::string::npos);
    }
    folder.deleteRecursively();
}
