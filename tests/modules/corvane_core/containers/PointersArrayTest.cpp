/*
 * Pins down who deletes what: OwnedPointersArray deletes elements that are replaced or removed,
 * while PointersArray leaves its objects alone. The evidence is a log string in the fixture, to
 * which each test object adds its letter on destruction, so a test sees the deletions and their
 * order. fill builds an array from letters and names turns it back into text. Plain arrays also
 * serve as argument lists for the owned array's bulk calls. Where an owned operation drops
 * elements undeleted, the test frees them itself.
 */
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/containers/PointersArray.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Corvane::OwnedPointersArray;
using Corvane::PointersArray;

namespace
{

// Objects that write their name into a shared log when deleted.
struct Named
{
    // Keeps a reference to the log, so the log must outlive the object. The fixture's string does,
    // as it is destroyed after the locals of the test body.
    Named (char n, std::string& log) : name (n), deletions (log) {}
    ~Named() { deletions += name; }
    bool operator== (Named const& o) const { return name == o.name; }
    char name;
    std::string& deletions;
};

struct Fixture : ::testing::Test
{
    std::string deleted;
    Named* make (char n) { return new Named (n, deleted); }

    // Letters name fresh objects, '-' a null position.
    template <typename A>
    void fill (A& a, std::string const& letters)
    {
        for (char c : letters)
            a.add (c == '-' ? nullptr : make (c));
    }

