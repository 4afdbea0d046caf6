/*
 * Drives MessageThreadSignal from a second thread and from inside its own callback, then checks
 * the same route end to end through TestApplication. Another thread signals and is joined, after
 * which the test thread, which is also the message thread, runs the loop that delivers the call.
 * Because of that order, plain ints are enough for the counters: the callback can only run while
 * the test itself is pumping the loop.
 */
#include "TestApplication.h"

#include <corvane_components/MessageThreadSignal.h>
#include <corvane_core/json/JSONParser.h>

#include <support/AllocationCounter.h>

#include <thread>

using namespace Corvane;
using namespace Corvane::Testing;
using Corvane::juce_ext::MessageThreadSignal;

namespace
{
/** Runs the message loop until calls reaches want or a second passes (the loop answers within milliseconds). */
void runUntil (const int& calls, int want)
{
    for (int i = 0; i < 100 && calls < want; ++i)
        runMessageLoop (10);
}
} // namespace

TEST (MessageThreadSignalTest, SignalsFromAnotherThreadCoalesceIntoOneCallOnTheMessageThread)
{
    int calls = 0;
    // And-ed on each call, so a single call on the wrong thread leaves it false for good.
    bool onMessageThread = true;
    MessageThreadSignal signal ([&] {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    ASSERT_TRUE (signal.isConnected());

    for (int round = 1; round <= 3; ++round)
    {
        // Starts at 1 so the check for 0 fails unless the thread really stored its count.
        std::size_t heapOperations = 1;
        std::thread audio ([&] {
            // Built inside the thread, so allocations made to start the thread come before it and
            // stay out of the count.
            AllocationCounter counter;
            for (int i = 0; i < 1000; ++i)
                signal.signal();
            heapOperations = counter.heapOperations();
        });
        audio.join();
        EXPECT_EQ (heapOperations, 0u);
        EXPECT_EQ (calls, round - 1) << "nothing runs before the loop does";
        runUntil (calls, round);
        // runUntil returns as soon as the count is reached, so this extra time lets a surplus
        // second call show up.
        runMessageLoop (20);
        EXPECT_EQ (calls, round) << "a burst of signals is one call, and each later burst one more";
    }
    EXPECT_TRUE (onMessageThread);
}

TEST (MessageThreadSignalTest, ASignalDuringTheCallbackBringsItBackAndADestroyedSignalStaysQuiet)
{
    int calls = 0;
    // Declared empty first so the callback can capture it by reference and signal through the
    // finished object.
    std::unique_ptr<MessageThreadSignal> signal;
    signal = std::make_unique<MessageThreadSignal> ([&] {
        if (++calls == 1)
            signal->signal(); // work queued while the earlier work is being done
    });
    signal->signal();
    runUntil (calls, 2);
    EXPECT_EQ (calls, 2);

    // The callback signals only when calls becomes 1, so this third signal would add exactly one
    // call if it were delivered.
    signal->signal();
    signal.reset(); // gone before the loop ran: nothing is called
    runMessageLoop (30);
    EXPECT_EQ (calls, 2);
}

TEST (MessageThreadSignalTest, MidiWorkFromTheAudioThreadReachesTheProgramWithoutBeingAskedFor)
{
    TestApplication app;
    Variant bindings;
    // Maps controller 21 onto the 0..1 range of "Level", so the controller's top value 127 should
    // arrive as 1.0.
    ASSERT_TRUE (JSONParser::parse (R"({ "CC" : [ { "21" : "Level", "Min" : 0, "Max" : 1 } ] })", bindings).isOK());
    app.getMidiLearnHandler()->importBindingsFromJSON (bindings, false);
    app.setPlayConfigDetails (2, 2, 48000.0, 32);
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 127), 0);
        app.processBlock (buffer, midi);
    });
    audio.join();
    // Index 2 is "Level", registered at 0.25 in the prototype, so reaching 1.0 shows the MIDI
    // event got through. Nothing but the message loop is run after the block.
    for (int i = 0; i < 100 && app.current().getParameterValue (2) != 1.0f; ++i)
        runMessageLoop (10);
    EXPECT_EQ (app.current().getParameterValue (2), 1.0f);
}
