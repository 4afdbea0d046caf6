/*
 * Builds ZIP packages of a JSON config and WAV files in memory, hands them to the cabinet handler
 * and checks the grid it makes or the message it refuses them with. Each WAV carries its own
 * marker value in its first sample, so a table entry can be traced back to the file it points at.
 * Tests derive their packages from markerPackage, damage or vary them where needed, and load them
 * through Loaded. Success or failure is read from getResult, and the grid is used only after that.
 */
#include "TestFiles.h"

#include <models/Talvik4CabinetHandler.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Corvane;
using TestFiles::Bytes;
using TestFiles::ZipMember;

namespace
{
// The sizes must agree with markerPackage, which writes 64-sample files at 44100 Hz for 7 radial,
// 3 z and 3 w positions.
const char* goodConfig = R"({"IRs":{"nc":7,"na":2,"nd":3,"nr":3,"ns":64,"sr":44100},
    "Load":{"R0":32},"Render":{"sdd":true,"zmin":0.0,"zmax":0.04,"rgl":0.0,"zgl":0.0,"wgl":0.0}})";

// The fields have fixed places because numbers are padded to two digits: z at characters 3 and 4,
// the side letter at 7, the radial index at 8 and 9, w at 12 and 13, counted from 0.
std::string entryName (int radial, char side, int z, int w)
{
    char name[32];
    std::snprintf (name, sizeof (name), "P_Z%02d_X%c%02d_W%02d.wav", z, side, radial, w);
    return name;
}

/** A marker value per file, exact in 16-bit PCM: which file a table entry points at is readable from it. */
float marker (int radial, char side, int z, int w)
{
    // Letter, z and w each stay below 3, so the base-3 packing gives no two files the same value,
    // and the + 1 keeps 0 for silence. (3, 'L', 1, 2) gives 96 / 512 = 0.1875; the largest is 189
    // / 512, well below full scale.
    const int letter = side == 'C' ? 0 : (side == 'L' ? 1 : 2);
    return static_cast<float> (((radial * 3 + letter) * 3 + z) * 3 + w + 1) / 512.0f;
}

// Makes 117 WAV files: for each of the 9 pairs of z and w, one centre file and 12 for the six
// outer radii on two sides. The config stays first and the order is fixed, as corrupted() picks a
// member by index.
std::vector<ZipMember> markerPackage (const std::string& config)
{
    std::vector<ZipMember> members { { "Config.json", Bytes (config.begin(), config.end()) } };
    for (int z = 0; z < 3; ++z)
        for (int w = 0; w < 3; ++w)
        {
            std::vector<float> samples (64, 0.0f);
            samples[0] = marker (0, 'C', z, w);
            members.push_back ({ entryName (0, 'C', z, w), TestFiles::wav16 (samples, 44100) });
            for (int r = 1; r < 7; ++r)
                for (char side : { 'L', 'R' })
                {
                    samples[0] = marker (r, side, z, w);
                    members.push_back ({ entryName (r, side, z, w), TestFiles::wav16 (samples, 44100) });
                }
        }
    members.push_back ({ "Readme.txt", Bytes (10, 'x') });      // not "P...": ignored
    members.push_back ({ "P_notes.json", Bytes (10, 'x') });    // not ".wav": ignored
    return members;
}

// Members are built in the order of their declaration, and each one is built from the one before,
// so bytes, archive and handler must keep this order.
struct Loaded
{
    explicit Loaded (const std::vector<ZipMember>& members)
        : bytes (TestFiles::zip (members))
        , archive (bytes.data(), static_cast<unsigned long> (bytes.size()))
        , handler (archive)
    {
    }
    Bytes bytes;
    ZipFile archive;
    Talvik4CabinetHandler handler;
};
} // namespace

TEST (Talvik4CabinetHandler, DecodesEntryNamesByPosition)
{
    int r, s, z, w;
    Talvik4CabinetHandler::resolveIndexes ("P_Z01_XL03_W02.wav", r, s, z, w);
    EXPECT_EQ (r, 3);
    EXPECT_EQ (s, 1);
    EXPECT_EQ (z, 1);
    EXPECT_EQ (w, 2);
    // ((3 x 2 + 1) x 3 + 1) x 3 + 2 = 68: w varies fastest, then z, side and radius.
    EXPECT_EQ (RadialIR4DCabinetProcessor::IRHandler::indexOf (r, s, z, w, 2, 3, 3), 68);
    Talvik4CabinetHandler::resolveIndexes ("P_Z02_XR06_W00.wav", r, s, z, w);
    EXPECT_EQ (r, 6);
    EXPECT_EQ (s, 0);
    EXPECT_EQ (z, 2);
}