    template <typename A>
    static std::string names (A const& a)
    {
        std::string s;
        for (int i = 0; i < a.size(); ++i)
            s += a[i] == nullptr ? '-' : a[i]->name;
        return s;
    }
};

using PointersArrayTest = Fixture;

TEST_F (PointersArrayTest, MoveWithAndWithoutTheFreeSlot)
{
    struct Case
    {
        const char* start;
        int from, to;
        bool useFreeSlot;
        const char* expected;
    };
    // With the flag, a null position on the way or at the target absorbs the shift and the source
    // position becomes null: moving D from 4 to 0 in AB-CD pushes A and B into the gap, leaves C
    // at 3 and gives DABC-. Without the flag, or without a null to use, it is a plain rotation, as
    // in B-CDA.
    const Case cases[] = {
        { "AB-CD", 4, 0, true, "DABC-" },  { "AB-CD", 0, 4, true, "-BCDA" }, { "AB-CD", 0, 2, true, "-BACD" },
        { "AB-CD", 0, 4, false, "B-CDA" }, { "ABC", 0, 2, true, "BCA" },     { "ABC", 1, 1, true, "ABC" },
        { "A-C-E", 4, 1, true, "AEC--" },  { "ABCDE", 4, 1, true, "AEBCD" },
    };
    for (auto const& c : cases)
    {
        OwnedPointersArray<Named> a;
        fill (a, c.start);
        a.move (c.from, c.to, c.useFreeSlot);
        EXPECT_EQ (names (a), c.expected) << c.start << " " << c.from << "->" << c.to << " " << c.useFreeSlot;
    }
    EXPECT_EQ (deleted.size(), 4u + 4u + 4u + 4u + 3u + 3u + 3u + 5u) << "moving deletes nothing";
}

TEST_F (PointersArrayTest, PlainArraysCompareByIdentityAndNeverDelete)
{
    Named a ('A', deleted), otherA ('A', deleted);
    PointersArray<Named> x, y;
    EXPECT_TRUE (x.equals (y));
    x.add (&a);
    y.add (&otherA);
    EXPECT_FALSE (x.equals (y)) << "equal objects, different pointers";
    EXPECT_EQ (x.countOccurrences (&otherA), 0);

    x.add (nullptr);
    EXPECT_EQ (x.remove (0), &a);
    EXPECT_TRUE (x.removeFirstOccurence (nullptr));
    x.add (&a);
    x.resize (3);
    EXPECT_EQ (names (x), "A--");
    // The capacities fit n + n / 2 + 1 in integers: 3 + 1 + 1 = 5 here and 20 + 10 + 1 = 31 below.
    // Shrinking and zeroFill keep the storage, clear gives it up.
    EXPECT_EQ (x.getCapacity(), 5);
    x.resize (20);
    EXPECT_EQ (x.getCapacity(), 31);
    x.resize (1);
    x.resize (2);
    EXPECT_EQ (names (x), "A-") << "grown positions are null even where elements were dropped";
    x.zeroFill();
    EXPECT_EQ (names (x), "--");
    EXPECT_EQ (x.getCapacity(), 31);
    x.clear();
    EXPECT_EQ (x.getCapacity(), 0);
    EXPECT_EQ (deleted, "");
}

TEST_F (PointersArrayTest, OwnedSetRemoveAndClear)
{
    {
        OwnedPointersArray<Named> a;
        fill (a, "AB-");
        Named* b = a[1];
        // Setting the pointer already held there must delete nothing, or the array would be left
        // with a dangling element.
        EXPECT_FALSE (a.set (1, b));
        EXPECT_EQ (deleted, "");
        EXPECT_TRUE (a.set (1, make ('x')));
        EXPECT_EQ (deleted, "B");
        EXPECT_TRUE (a.set (1, nullptr));
        EXPECT_EQ (deleted, "Bx");
        EXPECT_EQ (a.size(), 3);

        EXPECT_EQ (a.remove (2), nullptr);
        EXPECT_EQ (a.remove (0), nullptr);
        EXPECT_EQ (deleted, "BxA");
        EXPECT_EQ (names (a), "-");

        fill (a, "CDE");
        const int capacity = a.getCapacity();
        a.clear();
        EXPECT_EQ (deleted, "BxACDE");
        EXPECT_EQ (a.size(), 0);
        EXPECT_EQ (a.getCapacity(), capacity);
        fill (a, "F-G");
    }
    EXPECT_EQ (deleted, "BxACDEFG") << "the destructor deletes each remaining element once, in order";
}

TEST_F (PointersArrayTest, OwnedBulkOperations)
{
    OwnedPointersArray<Named> a;
    PointersArray<Named> none;
    EXPECT_TRUE (a.addAll (none));
    EXPECT_FALSE (Corvane::Array<Named*> ().addAll (none));

    PointersArray<Named> handOver;
    // handOver is a plain array, so the five objects have no owner until a takes them. Once a
    // deletes some, handOver's pointers to them dangle.
    fill (handOver, "ABCDE");
    EXPECT_TRUE (a.addAll (handOver));
    EXPECT_EQ (names (a), "ABCDE");

    // removeAll passes over pointers it does not hold; a null removes the first null position.
    Named stranger ('z', deleted);
    PointersArray<Named> list;
    list.add (&stranger);
    list.add (a[1]);
    list.add (a[3]);
    a.removeAll (list);
    EXPECT_EQ (deleted, "BD");
    a.add (nullptr);
    PointersArray<Named> nulls;
    nulls.add (nullptr);
    a.removeAll (nulls);
    EXPECT_EQ (names (a), "ACE");

    // retainAll with all elements keeps everything, with a subset deletes the rest.
    PointersArray<Named> keep;
    keep.addAll (a);
    a.retainAll (keep);
    EXPECT_EQ (names (a), "ACE");
    // Removing from the plain list deletes nothing, so C stays alive until retainAll finds it
    // missing from keep.
    keep.remove (1);
    a.retainAll (keep);
    EXPECT_EQ (names (a), "AE");
    EXPECT_EQ (deleted, "BDC");

    fill (a, "FGH");
    // Five elements are left, so index 5 is one past the end and removes nothing.
    a.removeFrom (5);
    EXPECT_EQ (deleted, "BDC");
    a.removeFrom (1);
    EXPECT_EQ (deleted, "BDCEFGH");
    EXPECT_EQ (names (a), "A");
    a.removeFrom (0);
    EXPECT_EQ (a.size(), 0);

    fill (a, "IJK");
    a.retainAll (none);
    EXPECT_EQ (deleted, "BDCEFGHAIJK");
}

TEST_F (PointersArrayTest, OwnedResizeZeroFillAndRemoveRange)
{
    Named* survivors[3] = {};
    {
        OwnedPointersArray<Named> a (6);
        a.resize (6);
        EXPECT_EQ (names (a), "------");
        for (int i = 0; i < 5; ++i)
            a.set (i, make ((char) ('A' + i)));
        a.resize (5);
        EXPECT_EQ (deleted, "");
        a.resize (3);
        EXPECT_EQ (deleted, "DE");
        a.resize (4);
        EXPECT_EQ (names (a), "ABC-");

        survivors[0] = a[0];
        // The range includes its end index, so 0 to 0 takes out exactly one element. A is dropped
        // undeleted, which is why its pointer is saved first.
        a.removeRange (0, 0, true);
        EXPECT_EQ (names (a), "BC-");
        survivors[1] = a[0];
        survivors[2] = a[1];
        a.zeroFill();
        EXPECT_EQ (names (a), "---");
    }
    EXPECT_EQ (deleted, "DE") << "dropped elements are no longer owned";
    for (auto* s : survivors)
        delete s;
}

} // namespace
