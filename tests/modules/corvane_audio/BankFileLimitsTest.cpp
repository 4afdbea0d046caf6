/*
 * Checks the two ceilings on a bank file, its size in bytes and its number of presets, at the
 * limit and one step past it. Both checks answer with a refusal text, and a null or empty text
 * means the input passes. The size half needs a real file in a fresh temporary folder, while the
 * preset half builds its value in memory.
 */
#include <corvane_audio/programs/BankFileLimits.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace Corvane;

TEST (BankFileLimitsTest, SizeAndPresetCountBoundsHoldAtTheirEdges)
{
    char folder[] = "/tmp/bank-limits-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    std::string const path = std::string (folder) + "/Big.bank";
    File const file { String (path.c_str()) };
    EXPECT_TRUE (BankFileLimits::checkSize (file).isNullOrEmpty()); // missing: the readers' own checks apply

    // truncate resizes an existing file and does not create one.
    std::fclose (std::fopen (path.c_str(), "w"));
    for (long long const size : { BankFileLimits::maximumBytes, BankFileLimits::maximumBytes + 1 })
    {
        ASSERT_EQ (truncate (path.c_str(), size), 0); // sparse: no disk space taken
        String const refusal = BankFileLimits::checkSize (file);
        EXPECT_EQ (refusal.isNullOrEmpty(), size == BankFileLimits::maximumBytes) << size;
        if (! refusal.isNullOrEmpty())
            EXPECT_EQ (refusal.toStdString(), "The file is larger than 8 MB, more than a bank file can be.");
    }
    unlink (path.c_str());
    // rmdir works only on an empty folder, hence the unlink first.
    rmdir (folder);

    for (int const count : { 0, BankFileLimits::maximumPrograms, BankFileLimits::maximumPrograms + 1 })
    {
        Array<Variant> programs;
        for (int i = 0; i < count; ++i)
            programs.add (Variant (Variant::objectType));
        NamedVariantSet members;
        members.set ("Programs", Variant (programs));
        String const refusal = BankFileLimits::checkPrograms (Variant (members));
        EXPECT_EQ (refusal.isNullOrEmpty(), count <= BankFileLimits::maximumPrograms) << count;
        if (! refusal.isNullOrEmpty())
            EXPECT_EQ (refusal.toStdString(), "The file holds more than 2000 presets, more than a bank can hold.");
    }
    // A value that is not an object has no preset list to count, so it passes this check.
    EXPECT_TRUE (BankFileLimits::checkPrograms (Variant (3)).isNullOrEmpty());
}
