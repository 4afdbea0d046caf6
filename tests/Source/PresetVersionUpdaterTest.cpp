/*
 * Runs programs with old version numbers through PresetVersionUpdater and checks how their
 * amplifier and cabinet choices are carried over. Fixture prepares the legacy name map and a
 * prototype with the application's parameters, and programAt derives a program of a given version
 * from it. The table test covers single programs on both sides of the version limit; the last test
 * covers a read-only bank and a repeated run.
 */
#include "application/ApplicationMetadata.h"
#include "application/ApplicationParameters.h"
#include "application/PresetVersionUpdater.h"
#include "properties/PluginProperties.h"

#include <gtest/gtest.h>

using Corvane::Program;
using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
struct Fixture
{
    Fixture()
    {
        PresetVersionUpdater::fillLegacyImpulseResponseNames (names);
        // The prototype needs its parameters before programAt copies it and sets values by
        // parameter index.
        ApplicationParameters::registerOn (prototype);
    }

    Program programAt (int version, float ampModel, float cabModel, const char* irPath = "")
    {
        Program p = Program::buildFromPrototypeForBank ("P", prototype, "Bank", version);
        p.setParameterValue (P::AmpModel, ampModel);
        p.setParameterValue (P::CabModel, cabModel);
        p.setMetadataValue (M::Cab1IRPath, Variant (irPath));
        // 0.77 differs from the reset values 0.3, 0.5 and 0.0 expected later, so a parameter the
        // updater skipped shows up. The loop relies on the cabinet parameters being numbered in
        // one run up to Balance.
        for (int i = P::CabMicX; i <= P::Balance; ++i)
            if (i != P::Cab2Model)
                p.setParameterValue (i, 0.77f);
        // Makes the old values the defaults as well, so a later check of a default value sees the
        // updater's work and not the prototype's value.
        p.setCurrentParametersAsDefaultValue();
        return p;
    }

    PresetVersionUpdater::LegacyNames names { 16, 0.75f };
    Program prototype { "Default", 92, String() };
};
}

TEST (PresetVersionUpdater, LegacyNamesMapTheFactoryImpulseResponsesOntoCabinets19To30)
{
    Fixture f;
    // The cabinet number is the file number plus 18, so 01 becomes 19 and 12 becomes 30.
    EXPECT_EQ (f.names.size(), 12);
    EXPECT_TRUE (f.names.get ("QRV Cab IR 01.wav").equals ("Cab 19"));
    EXPECT_TRUE (f.names.get ("QRV Cab IR 04.wav").equals ("Cab 22"));
    EXPECT_TRUE (f.names.get ("QRV Cab IR 12.wav").equals ("Cab 30"));
}

