/*
 * Pins down what a freshly registered prototype program holds: its parameters with their names,
 * defaults and descriptors, and its metadata keys with their defaults. Both tests build their own
 * prototype through makePrototype and only read it, so they share no state and can run in either
 * order. The expectations are written out here as literals, so a changed name, default or count in
 * the application fails until the same change is made here on purpose.
 */
#include "application/ApplicationMetadata.h"
#include "application/ApplicationParameters.h"

#include <gtest/gtest.h>


using Corvane::Program;
using Corvane::String;
using Corvane::Variant;

namespace
{
// Builds the program with the parameter count first and then hands it to registerOn, which needs
// an existing program to work on. It is returned by value, so each caller owns its copy.
Program makePrototype()
{
    Program prototype ("Default", ApplicationParameters::count, String());
    ApplicationParameters::registerOn (prototype);
    return prototype;
}
}

namespace
{
/** The 92 application parameters as the product lists them, typed here independently of the code's own
    table: index, name, external name (null: the name itself), default, version hint. */
struct Row
{
    // The loop looks a parameter up by this number, not by the row's position. A number entered
    // twice would leave another parameter unchecked while the row count still came to 92.
    int index;
    const char* name;
    const char* externalName;
    float defaultValue;
    // 1 for indices 0 to 78 and 2 from 79 on, so the first cabinet's phase and level fall in the
    // later group with the Cab2 rows and the balance.
    int versionHint;
};

// Several rows share the external name "Unused", so only the index and the name tell those
// parameters apart.
const Row expectedRows[] = {
    { 0, "Input Level", "Unused", 0.5f, 1 },
    { 1, "Tuner Status", "Unused", 0.5f, 1 },
    { 2, "Noise Gate Status", "Unused", 1.0f, 1 },
    { 3, "Noise Gate Threshold", "Gate", 0.0f, 1 },
    { 4, "Stomps Status", "Stomp Boxes Status", 0.5f, 1 },
    { 5, "Delay Status", nullptr, 0.5f, 1 },
    { 6, "Delay Delay Time", "Delay Time", 0.5f, 1 },
    { 7, "Delay Delay Tempo", "Delay Tempo", 0.5f, 1 },
    { 8, "Delay BPM Sync", nullptr, 0.5f, 1 },
    { 9, "Delay Feedback", nullptr, 0.5f, 1 },
    { 10, "Delay Mix", "Delay Level", 0.5f, 1 },
    { 11, "Delay Position", nullptr, 0.5f, 1 },
    { 12, "Reverb Status", nullptr, 0.5f, 1 },
    { 13, "Reverb Wet Level", "Reverb Mix", 0.5f, 1 },
    { 14, "Reverb Pre Delay", nullptr, 0.5f, 1 },
    { 15, "Reverb Time", "Reverb Decay", 0.5f, 1 },
    { 16, "Reverb Position", nullptr, 0.5f, 1 },
    { 17, "OD Status", "Screamer Status", 0.5f, 1 },
    { 18, "OD Model", "Unused", 0.5f, 1 },
    { 19, "Amp Status", nullptr, 0.5f, 1 },
    { 20, "Amp Model", nullptr, 0.5f, 1 },
    { 21, "OD1 Drive", "Screamer Drive", 0.5f, 1 },
    { 22, "OD1 Tone", "Screamer Tone", 0.5f, 1 },
    { 23, "OD1 Level", "Screamer Gain", 0.5f, 1 },
    { 24, "Amp1 Mode", "Amp 1 Contour", 0.5f, 1 },
    { 25, "Amp1 Gain", "Amp 1 Gain", 0.5f, 1 },
    { 26, "Amp1 Bass", "Amp 1 Bass", 0.5f, 1 },
    { 27, "Amp1 Mids", "Amp 1 Middle", 0.5f, 1 },
    { 28, "Amp1 Treble", "Amp 1 Treble", 0.5f, 1 },
    { 29, "Amp1 Presence", "Amp 1 Presence", 0.5f, 1 },
    { 30, "Amp1 Volume", "Amp 1 Master", 0.5f, 1 },
    { 31, "Amp2 Mode", "Amp 2 Channel", 0.5f, 1 },
    { 32, "Amp2 Gain", "Amp 2 Gain", 0.5f, 1 },
    { 33, "Amp2 Bass", "Amp 2 Bass", 0.5f, 1 },
    { 34, "Amp2 Mids", "Amp 2 Mids", 0.5f, 1 },
    { 35, "Amp2 Treble", "Amp 2 Treble", 0.5f, 1 },
    { 36, "Amp2 Presence", "Amp 2 Presence", 0.5f, 1 },
    { 37, "Amp2 Volume", "Amp 2 Master", 0.5f, 1 },
    { 38, "Amp3 Mode", "Amp 3 Mode", 0.5f, 1 },
    { 39, "Amp3 Gain", "Amp 3 Gain", 0.5f, 1 },
    { 40, "Amp3 Bass", "Amp 3 Bass", 0.5f, 1 },
    { 41, "Amp3 Mids", "Amp 3 Mids", 0.5f, 1 },
    { 42, "Amp3 Treble", "Amp 3 Treble", 0.5f, 1 },
    { 43, "Amp3 Presence", "Amp 3 Presence", 0.5f, 1 },
    { 44, "Amp3 Volume", "Amp 3 Master", 0.5f, 1 },
    { 45, "Amp4 Mode", "Amp 4 Mode", 0.5f, 1 },
    { 46, "Amp4 Gain", "Amp 4 Gain", 0.5f, 1 },
    { 47, "Amp4 Bass", "Amp 4 Bass", 0.5f, 1 },
    { 48, "Amp4 Mids", "Amp 4 Mids", 0.5f, 1 },
    { 49, "Amp4 Treble", "Amp 4 Treble", 0.5f, 1 },
    { 50, "Amp4 Presence", "Amp 4 Presence", 0.5f, 1 },
    { 51, "Amp4 Volume", "Amp 4 Master", 0.5f, 1 },
    { 52, "Amp5 Mode", "Amp 5 Mode", 0.5f, 1 },
    { 53, "Amp5 Gain", "Amp 5 Gain", 0.5f, 1 },
    { 54, "Amp5 Bass", "Amp 5 Bass", 0.5f, 1 },
    { 55, "Amp5 Mids", "Amp 5 Mids", 0.5f, 1 },
    { 56, "Amp5 Treble", "Amp 5 Treble", 0.5f, 1 },
    { 57, "Amp5 Presence", "Amp 5 Presence", 0.5f, 1 },
    { 58, "Amp5 Volume", "Amp 5 Master", 0.5f, 1 },
    { 59, "Amp6 Mode", "Amp 6 Mode", 0.5f, 1 },
    { 60, "Amp6 Gain", "Amp 6 Volume", 0.5f, 1 },
    { 61, "Amp6 UltraLow", "Amp 6 Ultra Low", 0.5f, 1 },
    { 62, "Amp6 UltraHigh", "Amp 6 Ultra High", 0.5f, 1 },
    { 63, "Amp6 Bass", "Amp 6 Bass", 0.5f, 1 },
    { 64, "Amp6 Mids", "Amp 6 Midrange", 0.5f, 1 },
    { 65, "Amp6 Midrange", "Amp 6 Midrange Mode", 0.5f, 1 },
    { 66, "Amp6 Treble", "Amp 6 Treble", 0.5f, 1 },
    { 67, "Amp6 Volume", "Amp 6 Master V", 0.5f, 1 },
    { 68, "Cab Status", nullptr, 0.5f, 1 },
    { 69, "Cab Model", "Unused", 0.0f, 1 },
    { 70, "Routing", "Unused", 0.5f, 1 },
    { 71, "Output Level", "Output", 0.5f, 1 },
    { 72, "Cab Mic X", "Cab 1 Mic X", 0.3f, 1 },
    { 73, "Cab Mic Y", "Cab 1 Mic Y", 0.5f, 1 },
    { 74, "Cab Mic Z", "Cab 1 Mic Distance", 0.0f, 1 },
    { 75, "Cab Mic W", "Cab 1 Mic Angle", 0.0f, 1 },
    { 76, "Cab HPF", "Cab 1 HPF", 0.0f, 1 },
    { 77, "Cab LPF", "Cab 1 LPF", 1.0f, 1 },
    { 78, "Cab Resonance", "Cab 1 Resonance", 0.0f, 1 },
    { 79, "Cab Phase", "Cab 1 Phase", 0.0f, 2 },
    { 80, "Cab Level", "Cab 1 Level", 0.5f, 2 },
    { 81, "Cab2 Model", "Unused", 0.0f, 2 },
    { 82, "Cab2 Mic X", "Cab 2 Mic X", 0.3f, 2 },
    { 83, "Cab2 Mic Y", "Cab 2 Mic Y", 0.5f, 2 },
    { 84, "Cab2 Mic Z", "Cab 2 Mic Distance", 0.0f, 2 },
    { 85, "Cab2 Mic W", "Cab 2 Mic Angle", 0.0f, 2 },
    { 86, "Cab2 HPF", "Cab 2 HPF", 0.0f, 2 },
    { 87, "Cab2 LPF", "Cab 2 LPF", 1.0f, 2 },
    { 88, "Cab2 Resonance", "Cab 2 Resonance", 0.0f, 2 },
    { 89, "Cab2 Phase", "Cab 2 Phase", 0.0f, 2 },
    { 90, "Cab2 Level", "Cab 2 Level", 0.5f, 2 },
    { 91, "Balance", "Cabs Balance", 0.0f, 2 },
};
} // namespace

