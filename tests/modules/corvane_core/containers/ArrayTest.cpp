/*
 * Checks the growable array and its raw storage block: contents, return values, capacities and the
 * virtual calls between operations. The typed cases spell an array as a string of letters, so
 * make() builds the input and letters() turns the result back into text to compare. Capacity is
 * checked as exactly as content, because growth, copying, assignment and clearing follow different
 * rules for it. The later tests use plain ints and keyed structs for sorting, zero-filled storage
 * and overriding. The last one drives HeapBlock directly.
 */
#include <corvane_core/containers/Array.h>
#include <corvane_core/text/String.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Corvane::Array;

namespace
{

// The same cases run on a trivially copyable element (moved as bytes) and on a class element that points
// into itself (std::string with its short-string buffer), which must be relocated by move.
template <typename T>
T element (char c);

// Each element type needs its own specialisation, since the primary template has no body.
template <>
char element<char> (char c)
{
    return c;
}

template <>
std::string element<std::string> (char c)
{
    return std::string (1, c);
}

template <>
Corvane::String element<Corvane::String> (char c)
{
    // The library string is built from a C string, so the letter needs a terminator behind it.
    const char text[2] = { c, 0 };
    return Corvane::String (text);
}

// Adds one letter at a time from capacity 0, so the capacity follows the growth rule: two letters
// end with capacity 2, exactly full, and three letters with capacity 5. Several tests rely on
// these numbers.
template <typename T>
Array<T> make (std::string const& letters)
{
    Array<T> a;
    for (char c : letters)
        a.add (element<T> (c));
    return a;
}

// Shows an empty element as '-': a zero char, an empty std::string or a null library string. That
// keeps the positions visible after zeroFill(), where the elements would otherwise print as
// nothing.
template <typename T>
std::string letters (Array<T> const& a)
{
    std::string s;
    for (int i = 0; i < a.size(); ++i)
    {
        if constexpr (std::is_same_v<T, char>)
            s += a[i] == 0 ? '-' : a[i];
        else if constexpr (std::is_same_v<T, std::string>)
            s += a[i].empty() ? std::string ("-") : a[i];
        else
            s += a[i].isNull() ? std::string ("-") : a[i].toStdString();
    }
    return s;
}

template <typename T>
class ArrayOperations : public ::testing::Test
{
};

using ElementTypes = ::testing::Types<char, std::string, Corvane::String>;
TYPED_TEST_SUITE (ArrayOperations, ElementTypes);

// Covers insertion at the front, in the middle and at index size(), which appends. The return
// values differ for empty input: insertAll() of an empty array returns true, while addAll() of one
// returns false.
TYPED_TEST (ArrayOperations, InsertionsAndTheirResults)
{
    using T = TypeParam;
    auto x = element<T> ('x');

    auto a = make<T> ("AB");
    EXPECT_TRUE (a.insert (2, x));
    EXPECT_EQ (letters (a), "ABx");
    a = make<T> ("AB");
    EXPECT_TRUE (a.insert (0, x));
    EXPECT_EQ (letters (a), "xAB");

    a = make<T> ("ABC");
    EXPECT_TRUE (a.insertAll (1, make<T> ("xy")));
    EXPECT_EQ (letters (a), "AxyBC");
    EXPECT_TRUE (a.insertAll (2, Array<T>()));
    EXPECT_EQ (letters (a), "AxyBC");
    EXPECT_TRUE (a.insertAll (5, make<T> ("z")));
    EXPECT_EQ (letters (a), "AxyBCz");

    a = make<T> ("AB");
    EXPECT_FALSE (a.addAll (Array<T>()));
    EXPECT_TRUE (a.addAll (make<T> ("CD")));
    EXPECT_EQ (letters (a), "ABCD");
    // Source and destination are the same object, and its two elements fill the capacity of 2, so
    // the storage has to grow while it is also being read. The elements must be doubled once, not
    // chased as the size rises.
    auto self = make<T> ("AB");
    EXPECT_TRUE (self.addAll (self));
    EXPECT_EQ (letters (self), "ABAB");

    a = make<T> ("AB");
    EXPECT_FALSE (a.addIfMissing (element<T> ('A')));
    EXPECT_EQ (a.size(), 2);
    EXPECT_TRUE (a.addIfMissing (x));
    EXPECT_EQ (letters (a), "ABx");

    // An element of the array itself inserted at the front, across a growth.
    auto full = make<T> ("AB");
    // The array must be full here, otherwise the insertion would not reallocate. full[1] refers
    // into the storage that is replaced and shifted, so insert() has to secure the value before it
    // moves anything.
    ASSERT_EQ (full.getCapacity(), 2);
    full.insert (0, full[1]);
    EXPECT_EQ (letters (full), "BAB");
}

// Runs each operation on a fresh array from a table, then checks the contents and that the
// capacity did not change. Operations that return the removed element are checked separately at
// the end.
TYPED_TEST (ArrayOperations, Removals)
{
    using T = TypeParam;
    auto A = element<T> ('A');

    struct Case
    {
        const char* start;
        // Takes the array by reference so the lambda changes the one that is compared afterwards.
        // Lambdas that need the element A capture it by reference, which is valid because the
        // table is used within this test.
        std::function<void (Array<T>&)> op;
        const char* expected;
    };
    // The last argument of removeRange() says whether the end index is included: (1, 3) on ABCDE
    // removes B and C when false, and D too when true. With equal indices, false removes nothing
    // and true removes one element. removeFrom (size()) is a no-op. In move(), the second index is
    // the place in the finished array, so move (0, 3) gives BCDAE. The removeAllOccurences (a[0])
    // row passes a reference into the array, whose value must survive the first removal.
    const std::vector<Case> cases = {
        { "ABCDE", [] (Array<T>& a) { a.removeRange (1, 3, false); }, "ADE" },
        { "ABCDE", [] (Array<T>& a) { a.removeRange (1, 3, true); }, "AE" },
        { "ABCDE", [] (Array<T>& a) { a.removeRange (2, 2, false); }, "ABCDE" },
        { "ABCDE", [] (Array<T>& a) { a.removeRange (2, 2, true); }, "ABDE" },
        { "ABCD", [] (Array<T>& a) { a.removeFrom (2); }, "AB" },
        { "ABCD", [] (Array<T>& a) { a.removeFrom (4); }, "ABCD" },
        { "ABA", [&] (Array<T>& a) { EXPECT_TRUE (a.removeFirstOccurence (A)); }, "BA" },
        { "ABA", [&] (Array<T>& a) { EXPECT_TRUE (a.removeLastOccurence (A)); }, "AB" },
        { "A", [&] (Array<T>& a) { EXPECT_TRUE (a.removeLastOccurence (A)); }, "" },
        { "ABA", [&] (Array<T>& a) { EXPECT_TRUE (a.removeAllOccurences (A)); }, "B" },
        { "B", [&] (Array<T>& a) { EXPECT_FALSE (a.removeAllOccurences (A)); }, "B" },
        { "", [&] (Array<T>& a) { EXPECT_FALSE (a.removeLastOccurence (A)); }, "" },
        { "ABCA", [] (Array<T>& a) { a.removeAll (make<T> ("AC")); }, "B" },
        { "ABCA", [] (Array<T>& a) { a.retainAll (make<T> ("AC")); }, "ACA" },
        { "ABCA", [] (Array<T>& a) { a.retainAll (Array<T>()); }, "" },
        { "ABAA", [] (Array<T>& a) { a.removeAllOccurences (a[0]); }, "B" },
        { "ABCDE", [] (Array<T>& a) { a.move (4, 1); }, "AEBCD" },
        { "ABCDE", [] (Array<T>& a) { a.move (0, 3); }, "BCDAE" },
        { "ABCDE", [] (Array<T>& a) { a.move (2, 2); }, "ABCDE" },
        { "ABC", [] (Array<T>& a) { a.swapElement (0, 2); }, "CBA" },
        { "ABC", [] (Array<T>& a) { a.swapElement (1, 1); }, "ABC" },
        { "ABC", [] (Array<T>& a) { EXPECT_TRUE (a.set (1, element<T> ('x'))); }, "AxC" },
    };
    for (auto const& c : cases)
    {
        auto a = make<T> (c.start);
        // Read before the operation, because make() gives different capacities for different
        // lengths.
        const int capacity = a.getCapacity();
        c.op (a);
        EXPECT_EQ (letters (a), c.expected) << "start " << c.start;
        EXPECT_EQ (a.getCapacity(), capacity) << "removals never give memory back";
    }

    auto a = make<T> ("ABC");
    EXPECT_EQ (a.remove (1), element<T> ('B'));
    EXPECT_EQ (letters (a), "AC");
    a = make<T> ("ABC");
    EXPECT_EQ (a.removeFirst(), element<T> ('A'));
    EXPECT_EQ (a.removeLast(), element<T> ('C'));
    EXPECT_EQ (letters (a), "B");
}

// Covers equality by length and then by element, counting and searching, where -1 means not found.
// It then contrasts two ways to empty an array: zeroFill() keeps size and capacity and resets the
// elements, while clear() drops the size and the storage.
TYPED_TEST (ArrayOperations, EqualityCountingClearingAndZeroFill)
{
    using T = TypeParam;
    EXPECT_TRUE (Array<T>().equals (Array<T>()));
    EXPECT_FALSE (make<T> ("AB").equals (make<T> ("ABC")));
    EXPECT_FALSE (make<T> ("ABC").equals (make<T> ("AxC")));
    EXPECT_TRUE (make<T> ("ABC").equals (make<T> ("ABC")));
    EXPECT_EQ (make<T> ("ABAA").countOccurrences (element<T> ('A')), 3);
    EXPECT_EQ (make<T> ("ABAA").indexOf (element<T> ('B')), 1);
    EXPECT_EQ (make<T> ("ABAA").indexOf (element<T> ('x')), -1);

    auto a = make<T> ("ABC");
    a.zeroFill();
    EXPECT_EQ (a.size(), 3);
    // Still the capacity make() left for three letters: 3 * 3 / 2 + 1 = 5.
    EXPECT_EQ (a.getCapacity(), 5);
    EXPECT_EQ (letters (a), "---");
    a.set (1, element<T> ('x'));
    EXPECT_EQ (letters (a), "-x-");

    a.clear();
    EXPECT_EQ (a.size(), 0);
    EXPECT_EQ (a.getCapacity(), 0);
    a.add (element<T> ('A'));
    EXPECT_EQ (a.getCapacity(), 2) << "after clear the next insertion starts from capacity 0";
}

// Copy construction takes over the source's capacity, but assignment keeps the target's when it is
// large enough and otherwise grows by the usual rule.
TYPED_TEST (ArrayOperations, CopyAndAssignmentCapacities)
{
    using T = TypeParam;
    Array<T> source (16);
    source.addAll (make<T> ("ABC"));
    Array<T> copy (source);
    EXPECT_EQ (copy.getCapacity(), 16);
    EXPECT_EQ (letters (copy), "ABC");

    Array<T> big (40);
    big.addAll (make<T> ("WXYZ"));
    big = source;
    // The target has room for three elements, so it keeps its 40 slots; the fourth old element
    // must no longer be counted.
    EXPECT_EQ (big.getCapacity(), 40);
    EXPECT_EQ (letters (big), "ABC");

    Array<T> empty;
    empty = source;
    // Sized by the three elements needed, 3 * 3 / 2 + 1 = 5, not by the source's capacity of 16.
    EXPECT_EQ (empty.getCapacity(), 5);
    EXPECT_EQ (letters (empty), "ABC");

    // Assigns the array to itself through a reference. Clearing the target before reading the
    // source would lose the contents.
    auto& same = empty;
    empty = same;
    EXPECT_EQ (letters (empty), "ABC");

    Array<T> four (4);
    four.clearAndEnsureCapacity (10);
    // 10 elements do not fit in 4, so the capacity becomes 10 * 3 / 2 + 1 = 16. In big they fit,
    // and just the size is reset.
    EXPECT_EQ (four.getCapacity(), 16);
    big.clearAndEnsureCapacity (10);
    EXPECT_EQ (big.getCapacity(), 40);
    EXPECT_EQ (big.size(), 0);
}

// The rule applies to the size needed at the moment of growth, in integer arithmetic: the third
// element gives 3 * 3 / 2 + 1 = 5 and the sixth gives 6 * 3 / 2 + 1 = 10.
TEST (Array, GrowthFollowsNeedTimesThreeHalvesPlusOne)
{
    Array<int> a;
    EXPECT_EQ (a.getCapacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 45; ++i)
    {
        a.add (i);
        // Records a capacity when it changes, so the list holds the growth steps rather than 45
        // entries.
        if (capacities.empty() || capacities.back() != a.getCapacity())
            capacities.push_back (a.getCapacity());
    }
    EXPECT_EQ (capacities, (std::vector<int> { 2, 5, 10, 17, 28, 44, 68 }));

    Array<int> sixteen (16);
    for (int i = 0; i < 16; ++i)
        sixteen.add (i);
    EXPECT_EQ (sixteen.getCapacity(), 16);
    sixteen.add (16);
    // An explicit starting capacity joins the same rule once it is full: 17 * 3 / 2 + 1 = 26, and
    // the 27th element gives 40 + 1 = 41.
    EXPECT_EQ (sixteen.getCapacity(), 26);
    for (int i = 17; i < 27; ++i)
        sixteen.add (i);
    EXPECT_EQ (sixteen.getCapacity(), 41);
}

// Reads slots beyond size() through begin(), which is valid up to the capacity. The ninth element
// grows 8 slots to 9 * 3 / 2 + 1 = 14, so indices 9 to 13 are unused and must be zero.
TEST (Array, FreshAndGrownStorageIsZero)
{
    Array<int> a (8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (a.begin()[i], 0);
    for (int i = 1; i <= 9; ++i)
        a.add (i);
    ASSERT_EQ (a.getCapacity(), 14);
    for (int i = 9; i < 14; ++i)
        EXPECT_EQ (a.begin()[i], 0) << i;
    a.remove (0);
    a.insert (0, 5);
    EXPECT_EQ (a[0], 5);
    EXPECT_EQ (a[1], 2);
}

//==============================================================================
struct Tagged
{
    int key;
    char tag;
    bool operator== (Tagged const& o) const { return key == o.key && tag == o.tag; }
};

// Ignores the tag, so elements with equal keys are equivalent to the sort while the tag still
// shows which is which. The subtraction cannot overflow with the keys 0 and 1 used here.
struct ByKey : Corvane::AbstractComparator<Tagged>
{
    int compare (Tagged const& a, Tagged const& b) const override { return a.key - b.key; }
    bool equals (Tagged const& a, Tagged const& b) const override { return a.key == b.key; }
};

// Compares instead of subtracting, so the result is right over the whole int range.
struct IntOrder : Corvane::AbstractComparator<int>
{
    int compare (int const& a, int const& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
    bool equals (int const& a, int const& b) const override { return a == b; }
};

std::string tags (Array<Tagged> const& a)
{
    std::string s;
    for (auto const& t : a)
        s += t.tag;
    return s;
}

TEST (Array, SortOrdersAndTheOrderOfEquivalentElements)
{
    IntOrder order;
    Array<int> a;
    for (int v : { 3, 1, 2 })
        a.add (v);
    a.sort (order, true);
    EXPECT_EQ (std::vector<int> (a.begin(), a.end()), (std::vector<int> { 1, 2, 3 }));
    a.sort (order, false);
    EXPECT_EQ (std::vector<int> (a.begin(), a.end()), (std::vector<int> { 3, 2, 1 }));
    // A range of one element leaves the array as it was, even though the direction asked for is
    // the opposite of the current order.
    a.sort (order, 1, 1, true);
    EXPECT_EQ (std::vector<int> (a.begin(), a.end()), (std::vector<int> { 3, 2, 1 }));

    // Equivalent elements end up in the order of the Hoare partitioning (hand-traced), not a stable order.
    ByKey byKey;
    struct Case
    {
        bool ascending;
        const char* expected;
    };
    // The keys of a, b, c, d are 1, 0, 1, 0. Ascending must give both 0 keys first, and dbac has d
    // ahead of b; a stable sort would give bdac. A change of pivot or partitioning can break these
    // strings while the key order stays right.
    for (auto c : { Case { true, "dbac" }, Case { false, "cadb" } })
    {
        Array<Tagged> t;
        for (auto e : { Tagged { 1, 'a' }, Tagged { 0, 'b' }, Tagged { 1, 'c' }, Tagged { 0, 'd' } })
            t.add (e);
        t.sort (byKey, c.ascending);
        EXPECT_EQ (tags (t), c.expected) << c.ascending;
    }

    // A larger sort agrees with the order of the keys.
    Array<int> big;
    for (int i = 0; i < 200; ++i)
        big.add ((i * 7919) % 101);
    big.sort (order);
    for (int i = 1; i < big.size(); ++i)
        EXPECT_LE (big[i - 1], big[i]);
}

// A derived array that replaces swapElement sees every swap of the sort, and one that replaces insert and
// remove sees the chained operations.
TEST (Array, OperationsReachOthersThroughTheVirtualTable)
{
    // Counts the overridden calls and forwards to the base, so the array still behaves normally.
    // An operation that bypassed the virtual function would leave its counter short.
    struct Counting : Array<int>
    {
        int swaps = 0, inserts = 0, removes = 0;
        void swapElement (int a, int b) override
        {
            ++swaps;
            Array<int>::swapElement (a, b);
        }
        bool insert (int i, int const& v) override
        {
            ++inserts;
            return Array<int>::insert (i, v);
        }
        int remove (int i) override
        {
            ++removes;
            return Array<int>::remove (i);
        }
    } c;
    c.add (2);
    c.insertFirst (1);
    c.insertLast (3);
    c.addIfMissing (3);
    // add(), insertFirst() and insertLast() make one call each; addIfMissing (3) finds the 3 and
    // inserts nothing.
    EXPECT_EQ (c.inserts, 3);
    c.sort (IntOrder(), false);
    EXPECT_GT (c.swaps, 0);
    c.removeFirst();
    c.removeLast();
    c.add (2);
    c.removeAllOccurences (2);
    // The descending sort leaves 3, 2, 1, and removing both ends leaves 2. Adding another 2 gives
    // two matches, so removeAllOccurences() adds two calls to the two from removeFirst() and
    // removeLast().
    EXPECT_EQ (c.removes, 4);
    EXPECT_EQ (c.size(), 0);
}

// A size of 0 is represented by a null pointer, both at construction and after shrinking. Setting
// the current size again must not reallocate, and growth keeps the old bytes and zeroes the new
// ones.
TEST (HeapBlock, SizesAndZeroFilling)
{
    Corvane::HeapBlock<unsigned char> empty (0);
    EXPECT_EQ (empty.getData(), nullptr);
    EXPECT_EQ (empty.getSize(), 0);

    Corvane::HeapBlock<unsigned char> b (4);
    ASSERT_NE (b.getData(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (b.getData()[i], 0);
    b.getData()[0] = 9;
    b.getData()[3] = 7;
    auto* before = b.getData();
    b.setSize (4);
    EXPECT_EQ (b.getData(), before);
    b.setSize (100);
    EXPECT_EQ (b.getSize(), 100);
    // Read through getData() again, because growing may have moved the block and left the earlier
    // pointer dangling.
    EXPECT_EQ (b.getData()[0], 9);
    EXPECT_EQ (b.getData()[3], 7);
    for (int i = 4; i < 100; ++i)
        EXPECT_EQ (b.getData()[i], 0) << i;
    b.setSize (0);
    EXPECT_EQ (b.getData(), nullptr);
    EXPECT_EQ (b.getSize(), 0);
}

} // namespace
