/*
 * Checks the index tables that link application parameters to the parameters of six chain modules.
 * The first test compares whole tables in both directions, so an extra pair fails as surely as a
 * missing one. The second covers module parameters that have no application counterpart and the
 * cabinet's text metadata. The last one ties the numbers to meaning: it reads the names back from
 * a registered prototype program and from real module instances, which shows that a pair joins the
 * two parameters intended and not merely two valid indices.
 */
#include "binders/AmpSimParameterBindings.h"
#include "binders/CabSimParameterBindings.h"
#include "binders/DelayParameterBindings.h"
#include "binders/NoiseGateParameterBindings.h"
#include "binders/ReverbParameterBindings.h"
#include "binders/TunerParameterBindings.h"
#include "application/ApplicationParameters.h"
#include "chain/ChainModules.h"

#include <gtest/gtest.h>

#include <map>

using Corvane::String;

namespace
{
/** The expected forward table of a binder: every listed pair and nothing else over 0..95. */
void expectTable (const Corvane::ParameterBinder& binder, const std::map<int, int>& table)
{
    // The size check also catches a pair whose application index lies outside the scan below.
    EXPECT_EQ (binder.size(), static_cast<int> (table.size()));
    // The highest application index in the tables here is 91, so the scan runs a little past the
    // last bound one.
    for (int application = 0; application < 96; ++application)
    {
        const auto it = table.find (application);
        // Unlisted indices are checked too, and end here: only a listed pair has values to
        // compare.
        EXPECT_EQ (binder.hasForwardBinding (application), it != table.end()) << application;
        if (it == table.end())
            continue;
        EXPECT_EQ (binder.getForwardBinding (application), it->second) << application;
        // Going back from the module index has to give the same application index, so two
        // application parameters bound to one module parameter would fail for at least one of
        // them.
        EXPECT_EQ (binder.getReverseBinding (it->second), application) << application;
    }
}

// Maps each index from first to last, both included, to itself minus offset, on top of the pairs
// already in m. With 72, 91, 70 and the seed { 68: 0, 69: 1 } the result holds 68 to 0, 69 to 1,
// 72 to 2 and so on up to 91 to 21.
std::map<int, int> offsetRange (int first, int last, int offset, std::map<int, int> m = {})
{
    for (int i = first; i <= last; ++i)
        m[i] = i - offset;
    return m;
}
}

TEST (ParameterBinders, ForwardAndReverseTablesOfTheSixBlocks)
{
    expectTable (TunerParameterBindings(), { { 1, 0 } });
    expectTable (NoiseGateParameterBindings(), { { 2, 0 }, { 3, 1 } });
    // The module index does not simply follow the application index: 9 goes to 4 but 10 goes to 6,
    // as module parameter 5 is unbound.
    expectTable (DelayParameterBindings(), { { 5, 0 }, { 6, 1 }, { 7, 2 }, { 8, 3 }, { 9, 4 }, { 10, 6 } });
    expectTable (ReverbParameterBindings(), { { 12, 0 }, { 13, 2 }, { 14, 3 }, { 15, 9 } });
    expectTable (AmpSimParameterBindings(), offsetRange (17, 67, 17));
    // Application indices 70 and 71 are in no table, so the scan expects them to be unbound in the
    // cabinet binder.
    expectTable (CabSimParameterBindings(), offsetRange (72, 91, 70, { { 68, 0 }, { 69, 1 } }));
}

TEST (ParameterBinders, UnboundModuleParametersAndTheCabinetMetadata)
{
    DelayParameterBindings delay;
    EXPECT_FALSE (delay.hasReverseBinding (5));
    EXPECT_FALSE (delay.hasReverseBinding (7));
    ReverbParameterBindings reverb;
    // These are the indices from 0 to 12 without the four bound ones, 0, 2, 3 and 9.
    for (int module : { 1, 4, 5, 6, 7, 8, 10, 11, 12 })
        EXPECT_FALSE (reverb.hasReverseBinding (module)) << module;

    CabSimParameterBindings cab;
    EXPECT_EQ (cab.sizeOfMetadata(), 5);
    // Only the lock flag is called differently on the two sides; a lookup that returned its own
    // key would pass the other four pairs.
    const char* pairs[][2] = { { "InternalCabinet", "InternalCabinet" }, { "IRPath", "IRPath" },
                               { "AmpCabinetLocked", "AmpLock" },        { "InternalCabinet2", "InternalCabinet2" },
                               { "IRPath2", "IRPath2" } };
    for (const auto& pair : pairs)
    {
        EXPECT_TRUE (cab.getMetadataForwardBinding (String (pair[0])).equals (String (pair[1])));
        EXPECT_TRUE (cab.getMetadataReverseBinding (String (pair[1])).equals (String (pair[0])));
    }
}