TEST (ApplicationParameters, EveryParameterMatchesTheProductTable)
{
    const Program p = makePrototype();
    // Both counts are asserted, not just expected, so that the loop never asks the program for an
    // index it lacks. A parameter added to the application stops the test here until its row is
    // added.
    ASSERT_EQ (p.getNumParameters(), 92);
    ASSERT_EQ (sizeof (expectedRows) / sizeof (expectedRows[0]), 92u);
    // The checks inside use EXPECT, so one wrong row does not hide the others.
    for (const Row& row : expectedRows)
    {
        const int i = row.index;
        // Puts the index into each failure message, since most checks below print only the two
        // values.
        SCOPED_TRACE (i);
        EXPECT_TRUE (p.getParameterName (i).equals (String (row.name))) << p.getParameterName (i).toStdString();
        // The floats are compared exactly: a default such as 0.3f must arrive as the same float,
        // with no rounding on the way. An untouched program must report it both as its current
        // value and as its default.
        EXPECT_EQ (p.getParameterValue (i), row.defaultValue);
        EXPECT_EQ (p.getParameterDefaultValue (i), row.defaultValue);
        const auto& d = p.getParameterDescriptor (i);
        EXPECT_EQ (d.kind, 1);
        EXPECT_EQ (d.decimals, 2);
        EXPECT_FALSE (d.meta);
        EXPECT_EQ (d.flags, 0u);
        EXPECT_EQ (d.versionHint, row.versionHint);
        // One linear range from 0 to 1 is expected for all rows, so the defaults in the table are
        // normalised values.
        EXPECT_EQ (d.range, (Corvane::Range<float> { 0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true }));
        EXPECT_TRUE (d.unit.isEmpty());
        // An empty external name counts as the plain name. Row 5 therefore passes with "Delay
        // Status" whether the external name is empty or repeats it, while row 6 must show "Delay
        // Time" and fails if it falls back to "Delay Delay Time".
        const String shown = p.getParameterExternalName (i).isEmpty() ? p.getParameterName (i)
                                                                      : p.getParameterExternalName (i);
        EXPECT_TRUE (shown.equals (String (row.externalName != nullptr ? row.externalName : row.name)))
            << shown.toStdString();
    }
}

