// Fuzzes the MIDI bindings reader (the global bindings file and the preset "MIDI Bindings" metadata share
// it): any text must import or fail without a crash, with the handler's maps left whole; whatever was
// imported is exported and imported again, and every number is dispatched through the lookups.

#include <corvane_audio/midi/MidiLearnHandler.h>

#include <corvane_core/json/JSONParser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Corvane;

namespace
{
Program makePrototype()
{
    Program p ("Default", 3, "Fuzz Model");
    p.registerParameter (0, "Gain", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerParameter (1, "Level", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerParameter (2, "Drive", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerMetadata ("MIDI Bindings", Variant());
    return p;
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "midi_bindings: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The file never exists, so the handler starts without global bindings and nothing is written.
    static MidiLearnHandler handler (makePrototype(), File ("/nonexistent-corvane-fuzz/bindings.json"), "MIDI Bindings");

    const String text = String::parseRawData (reinterpret_cast<const char*> (data), 0, static_cast<long long> (size));
    Variant root;
    if (! JSONParser::parse (text.isNull() ? String::empty : text, root).isOK())
        return 0;

    const bool preset = size % 2 == 0;
    if (! handler.importBindingsFromJSON (root, preset).isOK())
        return 0;

    for (int type = 0; type < 2; ++type)
        for (int n = 0; n < 256; ++n)
            handler.visitBindings (type == 0 ? MidiMessageType::CC : MidiMessageType::PC, static_cast<std::uint8_t> (n),
                                   [&] (const MidiBinding& b) {
                                       if (b.messageNumber != n || b.messageNumber > 127)
                                           fail ("binding filed under another number");
                                       if (! b.tap && (b.minValue < 0.0f || b.minValue > 1.0f || b.maxValue < 0.0f || b.maxValue > 1.0f))
                                           fail ("non-tap binding outside 0..1");
                                   });

    Variant exported (Variant::objectType);
    handler.exportBindingsToJSON (exported, preset);
    const int before = handler.getAllBindings (preset).size();
    if (before > 0)
    {
        if (! handler.importBindingsFromJSON (exported, preset).isOK())
            fail ("exported bindings do not read back");
        if (handler.getAllBindings (preset).size() != before)
            fail ("exported bindings read back to another count");
    }
    return 0;
}
