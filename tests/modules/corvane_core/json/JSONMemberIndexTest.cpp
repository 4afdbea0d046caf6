#include <corvane_core/json/JSONMemberIndex.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

using Corvane::JSONMemberIndex;
using Corvane::KeyedHash;
using Corvane::NamedVariantSet;
using Corvane::String;
using Corvane::Variant;

namespace
{
const KeyedHash::Key knownKey { 0x0123456789abcdefull, 0xfedcba9876543210ull };

/** Distinct names "m0", "m1", ...: what the key cannot have been chosen against. */
std::vector<std::string> ordinaryNames (int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back ("m" + std::to_string (i));
    return names;
}

/** Distinct names whose hashes under the known key all fall on the first 64 slots of a table of 16384 (and so
    of every smaller table): the names of a document made by someone who knows the key. */
std::vector<std::string> namesThatMeet (int count)
{
    const KeyedHash hash (knownKey);
    std::vector<std::string> names;
    for (std::uint64_t candidate = 0; static_cast<int> (names.size()) < count; ++candidate)
    {
        std::string name = "k" + std::to_string (candidate);
        if ((hash (name) & 16383) < 64)
            names.push_back (std::move (name));
    }
    return names;
}

/** Sets the names in turn with their numbers as values, then every third name again (in a scrambled order) with
    its negated number, and checks the members against what that must give: every name once, in the order of
    first setting, with its last value. Returns the indexing work per member. */
double setAndCheck (JSONMemberIndex& index, std::vector<std::string> const& names)
{
    NamedVariantSet members;
    std::vector<std::pair<std::string, int>> sets;
    for (int i = 0; i < static_cast<int> (names.size()); ++i)
        sets.emplace_back (names[i], i);
    for (int i = 0; i < static_cast<int> (names.size()); i += 3)
    {
        const int again = static_cast<int> ((static_cast<std::uint64_t> (i) * 7919) % names.size());
        sets.emplace_back (names[again], -again - 1);
    }

    std::unordered_map<std::string, int> lastValues;
    for (const auto& [name, number] : sets)
    {
        Variant value (number);
        index.set (members, String (name.c_str()), value);
        EXPECT_TRUE (value.isNull()) << "the value is taken over";
        lastValues[name] = number;
    }

    EXPECT_EQ (members.size(), static_cast<int> (names.size()));
    int wrong = 0;
    for (int i = 0; i < members.size() && i < static_cast<int> (names.size()) && wrong == 0; ++i)
    {
        EXPECT_EQ (std::string (members.getNameAt (i).getCharPointer()), names[i]) << "member " << i;
        EXPECT_EQ (members.getVariantAt (i).intValue(), lastValues[names[i]]) << "member " << i;
        wrong += std::string (members.getNameAt (i).getCharPointer()) != names[i] ||
                 members.getVariantAt (i).intValue() != lastValues[names[i]];
    }
    return static_cast<double> (index.getWork()) / static_cast<double> (names.size());
}
} // namespace

// Members come out the same whatever the names do to the table: ordinary names stay in the hash table at a few
// probes a member; names that all meet in it (made knowing the key) move to the ordered set and cost a
// logarithmic number of comparisons a member, where the table alone would have spent about n / 2 probes on each.
TEST (JSONMemberIndex, WorkStaysBoundedWhateverTheNames)
{
    const int count = 4000;
    struct Case
    {
        char const* label;
        std::vector<std::string> names;
        bool ordered;
        double workPerMember;
    };
    const double logarithm = std::log2 (static_cast<double> (count));
    const Case cases[] = {
        {"a small object, searched member by member", ordinaryNames (JSONMemberIndex::linearLimit - 1), false, 0},
        {"ordinary names", ordinaryNames (count), false, 6},
        {"names that meet in the table", namesThatMeet (count), true, 2 * logarithm + 2 * JSONMemberIndex::probesPerName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        JSONMemberIndex index { KeyedHash (knownKey) };
        EXPECT_LE (setAndCheck (index, c.names), c.workPerMember);
        EXPECT_EQ (index.isOrdered(), c.ordered);
    }
}

// The process's own key: ordinary names stay in the table.
TEST (JSONMemberIndex, ProcessKeyKeepsOrdinaryNamesHashed)
{
    JSONMemberIndex index;
    EXPECT_LE (setAndCheck (index, ordinaryNames (20000)), 6);
    EXPECT_FALSE (index.isOrdered());
}
