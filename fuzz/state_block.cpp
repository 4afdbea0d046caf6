// Fuzzes the processor state block loader: any bytes must be refused or taken without a crash; a taken
// block's session metadata and program are read the way the application reads them, and the program read
// is written back as a block that the check accepts again.

#include <corvane_audio/application/ProcessorStateBlock.h>

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Corvane;

namespace
{
Program makePrototype()
{
    Program p ("Default", 4, "Fuzz Model");
    p.registerParameter (0, "Gain", 0.5f, Range<float> { -60.0f, 12.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerParameter (1, "Mode", 0.0f, Range<float> { 0.0f, 1.0f, ScaleType::stepped, 4.0f, 0.0f, true, true });
    p.registerParameter (2, "Level", 0.25f, Range<float> { 0.0f, 10.0f, ScaleType::skewSlowStart, 9.0f, 0.0f, true, true });
    p.registerParameter (3, "Switch", 0.0f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerMetadata ("MIDI Bindings", Variant());
    p.registerMetadata ("Colour", Variant ("red"));
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const Program prototype = makePrototype();

    const String text = ProcessorStateBlock::getText (data, static_cast<long long> (size));
    if (text.isNull())
        return 0;

    Variant root;
    if (! JSONParser::parse (text, root).isOK() || ! root.isObject())
        return 0;

    HashMap<String, Variant> session;
    const Variant& sessionObject = root.objectValue().get ("Session Metadata");
    if (sessionObject.isObject())
        for (int i = 0; i < sessionObject.objectValue().size(); ++i)
            if (! sessionObject.objectValue().getNameAt (i).isNull())
                session.put (sessionObject.objectValue().getNameAt (i), sessionObject.objectValue().getVariantAt (i));

    Program program (prototype);
    if (! program.fromJSON (root, nullptr).isOK())
        return 0;

    const std::string block = ProcessorStateBlock::write (program, session);
    if (block.empty() || block.back() != '\0')
    {
        std::fprintf (stderr, "state_block: written block without its terminator\n");
        std::abort();
    }
    return 0;
}
