/*
 * Checks that a Set stays free of duplicates whichever way a value comes in, and which operations
 * of the owning pointer set delete elements or merely drop them. The value tests build sets from
 * strings with make and read them back with letters, so contents and order show as plain text. The
 * ownership test records deletions in a log string and runs as one long sequence, in which the
 * expected log grows from step to step.
 */
#include <corvane_core/containers/OwnedPointersSet.h>
#include <corvane_core/containers/Set.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using Corvane::Set;

namespace
{

Set<std::string> make (std::string const& letters)
{
    Set<std::string> s;
    for (char c : letters)
        s.add (std::string (1, c));
    return s;
}

std::string letters (Corvane::Array<std::string> const& a)
{
    std::string s;
    for (auto const& e : a)
        s += e;
    return s;
}

TEST (Set, RefusesPresentValuesOnEveryInsertionPath)
{
    auto s = make ("abc");
    EXPECT_FALSE (s.insert (0, "b"));
    EXPECT_FALSE (s.insertFirst ("c"));
    EXPECT_FALSE (s.insertLast ("a"));
    EXPECT_FALSE (s.add ("a"));
    EXPECT_FALSE (s.addIfMissing ("a"));
    EXPECT_FALSE (s.set (1, "b")) << "the value at the target index itself counts as present";
    EXPECT_FALSE (s.set (1, "c"));
    EXPECT_EQ (letters (s), "abc");

    EXPECT_TRUE (s.set (1, "x"));
    EXPECT_TRUE (s.insertFirst ("y"));
    EXPECT_TRUE (s.insertLast ("z"));
    EXPECT_EQ (letters (s), "yaxcz");
    EXPECT_EQ (s.countOccurrences ("a"), 1);
}

TEST (Set, BulkInsertionsAdvancePastRefusedElements)
{
    struct Case
    {
        const char* start;
        bool useInsertAll;
        int index;
        const char* other;
        bool result;
        const char* expected;
    };
    // A refused element still moves the insertion index on: ab into ac at 0 skips a, then puts b
    // at 1, giving abc rather than bac. In the last case the refused c moves the index to 3, past
    // the size of 2, and x is still appended. The result is true only if nothing was refused, so
    // an empty source gives true.
    const Case cases[] = {
        { "ac", true, 0, "ab", false, "abc" }, { "ac", false, 0, "bc", false, "acb" },
        { "ac", true, 1, "", true, "ac" },     { "ac", false, 0, "", true, "ac" },
        { "ac", true, 1, "xy", true, "axyc" }, { "ac", true, 2, "cxy", false, "acxy" },
    };
    for (auto const& c : cases)
    {
        auto s = make (c.start);
        auto other = make (c.other);
        const bool result = c.useInsertAll ? s.insertAll (c.index, other) : s.addAll (other);
        EXPECT_EQ (result, c.result) << c.start << " + " << c.other;
        EXPECT_EQ (letters (s), c.expected) << c.start << " + " << c.other;
    }
}

// An element type whose equality looks at one field only, as bank names compare ignoring case.
struct Bank
{
    std::string name;
    int programs;
    // Sizes are compared first so that the loop can index both names. The casts matter because
    // std::tolower is undefined for negative values other than EOF, which a signed char may yield.
    bool operator== (Bank const& o) const
    {
        if (name.size() != o.name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::tolower ((unsigned char) name[i]) != std::tolower ((unsigned char) o.name[i]))
                return false;
        return true;
    }
};

TEST (Set, UsesTheElementTypesOwnEquality)
{
    Set<Bank> banks;
    EXPECT_TRUE (banks.add ({ "Factory", 10 }));
    EXPECT_FALSE (banks.add ({ "FACTORY", 3 }));
    EXPECT_EQ (banks.size(), 1);
    // The refused bank does not overwrite the stored one: programs stays 10, not 3.
    EXPECT_EQ (banks[0].programs, 10);

    EXPECT_FALSE (make ("ab").equals (make ("ba"))) << "order matters";
    EXPECT_TRUE (make ("ab").equals (make ("ab")));
}

struct Named
{
    Named (char n, std::string& log) : name (n), deletions (log) {}
    ~Named() { deletions += name; }
    char name;
    std::string& deletions;
};

TEST (OwnedPointersSet, DeletesWhatLeavesThroughItsOwnOperations)
{
    std::string deleted;
    auto make = [&] (char n) { return new Named (n, deleted); };
    Named* dropped[4] = {};
    {
        Corvane::OwnedPointersSet<Named> s;
        Named* a = make ('A');
        EXPECT_TRUE (s.add (a));
        EXPECT_FALSE (s.add (a));
        EXPECT_FALSE (s.set (0, a));
        EXPECT_EQ (deleted, "");
        EXPECT_TRUE (s.set (0, make ('B')));
        EXPECT_EQ (deleted, "A");
        s.add (make ('C'));
        EXPECT_EQ (s.remove (0), nullptr);
        EXPECT_EQ (deleted, "AB");

        s.add (make ('D'));
        s.add (make ('E'));
        const int capacity = s.getCapacity();
        s.clear();
        EXPECT_EQ (deleted, "ABCDE");
        EXPECT_EQ (s.size(), 0);
        EXPECT_EQ (s.getCapacity(), capacity);

        s.add (make ('F'));
        s.add (make ('G'));
        // removeFrom will drop F and G without deleting them, so their pointers are saved for the
        // final loop.
        dropped[0] = s[0];
        dropped[1] = s[1];
        s.removeFrom (0);
        s.add (make ('H'));
        s.add (make ('I'));
        s.add (make ('J'));
        Corvane::PointersSet<Named> keep;
        // keep holds J before H, while the set holds them the other way round. The log entry JH
        // below shows that removeAll deletes in the order of its argument.
        keep.add (s[2]);
        keep.add (s[0]);
        s.retainAll (keep);
        EXPECT_EQ (deleted, "ABCDEI");
        s.removeAll (keep);
        EXPECT_EQ (deleted, "ABCDEIJH");
        s.add (make ('K'));
        s.add (make ('L'));
        dropped[2] = s[0];
        dropped[3] = s[1];
        s.zeroFill();
        EXPECT_EQ (deleted, "ABCDEIJH");
        // zeroFill leaves two null positions, which clear takes out before M and N come in.
        s.clear();
        s.add (make ('M'));
        s.add (make ('N'));
    }
    EXPECT_EQ (deleted, "ABCDEIJHMN") << "destruction deletes in index order; removeFrom and zeroFill drop only";
    deleted.clear();
    for (auto* d : dropped)
        delete d;
}

} // namespace
