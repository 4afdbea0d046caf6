/*
 * Checks the built-in cabinet data against fixed expectations, from the table of impulse responses
 * through the matching filters to the microphone grid. The tests read one shared library object
 * and change nothing in it, so they can run in any order. Table entries are reached by position,
 * and the id found there is the key for looking up the filter. The last test takes a second path
 * to the same data: it unpacks one recording from the embedded archive itself and compares it with
 * what the grid holds.
 */
#include <core/cabinet/CabSimulator.h>

#include <BinaryResourcesIRs.h>
#include <ImpulseResponses.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/streams/MemoryOutputStream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Corvane;

namespace
{
const CabSimulator::CabinetHandler& library() { return Singleton<CabSimulator::CabinetHandler>::getInstance(); }
} // namespace

TEST (CabinetHandler, HoldsSixtyFourCabinetsInOrderWithCategoriesAndPeaks)
{
    const auto& table = library().getBuiltInIrs();
    ASSERT_EQ (table.size(), 64);
    const auto& categories = library().getCategories();
    ASSERT_EQ (categories.size(), 4);
    EXPECT_EQ (categories[0].toStdString(), "Custom Bass");
    EXPECT_EQ (categories[1].toStdString(), "Custom Guitar");
    EXPECT_EQ (categories[2].toStdString(), "Vantrel Guitar");
    EXPECT_EQ (categories[3].toStdString(), "Vantrel Bass");

    struct Expected
    {
        int number;
        // A null name makes the loop below take the expected title from the supplied array
        // instead.
        const char* name; // null: supplied with the data
        const char* category;
        int length;
        float peak;
    };
    // Samples rather than the full set. Cabinets 1 and 6 expect an empty category, which is not
    // among the four listed above.
    const Expected samples[] = {
        { 1, "Matching Amp 1", "", 2200, 1.0f },          { 6, "Matching Amp 6", "", 272, 1.0f },
        { 7, nullptr, "Custom Bass", 272, 1.85f },        { 8, nullptr, "Custom Bass", 272, 6.0f },
        { 19, "High Gain 1", "Custom Guitar", 2756, 1.0f }, { 26, "Rock 2", "Custom Guitar", 1700, 1.0f },
        { 30, "Clean 2", "Custom Guitar", 2803, 1.0f },   { 31, nullptr, "Vantrel Guitar", 1838, 0.8f },
        { 34, nullptr, "Vantrel Guitar", 1838, 2.0f },    { 39, nullptr, "Vantrel Guitar", 919, 1.2f },
        { 48, nullptr, "Vantrel Guitar", 1838, 0.5f },    { 51, nullptr, "Vantrel Bass", 736, 1.5f },
        { 59, nullptr, "Vantrel Bass", 736, 0.32f },      { 64, nullptr, "Vantrel Bass", 736, 0.5f },
    };
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (table.getKeyAt (i).toStdString(), "Cab " + std::to_string (i + 1));
    for (const auto& e : samples)
    {
        // Numbers start at 1 and table positions at 0, so cabinet 64 is at position 63. The
        // supplied titles start with cabinet 7: number 7 reads titles[0] and number 64 reads
        // titles[57].
        const auto* ir = table.getValueAt (e.number - 1);
        if (e.name != nullptr)
            EXPECT_EQ (ir->getDisplayName().toStdString(), e.name);
        else
            EXPECT_EQ (ir->getDisplayName().toStdString(), ArdmoorImpulseResponses::titles[e.number - 7]);
        EXPECT_FALSE (ir->getDisplayName().isEmpty()) << e.number;
        EXPECT_EQ (ir->getCategory().toStdString(), e.category) << e.number;
        EXPECT_EQ (ir->getLength(), e.length) << e.number;
        EXPECT_EQ (ir->getSampleRate(), 44100.0f);
        float peak = 0.0f;
        for (int k = 0; k < ir->getLength(); ++k)
            peak = std::max (peak, std::fabs (ir->getSamples()[k]));
        // The tolerance scales with the peak: 6.0 may be off by 6e-5, but 0.32 only by 3.2e-6.
        EXPECT_NEAR (peak, e.peak, 1.0e-5f * e.peak) << e.number;
    }
}

TEST (CabinetHandler, EveryCabinetHasAFiniteFilterOfGridLength)
{
    EXPECT_EQ (library().getFilterLength(), 2048);
    for (int i = 0; i < 64; ++i)
    {
        const auto& id = library().getBuiltInIrs().getKeyAt (i);
        const float* filter = library().getFilter (id);
        ASSERT_NE (filter, nullptr) << id.toStdString();
        double energy = 0.0;
        for (int k = 0; k < 2048; ++k)
        {
            // Checked per sample because an infinite value would still pass the energy test below.
            ASSERT_TRUE (std::isfinite (filter[k]));
            energy += double (filter[k]) * filter[k];
        }
        EXPECT_GT (energy, 0.0) << id.toStdString();
    }
    // One past the last cabinet: an unknown id gives null, not some default filter.
    EXPECT_EQ (library().getFilter ("Cab 65"), nullptr);
}

TEST (CabinetHandler, EmbeddedPackageFillsTheWholeGrid)
{
    const auto* grid = library().getGrid();
    ASSERT_NE (grid, nullptr);
    EXPECT_EQ (grid->nc, 7);
    EXPECT_EQ (grid->na, 2);
    EXPECT_EQ (grid->nd, 3);
    EXPECT_EQ (grid->nr, 3);
    EXPECT_EQ (grid->ns, 2048);
    EXPECT_EQ (grid->sampleRate, 44100.0f);
    EXPECT_TRUE (grid->distanceDelay);
    for (int e = 0; e < grid->getTableSize(); ++e)
        EXPECT_NE (grid->table[e], nullptr) << e;

    // Entry 68 is the decoded "P_Z01_XL03_W02.wav".
    ZipFile archive (const_cast<unsigned char*> (BinaryResourcesIRs::CabinetIRs_zip),
                     static_cast<unsigned long> (BinaryResourcesIRs::CabinetIRs_zipSize));
    auto* entry = archive.getEntry (String ("P_Z01_XL03_W02.wav"));
    ASSERT_NE (entry, nullptr);
    HeapBlock<unsigned char, StandardAllocator> block;
    MemoryOutputStream stream (block);
    // The stream writes into block, and its position afterwards is the byte count passed to the
    // decoder.
    ASSERT_TRUE (archive.extractEntryTo (entry->index, stream).isOK());
    AudioFile file;
    ASSERT_EQ (file.LoadFromMemory (block.getData(), static_cast<unsigned int> (stream.getPosition()), 0, 0, false), 0);
    EXPECT_EQ (file.GetSize(), 4096u);
    EXPECT_EQ (file.GetBitsPerSample(), 24u);
    const float* samples = file.GetSafePt (0, false);
    // Exact equality: the grid must hold the decoded samples with no gain or rounding applied.
    // Only the first 2048 are compared, the length of a grid entry.
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ (grid->table[68][k], samples[k]) << k;
}
