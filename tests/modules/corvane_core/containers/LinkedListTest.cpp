/*
 * Checks a linked list of strings by building it from letters, changing it and comparing the
 * result as text. letters() walks the list in two ways, and after moves and removals further
 * elements are added at the ends, because wrong end pointers may show up just on the next
 * insertion.
 */
#include <corvane_core/containers/LinkedList.h>

#include <gtest/gtest.h>

#include <string>

using Corvane::LinkedList;

namespace
{

LinkedList<std::string> make (std::string const& letters)
{
    LinkedList<std::string> l;
    for (char c : letters)
        l.add (std::string (1, c));
    return l;
}

// Reads the list both by index and along the links, so a broken back link shows.
std::string letters (LinkedList<std::string> const& l)
{
    std::string byIndex, byLinks;
    for (int i = 0; i < l.size(); ++i)
        byIndex += l.get (i);
    l.forEach ([&] (std::string const& s) { byLinks += s; });
    EXPECT_EQ (byIndex, byLinks);
    return byIndex;
}

// Elements are appended, so index 0 is the first one added, until insertFirst() puts another ahead
// of it. On an empty list that element becomes both first and last.
TEST (LinkedList, IndexZeroIsTheOldest)
{
    auto l = make ("abc");
    EXPECT_EQ (l.get (0), "a");
    EXPECT_EQ (l.remove (2), "c");
    EXPECT_EQ (letters (l), "ab");
    l.insertFirst ("d");
    EXPECT_EQ (letters (l), "dab");
    LinkedList<std::string> empty;
    empty.insertFirst ("x");
    EXPECT_EQ (letters (empty), "x");
}

TEST (LinkedList, MovesAndRemovals)
{
    struct Case
    {
        const char* start;
        int from, to;
        const char* expected;
    };
    // The target index is the element's place in the result: moving b from 1 to 3 in abcde gives
    // acdbe.
    const Case moves[] = {
        { "abc", 0, 2, "bca" }, { "abc", 2, 0, "cab" }, { "abc", 1, 1, "abc" },   { "abcde", 1, 3, "acdbe" },
        { "abcde", 3, 1, "adbce" }, { "ab", 1, 0, "ba" }, { "abcde", 4, 2, "abecd" },
    };
    for (auto const& c : moves)
    {
        auto l = make (c.start);
        l.move (c.from, c.to);
        EXPECT_EQ (letters (l), c.expected) << c.start << " " << c.from << "->" << c.to;
        // Appends after the move to show that the list knows its new last element; in abc, moving
        // 0 to 2 makes a the last one.
        l.add ("z");
        EXPECT_EQ (l.get (l.size() - 1), "z");
    }

    // Reuses Case with `to` unused. The rows remove the first, a middle, the last and the sole
    // element.
    const Case removals[] = { { "abcde", 0, 0, "bcde" }, { "abcde", 2, 0, "abde" }, { "abcde", 4, 0, "abcd" },
                              { "a", 0, 0, "" } };
    for (auto const& c : removals)
    {
        auto l = make (c.start);
        l.remove (c.from);
        EXPECT_EQ (letters (l), c.expected) << c.start << " remove " << c.from;
        // Adds at both ends after the removal. For the one-letter list both ends must have been
        // reset, giving yz.
        l.add ("z");
        l.insertFirst ("y");
        EXPECT_EQ (letters (l), std::string ("y") + c.expected + "z");
    }

    auto copy = make ("abc");
    LinkedList<std::string> assigned;
    assigned = copy;
    LinkedList<std::string> constructed (copy);
    EXPECT_EQ (letters (assigned), "abc");
    EXPECT_EQ (letters (constructed), "abc");
}

} // namespace