TEST (ParameterBinders, BoundPairsCarryTheNamesTheProductLists)
{
    // Typed from the product's binder tables: application index and name, module index and name. The
    // names are read back from the prototype program and from a real instance of each module.
    Corvane::Program prototype ("Default", ApplicationParameters::count, String());
    // The prototype gets its parameter names from this call, so it has to come before the names
    // are compared.
    ApplicationParameters::registerOn (prototype);
    ChainTuner tuner ("Guitar Tuner", 44100.0f);
    ChainNoiseGate gate ("Noise Gate", 44100.0f);
    ChainDelay delay ("Ping Pong Delay", 8, 0.01, 1000.0, 44100.0f);
    ChainReverb reverb ("Long Plate Reverb", 44100.0f);
    ChainCabSimulator cab (44100.0f);
    const TunerParameterBindings tunerBindings;
    const NoiseGateParameterBindings gateBindings;
    const DelayParameterBindings delayBindings;
    const ReverbParameterBindings reverbBindings;
    const CabSimParameterBindings cabBindings;

    const struct
    {
        // The rows hold references, so the binders and modules above must be locals that outlive
        // the table; a temporary here would dangle.
        const Corvane::ParameterBinder& binder;
        const Corvane::ProgrammableComponent& module;
        int application;
        const char* applicationName;
        int moduleIndex;
        const char* moduleName;
    } rows[] = {
        { tunerBindings, tuner, 1, "Tuner Status", 0, "Status" },
        { gateBindings, gate, 2, "Noise Gate Status", 0, "Status" },
        { gateBindings, gate, 3, "Noise Gate Threshold", 1, "Threshold" },
        { delayBindings, delay, 5, "Delay Status", 0, "Status" },
        { delayBindings, delay, 6, "Delay Delay Time", 1, "Delay Time" },
        { delayBindings, delay, 7, "Delay Delay Tempo", 2, "Delay Tempo" },
        { delayBindings, delay, 8, "Delay BPM Sync", 3, "BPM Sync" },
        { delayBindings, delay, 9, "Delay Feedback", 4, "Feedback" },
        { delayBindings, delay, 10, "Delay Mix", 6, "Wet Level" },
        { reverbBindings, reverb, 12, "Reverb Status", 0, "Status" },
        { reverbBindings, reverb, 13, "Reverb Wet Level", 2, "Wet Level" },
        { reverbBindings, reverb, 14, "Reverb Pre Delay", 3, "Pre Delay" },
        { reverbBindings, reverb, 15, "Reverb Time", 9, "Time" },
        { cabBindings, cab, 68, "Cab Status", 0, "Cab Status" },
        { cabBindings, cab, 69, "Cab Model", 1, "Cab Model" },
        { cabBindings, cab, 72, "Cab Mic X", 2, "Cab Mic X" },
        { cabBindings, cab, 76, "Cab HPF", 6, "Cab HPF" },
        { cabBindings, cab, 80, "Cab Level", 10, "Cab Level" },
        { cabBindings, cab, 81, "Cab2 Model", 11, "Cab2 Model" },
        { cabBindings, cab, 89, "Cab2 Phase", 19, "Cab2 Phase" },
        { cabBindings, cab, 91, "Balance", 21, "Balance" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.applicationName);
        EXPECT_TRUE (prototype.getParameterName (row.application).equals (String (row.applicationName)));
        // A missing pair ends the test here, since the lines below would otherwise ask for the
        // target of an unbound index.
        ASSERT_TRUE (row.binder.hasForwardBinding (row.application));
        EXPECT_EQ (row.binder.getForwardBinding (row.application), row.moduleIndex);
        EXPECT_TRUE (row.module.getParameterName (row.moduleIndex).equals (String (row.moduleName)))
            << row.module.getParameterName (row.moduleIndex).toStdString();
    }
    // The cabinet block's parameters 2 to 21 carry the application's names of 72 to 91.
    for (int application = 72; application <= 91; ++application)
        EXPECT_TRUE (cab.getParameterName (application - 70).equals (prototype.getParameterName (application))) << application;
}