TEST (Talvik4CabinetHandler, EveryFileLandsInItsGridCellAndCentresServeBothSides)
{
    Loaded loaded (markerPackage (goodConfig));
    ASSERT_TRUE (loaded.handler.getResult().isOK()) << loaded.handler.getResult().getMessage().toStdString();
    const auto* grid = loaded.handler.getIRHandler();
    ASSERT_NE (grid, nullptr);
    // 7 x 2 x 3 x 3 entries, 9 more than there are WAV files, because each centre file fills two.
    EXPECT_EQ (grid->getTableSize(), 126);
    EXPECT_EQ (grid->ns, 64);
    EXPECT_FLOAT_EQ (grid->sampleRate, 44100.0f);
    EXPECT_TRUE (grid->distanceDelay);
    EXPECT_FLOAT_EQ (grid->zMax, 0.04f);
    EXPECT_EQ (grid->postFilter, nullptr);

    for (int r = 0; r < 7; ++r)
        for (int side = 0; side < 2; ++side)
            for (int z = 0; z < 3; ++z)
                for (int w = 0; w < 3; ++w)
                {
                    const int entry = RadialIR4DCabinetProcessor::IRHandler::indexOf (r, side, z, w, 2, 3, 3);
                    // Side 1 is left and side 0 is right; at radius 0 both expect the centre file.
                    const char letter = r == 0 ? 'C' : (side == 1 ? 'L' : 'R');
                    ASSERT_NE (grid->table[entry], nullptr) << entry;
                    EXPECT_FLOAT_EQ (grid->table[entry][0], marker (r, letter, z, w)) << "entry " << entry;
                }
    // The corners named in the file layout.
    EXPECT_FLOAT_EQ (grid->table[68][0], marker (3, 'L', 1, 2));
    EXPECT_FLOAT_EQ (grid->table[6][0], marker (0, 'C', 2, 0));
    // Entries 6 and 15 are the two sides of radius 0 at z 2, w 0. The pointers themselves are
    // equal: the sides share one block of samples.
    EXPECT_EQ (grid->table[6], grid->table[15]);
}

TEST (Talvik4CabinetHandler, RateWrittenAsIntegerOrDoubleGivesTheSameGrid)
{
    std::string asDouble (goodConfig);
    asDouble.replace (asDouble.find ("44100"), 5, "44100.0");
    Loaded a (markerPackage (goodConfig));
    Loaded b (markerPackage (asDouble));
    ASSERT_TRUE (b.handler.getResult().isOK());
    EXPECT_EQ (a.handler.getIRHandler()->sampleRate, b.handler.getIRHandler()->sampleRate);
}

TEST (Talvik4CabinetHandler, DamagedPackagesAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::vector<ZipMember> members;
        const char* message;
    };
    // Drops the named member and leaves the rest of the package intact.
    auto without = [] (const char* name) {
        auto members = markerPackage (goodConfig);
        members.erase (std::remove_if (members.begin(), members.end(), [name] (const ZipMember& m) { return m.name == name; }),
                       members.end());
        return members;
    };
    auto withConfig = [] (const std::string& config) { return markerPackage (config); };
    // Index 5 is the right-hand file of radius 2 at z 0, w 0. A wrong checksum fails on
    // extraction, whereas replaced content extracts normally and fails only when read as a WAV,
    // hence the two messages.
    auto corrupted = [] (bool crc) {
        auto members = markerPackage (goodConfig);
        if (crc)
            members[5].corruptCrc = true;
        else
            members[5].data = Bytes (100, 'z');
        return members;
    };
    const std::string noLoad = R"({"IRs":{"nc":7,"na":2,"nd":3,"nr":3,"ns":64,"sr":44100},"Render":{"sdd":true}})";
    // "[1, 2]" is well-formed JSON, yet it gets the same message as the broken text because its
    // root is an array.
    const std::vector<Case> cases {
        { "no Config.json", without ("Config.json"), "Error retrieving Cabinet config file, content may be corrupted" },
        { "not JSON", withConfig ("{\"IRs\": [1, "), "Error parsing Cabinet config file" },
        { "root not an object", withConfig ("[1, 2]"), "Error parsing Cabinet config file" },
        { "no Load", withConfig (noLoad), "Cabinet config file is missing mandatory data" },
        { "bad CRC", corrupted (true), "Error extracting IR, data may be corrupted" },
        { "not a WAV", corrupted (false), "Error loading IR, data may be corrupted" },
    };
    for (const auto& c : cases)
    {
        Loaded loaded (c.members);
        EXPECT_FALSE (loaded.handler.getResult().isOK()) << c.what;
        EXPECT_EQ (loaded.handler.getResult().getMessage().toStdString(), c.message) << c.what;
    }
}
