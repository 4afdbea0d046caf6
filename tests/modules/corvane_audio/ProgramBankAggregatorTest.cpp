/*
 * Tests an ordered list of program banks that tracks one of them as the default by index. Names
 * are unique without regard to case, and that rule shapes adding, lookup and reading from JSON.
 * The index has to stay on an existing bank through every removal and is -1 when the list is
 * empty.
 */
#include <corvane_audio/programs/ProgramBankAggregator.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Corvane::ApplicationDescriptor;
using Corvane::NamedVariantSet;
using Corvane::ProgramBank;
using Corvane::ProgramBankAggregator;
using Corvane::String;
using Corvane::Variant;

namespace
{
// The descriptor is declared before the aggregator because the aggregator is built with its
// address; this order also destroys the aggregator first.
struct Fixture
{
    ApplicationDescriptor descriptor { false };
    ProgramBankAggregator aggregator { &descriptor };

    Fixture()
    {
        descriptor.setName ("Amp Product");
        descriptor.setVersion (2020);
        descriptor.setNumParameters (2);
    }

    // Passing false does not ask for the new bank to be the default, yet the first bank added to
    // an empty list becomes it anyway.
    void add (std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            aggregator.addProgramBank (ProgramBank (n, &descriptor), false);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (int i = 0; i < aggregator.size(); ++i)
            result.push_back (aggregator[i].getName().toStdString());
        return result;
    }
};
} // namespace

TEST (ProgramBankAggregator, FirstBankBecomesDefaultAndNamesAreUnique)
{
    Fixture f;
    EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), -1);
    EXPECT_EQ (f.aggregator.getDefaultProgramBank(), nullptr);

    f.add ({ "Factory", "User", "Live" });
    EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), 0);

    ProgramBank replacement ("USER", &f.descriptor);
    replacement.addProgram (replacement.getPrototypeProgram(), false);
    replacement.setReadOnly (true);
    // "USER" matches "User", so the new bank takes over position 1 with its own spelling and
    // read-only state, and the count stays 3. Passing true moves the default there from 0.
    f.aggregator.addProgramBank (replacement, true);
    EXPECT_EQ (f.aggregator.size(), 3);
    EXPECT_EQ (f.names(), (std::vector<std::string> { "Factory", "USER", "Live" }));
    EXPECT_TRUE (f.aggregator[1].isReadOnly());
    EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), 1);

    EXPECT_EQ (f.aggregator.getProgramBankIndex ("live"), 2);
    // A default-constructed name matches no bank.
    EXPECT_EQ (f.aggregator.getProgramBankIndex (String()), -1);
    EXPECT_FALSE (f.aggregator.containsProgramBank ("Other"));
}

TEST (ProgramBankAggregator, DefaultIndexStaysValidAfterRemovals)
{
    struct Case
    {
        int defaultIndex, removed, expected;
    };
    // Removing the default leaves the index on the bank that followed it; on the last bank, the new last.
    for (const auto c : { Case { 1, 1, 1 }, Case { 2, 0, 1 }, Case { 0, 2, 0 }, Case { 2, 2, 1 } })
    {
        Fixture f;
        f.add ({ "a", "b", "c" });
        ASSERT_TRUE (f.aggregator.setDefaultProgramBankIndex (c.defaultIndex));
        EXPECT_TRUE (f.aggregator.removeProgramBank (c.removed));
        // Removing a bank ahead of the default shifts the index along with it: with default 2,
        // removing 0 leaves "c" at 1. Removing a later bank changes nothing, as with default 0 and
        // removed 2.
        EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), c.expected) << c.defaultIndex << " " << c.removed;
        EXPECT_NE (f.aggregator.getDefaultProgramBank(), nullptr);
    }

    Fixture f;
    f.add ({ "only" });
    EXPECT_TRUE (f.aggregator.removeProgramBank (0));
    EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), -1);
    EXPECT_FALSE (f.aggregator.removeProgramBank (0));
    // With no banks left, no index can be chosen as the default.
    EXPECT_FALSE (f.aggregator.setDefaultProgramBankIndex (3));

    f.add ({ "x", "y" });
    f.aggregator.removeAllProgramBanks();
    EXPECT_EQ (f.aggregator.size(), 0);
    EXPECT_EQ (f.aggregator.getDefaultProgramBankIndex(), -1);
}

TEST (ProgramBankAggregator, JSONRoundTripKeepsFirstOfDuplicateNames)
{
    Fixture f;
    f.add ({ "Factory", "User" });
    ASSERT_TRUE (f.aggregator.setDefaultProgramBankIndex (1));

    Variant json (Variant::objectType);
    f.aggregator.toJSON (json);
    // The position of the two members is checked too, so the written order is part of the format.
    ASSERT_EQ (json.objectValue().getNameAt (0), String ("Program Banks"));
    ASSERT_EQ (json.objectValue().getNameAt (1), String ("Default Program Bank"));

    // Append a duplicate ("user") and a bank of another product.
    NamedVariantSet object = json.objectValue();
    // The array is edited as a separate value, so the additions count only once it is set back
    // into the object below.
    auto banks = object.get ("Program Banks").arrayValue();
    {
        Variant duplicate (Variant::objectType);
        ProgramBank ("user", &f.descriptor).toJSON (duplicate);
        banks.insertLast (duplicate);
        ApplicationDescriptor other (false);
        other.setName ("Other Product");
        Variant foreign (Variant::objectType);
        ProgramBank ("Foreign", &other).toJSON (foreign);
        banks.insertLast (foreign);
    }
    object.set ("Program Banks", Variant (banks));
    object.set ("Default Program Bank", Variant (7));

    ProgramBankAggregator read (&f.descriptor);
    ASSERT_TRUE (read.fromJSON (Variant (object)).isOK());
    // Four entries go in and two come out: "user" repeats "User", and "Foreign" belongs to another
    // product. Neither makes the read fail.
    ASSERT_EQ (read.size(), 2);
    // On reading, the first of two equal names wins, whereas addProgramBank lets the later one
    // replace it.
    EXPECT_EQ (read[1].getName(), String ("User"));
    EXPECT_EQ (read.getDefaultProgramBankIndex(), 1); // clamped to the banks read

    EXPECT_EQ (read.fromJSON (Variant (3)).getMessage(), String ("JSON root is not an Object."));
    EXPECT_EQ (read.fromJSON (Variant (NamedVariantSet())).getMessage(), String ("Program Banks not found."));
    // Both failed reads leave the banks from the earlier successful read in place.
    EXPECT_EQ (read.size(), 2);
}
