/*
 * Holds the table of the application's parameters and registers them, followed by the program
 * metadata, on a Corvane::Program. A row gives the internal name, an optional external name, the
 * default and a version hint, and its position in the table is the parameter's index. registerOn
 * walks the table once and chooses the form of registration by whether an external name is
 * present. The metadata keys come from ApplicationMetadata, and the value given with each is its
 * initial one.
 */
#include "ApplicationParameters.h"

#include "ApplicationMetadata.h"

using Corvane::String;

// clang-format off
const ApplicationParameters::Row ApplicationParameters::table[ApplicationParameters::count] = {
    { "Input Level",          "Unused",              0.5f, 1 },
    { "Tuner Status",         "Unused",              0.5f, 1 },
    { "Noise Gate Status",    "Unused",              1.0f, 1 },
    { "Noise Gate Threshold", "Gate",                0.0f, 1 },
    { "Stomps Status",        "Stomp Boxes Status",  0.5f, 1 },
    { "Delay Status",         nullptr,               0.5f, 1 },
    { "Delay Delay Time",     "Delay Time",          0.5f, 1 },
    { "Delay Delay Tempo",    "Delay Tempo",         0.5f, 1 },
    { "Delay BPM Sync",       nullptr,               0.5f, 1 },
    { "Delay Feedback",       nullptr,               0.5f, 1 },
    { "Delay Mix",            "Delay Level",         0.5f, 1 },
    { "Delay Position",       nullptr,               0.5f, 1 },
    { "Reverb Status",        nullptr,               0.5f, 1 },
    { "Reverb Wet Level",     "Reverb Mix",          0.5f, 1 },
    { "Reverb Pre Delay",     nullptr,               0.5f, 1 },
    { "Reverb Time",          "Reverb Decay",        0.5f, 1 },
    { "Reverb Position",      nullptr,               0.5f, 1 },
    { "OD Status",            "Screamer Status",     0.5f, 1 },
    { "OD Model",             "Unused",              0.5f, 1 },
    { "Amp Status",           nullptr,               0.5f, 1 },
    { "Amp Model",            nullptr,               0.5f, 1 },
    { "OD1 Drive",            "Screamer Drive",      0.5f, 1 },
    { "OD1 Tone",             "Screamer Tone",       0.5f, 1 },
    { "OD1 Level",            "Screamer Gain",       0.5f, 1 },
    { "Amp1 Mode",            "Amp 1 Contour",       0.5f, 1 },
    { "Amp1 Gain",            "Amp 1 Gain",          0.5f, 1 },
    { "Amp1 Bass",            "Amp 1 Bass",          0.5f, 1 },
    { "Amp1 Mids",            "Amp 1 Middle",        0.5f, 1 },
    { "Amp1 Treble",          "Amp 1 Treble",        0.5f, 1 },
    { "Amp1 Presence",        "Amp 1 Presence",      0.5f, 1 },
    { "Amp1 Volume",          "Amp 1 Master",        0.5f, 1 },
    { "Amp2 Mode",            "Amp 2 Channel",       0.5f, 1 },
    { "Amp2 Gain",            "Amp 2 Gain",          0.5f, 1 },
    { "Amp2 Bass",            "Amp 2 Bass",          0.5f, 1 },
    { "Amp2 Mids",            "Amp 2 Mids",          0.5f, 1 },
    { "Amp2 Treble",          "Amp 2 Treble",        0.5f, 1 },
    { "Amp2 Presence",        "Amp 2 Presence",      0.5f, 1 },
    { "Amp2 Volume",          "Amp 2 Master",        0.5f, 1 },
    { "Amp3 Mode",            "Amp 3 Mode",          0.5f, 1 },
    { "Amp3 Gain",            "Amp 3 Gain",          0.5f, 1 },
    { "Amp3 Bass",            "Amp 3 Bass",          0.5f, 1 },
    { "Amp3 Mids",            "Amp 3 Mids",          0.5f, 1 },
    { "Amp3 Treble",          "Amp 3 Treble",        0.5f, 1 },
    { "Amp3 Presence",        "Amp 3 Presence",      0.5f, 1 },
    { "Amp3 Volume",          "Amp 3 Master",        0.5f, 1 },
    { "Amp4 Mode",            "Amp 4 Mode",          0.5f, 1 },
    { "Amp4 Gain",            "Amp 4 Gain",          0.5f, 1 },
    { "Amp4 Bass",            "Amp 4 Bass",          0.5f, 1 },
    { "Amp4 Mids",            "Amp 4 Mids",          0.5f, 1 },
    { "Amp4 Treble",          "Amp 4 Treble",        0.5f, 1 },
    { "Amp4 Presence",        "Amp 4 Presence",      0.5f, 1 },
    { "Amp4 Volume",          "Amp 4 Master",        0.5f, 1 },
    { "Amp5 Mode",            "Amp 5 Mode",          0.5f, 1 },
    { "Amp5 Gain",            "Amp 5 Gain",          0.5f, 1 },
    { "Amp5 Bass",            "Amp 5 Bass",          0.5f, 1 },
    { "Amp5 Mids",            "Amp 5 Mids",          0.5f, 1 },
    { "Amp5 Treble",          "Amp 5 Treble",        0.5f, 1 },
    { "Amp5 Presence",        "Amp 5 Presence",      0.5f, 1 },
    { "Amp5 Volume",          "Amp 5 Master",        0.5f, 1 },
    { "Amp6 Mode",            "Amp 6 Mode",          0.5f, 1 },
    { "Amp6 Gain",            "Amp 6 Volume",        0.5f, 1 },
    { "Amp6 UltraLow",        "Amp 6 Ultra Low",     0.5f, 1 },
    { "Amp6 UltraHigh",       "Amp 6 Ultra High",    0.5f, 1 },
    { "Amp6 Bass",            "Amp 6 Bass",          0.5f, 1 },
    { "Amp6 Mids",            "Amp 6 Midrange",      0.5f, 1 },
    { "Amp6 Midrange",        "Amp 6 Midrange Mode", 0.5f, 1 },
    { "Amp6 Treble",          "Amp 6 Treble",        0.5f, 1 },
    { "Amp6 Volume",          "Amp 6 Master V",      0.5f, 1 },
    { "Cab Status",           nullptr,               0.5f, 1 },
    { "Cab Model",            "Unused",              0.0f, 1 },
    { "Routing",              "Unused",              0.5f, 1 },
    { "Output Level",         "Output",              0.5f, 1 },
    { "Cab Mic X",            "Cab 1 Mic X",         0.3f, 1 },
    { "Cab Mic Y",            "Cab 1 Mic Y",         0.5f, 1 },
    { "Cab Mic Z",            "Cab 1 Mic Distance",  0.0f, 1 },
    { "Cab Mic W",            "Cab 1 Mic Angle",     0.0f, 1 },
    { "Cab HPF",              "Cab 1 HPF",           0.0f, 1 },
    { "Cab LPF",              "Cab 1 LPF",           1.0f, 1 },
    { "Cab Resonance",        "Cab 1 Resonance",     0.0f, 1 },
    { "Cab Phase",            "Cab 1 Phase",         0.0f, 2 },
    { "Cab Level",            "Cab 1 Level",         0.5f, 2 },
    { "Cab2 Model",           "Unused",              0.0f, 2 },
    { "Cab2 Mic X",           "Cab 2 Mic X",         0.3f, 2 },
    { "Cab2 Mic Y",           "Cab 2 Mic Y",         0.5f, 2 },
    { "Cab2 Mic Z",           "Cab 2 Mic Distance",  0.0f, 2 },
    { "Cab2 Mic W",           "Cab 2 Mic Angle",     0.0f, 2 },
    { "Cab2 HPF",             "Cab 2 HPF",           0.0f, 2 },
    { "Cab2 LPF",             "Cab 2 LPF",           1.0f, 2 },
    { "Cab2 Resonance",       "Cab 2 Resonance",     0.0f, 2 },
    { "Cab2 Phase",           "Cab 2 Phase",         0.0f, 2 },
    { "Cab2 Level",           "Cab 2 Level",         0.5f, 2 },
    { "Balance",              "Cabs Balance",        0.0f, 2 },
};
// clang-format on