TEST (ApplicationParameters, ProgramMetadataDefaults)
{
    const Program p = makePrototype();
    using M = ApplicationMetadata;
    const struct
    {
        const String& key;
        Variant value;
    } expected[] = {
        { M::Cab1InternalCabinetModel, Variant ("Cab 1") }, { M::Cab1IRPath, Variant ("") },
        { M::AmpCabinetLocked, Variant (true) },            { M::Cab2InternalCabinetModel, Variant ("Cab 1") },
        { M::Cab2IRPath, Variant ("") },                    { M::CabsLinkDistance, Variant (false) },
        { M::CabsLinkHPF, Variant (false) },                { M::CabsLinkLPF, Variant (false) },
        { M::Routing, Variant ("Mono") },                   { M::PresetBPM, Variant (120.0) },
    };
    // The ten rows above plus the MIDI bindings, checked separately below, make 11. An added key
    // fails here even though no row mentions it.
    EXPECT_EQ (p.getMetadata().size(), 11);
    for (const auto& e : expected)
    {
        // The current value and the declared default are separate lookups, and on an untouched
        // prototype both must match the row.
        EXPECT_TRUE (p.getMetadataValue (e.key) == e.value) << e.key.toStdString();
        EXPECT_TRUE (p.getMetadata (e.key).defaultValue == e.value);
    }
    // This entry defaults to null, so its presence is checked separately from its value.
    EXPECT_TRUE (p.containsMetadata (M::MidiBindings));
    EXPECT_TRUE (p.getMetadataValue (M::MidiBindings).isNull());
    // The rows above use the constants themselves and would still pass if a key's text changed;
    // these two lines fix the text.
    EXPECT_TRUE (String ("Preset BPM").equals (M::PresetBPM));
    EXPECT_TRUE (String ("MIDI Bindings").equals (M::MidiBindings));
}
