#include "application/ApplicationMetadata.h"
#include "application/ApplicationParameters.h"

#include <gtest/gtest.h>

#include <set>

using Corvane::Program;
using Corvane::String;
using Corvane::Variant;

namespace
{
Program makePrototype()
{
    Program prototype ("Default", ApplicationParameters::count, String());
    ApplicationParameters::registerOn (prototype);
    return prototype;
}
}

TEST (ApplicationParameters, EveryParameterHasTheCommonDescriptorAndItsOwnNameDefaultAndHint)
{
    const Program p = makePrototype();
    ASSERT_EQ (p.getNumParameters(), 92);
    for (int i = 0; i < 92; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = ApplicationParameters::table[i];
        EXPECT_TRUE (p.getParameterName (i).equals (String (row.name)));
        EXPECT_EQ (p.getParameterValue (i), row.defaultValue);
        EXPECT_EQ (p.getParameterDefaultValue (i), row.defaultValue);
        const auto& d = p.getParameterDescriptor (i);
        EXPECT_EQ (d.kind, 1);
        EXPECT_EQ (d.decimals, 2);
        EXPECT_FALSE (d.meta);
        EXPECT_EQ (d.flags, 0u);
        EXPECT_EQ (d.versionHint, i <= 78 ? 1 : 2);
        EXPECT_EQ (d.range, (Corvane::Range<float> { 0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true }));
        EXPECT_TRUE (d.unit.isEmpty());
        const String shown = p.getParameterExternalName (i).isEmpty() ? p.getParameterName (i)
                                                                      : p.getParameterExternalName (i);
        EXPECT_TRUE (shown.equals (String (row.externalName != nullptr ? row.externalName : row.name)));
    }
}

TEST (ApplicationParameters, DefaultsGroupsAndUnusedNamesAsListed)
{
    const Program p = makePrototype();
    const std::set<int> ones { 2, 77, 87 }, point3 { 72, 82 }, zeros { 3, 69, 81, 74, 75, 76, 78, 79, 84, 85, 86, 88, 89, 91 };
    for (int i = 0; i < 92; ++i)
    {
        const float expected = ones.count (i) ? 1.0f : point3.count (i) ? 0.3f : zeros.count (i) ? 0.0f : 0.5f;
        EXPECT_EQ (p.getParameterValue (i), expected) << i;
    }

    std::set<int> unused;
    for (int i = 0; i < 92; ++i)
        if (p.getParameterExternalName (i).equals (String ("Unused")))
            unused.insert (i);
    EXPECT_EQ (unused, (std::set<int> { 0, 1, 2, 18, 69, 70, 81 }));

    for (int i : { 5, 8, 9, 11, 12, 14, 16, 19, 20, 68 })
        EXPECT_EQ (ApplicationParameters::table[i].externalName, nullptr) << i;
    EXPECT_STREQ (ApplicationParameters::table[91].name, "Balance");
    EXPECT_STREQ (ApplicationParameters::table[61].name, "Amp6 UltraLow");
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
    EXPECT_EQ (p.getMetadata().size(), 11);
    for (const auto& e : expected)
    {
        EXPECT_TRUE (p.getMetadataValue (e.key) == e.value) << e.key.toStdString();
        EXPECT_TRUE (p.getMetadata (e.key).defaultValue == e.value);
    }
    EXPECT_TRUE (p.containsMetadata (M::MidiBindings));
    EXPECT_TRUE (p.getMetadataValue (M::MidiBindings).isNull());
    EXPECT_TRUE (String ("Preset BPM").equals (M::PresetBPM));
    EXPECT_TRUE (String ("MIDI Bindings").equals (M::MidiBindings));
}