void ApplicationParameters::registerOn (Corvane::Program& prototype)
{
    using Descriptor = Corvane::ParametricComponent::Parameter::Descriptor;
    // Used for the rows without an external name. The other rows get the same linear 0 to 1 span
    // through their descriptor, so every default in the table must lie between 0 and 1.
    const Corvane::Range<float> unit { 0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true };

    // The loop index becomes the parameter's index: "Input Level" is 0 and "Delay Status" is 5. A
    // row inserted in the middle or moved would shift the index of the rows after it, so whatever
    // refers to a parameter by number would then reach a different one.
    for (int i = 0; i < count; ++i)
    {
        const Row& row = table[i];
        // The test is for a null pointer, not for a particular text. "Delay Status" has nullptr
        // and takes this branch, while rows marked "Unused" have a real external name and are
        // registered through the descriptor like "Delay Time".
        if (row.externalName == nullptr)
        {
            // The version hint comes from the row in both branches. It is 1 up to "Cab Resonance"
            // and 2 from "Cab Phase" to the end of the table.
            prototype.registerParameter (i, String (row.name), row.defaultValue, unit, String(), false, row.versionHint);
        }
        else
        {
            const Descriptor descriptor =
                Descriptor::Builder::continuous (0.0f, 1.0f, Corvane::ScaleType::linear, String (""), 2);
            // The two names of a row can differ in more than spelling, so they must not be swapped
            // or derived from each other. "Amp6 Mids" appears outside as "Amp 6 Midrange", while
            // the parameter named "Amp6 Midrange" appears as "Amp 6 Midrange Mode".
            prototype.registerParameter (i, String (row.name), row.defaultValue, descriptor, String (row.externalName),
                                         false, row.versionHint);
        }
    }

    using M = ApplicationMetadata;
    // The keys are constants built during static initialisation in another source file, and C++
    // does not fix the order between files. This method must therefore not be called from the
    // initialiser of a static object, where the keys might not be built yet.
    prototype.registerMetadata (M::Cab1InternalCabinetModel, Corvane::Variant ("Cab 1"));
    prototype.registerMetadata (M::Cab1IRPath, Corvane::Variant (""));
    // The cabinet lock starts on, whereas the three link settings below start off.
    prototype.registerMetadata (M::AmpCabinetLocked, Corvane::Variant (true));
    // The second cabinet starts with the same model text as the first, "Cab 1"; the number belongs
    // to the model and not to the cabinet slot.
    prototype.registerMetadata (M::Cab2InternalCabinetModel, Corvane::Variant ("Cab 1"));
    prototype.registerMetadata (M::Cab2IRPath, Corvane::Variant (""));
    prototype.registerMetadata (M::CabsLinkDistance, Corvane::Variant (false));
    prototype.registerMetadata (M::CabsLinkHPF, Corvane::Variant (false));
    prototype.registerMetadata (M::CabsLinkLPF, Corvane::Variant (false));
    // Separate from the parameter in the table that is also named "Routing": this one holds a
    // text, and its initial "Mono" is read by routingFromText as 0.
    prototype.registerMetadata (M::Routing, Corvane::Variant (M::Value::RoutingMono));
    // Written as 120.0 so that the Variant is made from a double and not from an int.
    prototype.registerMetadata (M::PresetBPM, Corvane::Variant (120.0));
    // Registers the key with a default-constructed Variant, so no bindings are supplied at the
    // start. A program key added to ApplicationMetadata needs its own line in this list; session
    // keys are not registered here.
    prototype.registerMetadata (M::MidiBindings, Corvane::Variant());
}
