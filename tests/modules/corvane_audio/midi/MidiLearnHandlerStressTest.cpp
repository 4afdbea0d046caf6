/*
 * Runs one thread that visits bindings against another that imports, edits, clears and exports
 * them on the same MidiLearnHandler. The visitor counts bindings seen, bindings with impossible
 * values and visits that were refused; these atomic counts are judged after it has been joined.
 */
#include "MidiTestSupport.h"

#include <atomic>
#include <thread>

using namespace Corvane;
using namespace Corvane::Testing;

// The audio thread dispatches messages while the message thread imports, clears and edits bindings:
// every binding the audio side sees must be whole (run this one under ThreadSanitizer too).
TEST (MidiLearnHandlerStressTest, DispatchWhileTheMessageThreadEditsTheMaps)
{
    MidiLearnHandler handler (bindingPrototype(), File ("/tmp/corvane-stress-never-written.json"), "MIDI Bindings");
    const Variant docA = json (R"({ "CC" : [ { "1" : "Gain", "Min" : 0.25, "Max" : 0.75 }, { "1" : "Level", "Min" : 0.25, "Max" : 0.75 } ] })");
    const Variant docB = json (R"({ "CC" : [ { "1" : "Drive", "Min" : 0.25, "Max" : 0.75 } ], "PC" : [ { "1" : "Gain", "Min" : 0.25, "Max" : 0.75 } ] })");

    std::atomic<bool> stop { false };
    std::atomic<long> visited { 0 }, broken { 0 }, busy { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            for (auto type : { MidiMessageType::CC, MidiMessageType::PC })
            {
                // A visit may return false; that counts as busy and not as an error, and the loop
                // simply tries again.
                const bool ok = handler.visitBindings (type, 1, [&] (const MidiBinding& b) {
                    visited.fetch_add (1);
                    if (b.parameterIndex < 0 || b.parameterIndex > 2 || b.messageNumber != 1 || b.minValue < 0.0f)
                        broken.fetch_add (1);
                });
                if (! ok)
                    busy.fetch_add (1);
            }
        }
    });

    for (int i = 0; i < 3000; ++i)
    {
        // The documents bind different targets and only docB has a PC entry, so alternating them
        // changes both the CC and the PC side.
        handler.importPresetBindingsFromJSON (i % 2 == 0 ? docA : docB);
        handler.setPresetBindingMinValue (0, 0.5f);
        if (i % 7 == 0)
            handler.clearPresetBindings();
        Variant exported (Variant::objectType);
        handler.exportBindingsToJSON (exported, true);
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (broken.load(), 0);
    EXPECT_GT (visited.load() + busy.load(), 0);
}