TEST (PresetVersionUpdater, RulesByVersion)
{
    // On the amplifier scale 0.9 * 5 = 4.5 is step 4, whose centre among six is 4/6 + 1/12 = 0.75;
    // 1.0 has to stay on that last step too. A cabinet value of 0 stands for a built-in cabinet
    // named in the metadata, 1 for a file. The legacy files match by file name whatever their
    // folder, while a user's own file keeps its path.
    const struct
    {
        int version;
        float amp, cab;
        const char* irPath;
        float expectedAmp, expectedCab;
        const char* expectedCabinet;
        const char* expectedPath;
    } cases[] = {
        // old five-model scale onto the centre of the six-model steps
        { 1200, 0.9f, 0.1f, "", 4.0f / 6.0f + 1.0f / 12.0f, 0.0f, "Cab 1", "" },
        { 1200, 1.0f, 0.1f, "", 4.0f / 6.0f + 1.0f / 12.0f, 0.0f, "Cab 1", "" },
        // old file step 5 moves to 6, then onto a built-in cabinet through its legacy name
        { 1200, 0.5f, 0.95f, "/x/QRV Cab IR 04.wav", 2.0f / 6.0f + 1.0f / 12.0f, 0.0f, "Cab 22", "" },
        { 1350, 0.5f, 0.3f, "", 0.5f, 0.0f, "Cab 3", "" },
        { 1350, 0.5f, 1.0f, "${documents}/QRV/Velmora/Ardmoor/IRs/QRV Cab IR 04.wav", 0.5f, 0.0f, "Cab 22", "" },
        { 1350, 0.5f, 1.0f, "/home/me/my own.wav", 0.5f, 1.0f, "Cab 1", "/home/me/my own.wav" },
        { 1400, 0.9f, 0.3f, "", 0.9f, 0.3f, "Cab 1", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        Fixture f;
        Program p = f.programAt (c.version, c.amp, c.cab, c.irPath);
        PresetVersionUpdater::updateProgram (p, f.names, 2020);
        EXPECT_FLOAT_EQ (p.getParameterValue (P::AmpModel), c.expectedAmp);
        EXPECT_FLOAT_EQ (p.getParameterValue (P::CabModel), c.expectedCab);
        EXPECT_TRUE (p.getMetadataValue (M::Cab1InternalCabinetModel) == Variant (c.expectedCabinet));
        EXPECT_TRUE (p.getMetadataValue (M::Cab1IRPath) == Variant (c.expectedPath));
        // 1399 is the last version that gets updated, so the 1400 row must keep its values, its
        // version and its 0.77 settings.
        const bool updated = c.version <= 1399;
        EXPECT_EQ (p.getBankVersion(), updated ? 2020 : c.version);
        EXPECT_FLOAT_EQ (p.getParameterValue (P::CabMicX), updated ? 0.3f : 0.77f);
        EXPECT_FLOAT_EQ (p.getParameterValue (P::CabLevel), updated ? 0.5f : 0.77f);
        EXPECT_FLOAT_EQ (p.getParameterValue (P::Balance), updated ? 0.0f : 0.77f);
        // Updating must not look like an edit by the user.
        EXPECT_FALSE (p.isModified());
    }
}

TEST (PresetVersionUpdater, ReadOnlyProgramStaysReadOnlyWithUpdatedDefaultsAndBankIsStamped)
{
    Fixture f;
    Corvane::ProgramBank bank ("Factory", f.prototype, &Corvane::Singleton<PluginProperties const>::getInstance());
    Program p = f.programAt (0, 0.3f, 0.25f);
    bank.addProgram (p, true);
    bank.setReadOnly (true);
    bank.setVersion (0);
    // The bank was constructed with the prototype in it, so the position of "P" is looked up and
    // not assumed.
    const int index = bank.getProgramIndex ("P");
    ASSERT_GE (index, 0);
    bank[index].setBankReference ("Factory", 0);
    bank[index].setReadOnly (true);

    PresetVersionUpdater::updateBank (bank, f.names, 2020);
    const Program& updated = bank[index];
    EXPECT_TRUE (updated.isReadOnly());
    EXPECT_FALSE (updated.isModified());
    // 0.3 * 5 = 1.5 is step 1 of the old scale, and its centre on the new one is 1/6 + 1/12 =
    // 0.25.
    EXPECT_FLOAT_EQ (updated.getParameterDefaultValue (P::AmpModel), 1.0f / 6.0f + 1.0f / 12.0f);
    EXPECT_TRUE (updated.getMetadataValue (M::Cab1InternalCabinetModel) == Variant ("Cab 2"));
    EXPECT_EQ (bank.getVersion(), 2020);
    EXPECT_TRUE (bank.isReadOnly());

    // A second run changes nothing.
    const float before = bank[index].getParameterValue (P::AmpModel);
    PresetVersionUpdater::updateBank (bank, f.names, 2020);
    // Compared exactly, without the tolerance used above, because a second run must not even cause
    // a rounding change.
    EXPECT_EQ (bank[index].getParameterValue (P::AmpModel), before);
}
