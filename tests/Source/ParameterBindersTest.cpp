#include "binders/AmpSimParameterBindings.h"
#include "binders/CabSimParameterBindings.h"
#include "binders/DelayParameterBindings.h"
#include "binders/NoiseGateParameterBindings.h"
#include "binders/ReverbParameterBindings.h"
#include "binders/TunerParameterBindings.h"

#include <gtest/gtest.h>

#include <map>

using Corvane::String;

namespace
{
/** The expected forward table of a binder: every listed pair and nothing else over 0..95. */
void expectTable (const Corvane::ParameterBinder& binder, const std::map<int, int>& table)
{
    EXPECT_EQ (binder.size(), static_cast<int> (table.size()));
    for (int application = 0; application < 96; ++application)
    {
        const auto it = table.find (application);
        EXPECT_EQ (binder.hasForwardBinding (application), it != table.end()) << application;
        if (it == table.end())
            continue;
        EXPECT_EQ (binder.getForwardBinding (application), it->second) << application;
        EXPECT_EQ (binder.getReverseBinding (it->second), application) << application;
    }
}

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
    expectTable (DelayParameterBindings(), { { 5, 0 }, { 6, 1 }, { 7, 2 }, { 8, 3 }, { 9, 4 }, { 10, 6 } });
    expectTable (ReverbParameterBindings(), { { 12, 0 }, { 13, 2 }, { 14, 3 }, { 15, 9 } });
    expectTable (AmpSimParameterBindings(), offsetRange (17, 67, 17));
    expectTable (CabSimParameterBindings(), offsetRange (72, 91, 70, { { 68, 0 }, { 69, 1 } }));
}

TEST (ParameterBinders, UnboundModuleParametersAndTheCabinetMetadata)
{
    DelayParameterBindings delay;
    EXPECT_FALSE (delay.hasReverseBinding (5));
    EXPECT_FALSE (delay.hasReverseBinding (7));
    ReverbParameterBindings reverb;
    for (int module : { 1, 4, 5, 6, 7, 8, 10, 11, 12 })
        EXPECT_FALSE (reverb.hasReverseBinding (module)) << module;

    CabSimParameterBindings cab;
    EXPECT_EQ (cab.sizeOfMetadata(), 5);
    const char* pairs[][2] = { { "InternalCabinet", "InternalCabinet" }, { "IRPath", "IRPath" },
                               { "AmpCabinetLocked", "AmpLock" },        { "InternalCabinet2", "InternalCabinet2" },
                               { "IRPath2", "IRPath2" } };
    for (const auto& pair : pairs)
    {
        EXPECT_TRUE (cab.getMetadataForwardBinding (String (pair[0])).equals (String (pair[1])));
        EXPECT_TRUE (cab.getMetadataReverseBinding (String (pair[1])).equals (String (pair[0])));
    }
}
