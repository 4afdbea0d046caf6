/*
 * Pins down the hash map's observable layout: which bucket a key lands in, when the table grows,
 * the order of iteration and when the virtual hooks run. Iteration goes through the buckets in
 * order and along each chain, so the bucket numbers of the first test explain the key sequences
 * expected later. HookLog turns hook calls into text with the size and bucket count at that
 * moment. The linked map tests then check that its own order, by insertion or by access, is
 * independent of the buckets.
 */
#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/LinkedHashMap.h>
#include <corvane_core/containers/Set.h>
#include <corvane_core/text/String.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Corvane::HashMap;
using Corvane::LinkedHashMap;

namespace
{

// A text key hashed the way the library's strings are (h = 31 h + signed byte, wrapping at 32 bits), with a
// tag that equality ignores so that the stored key object can be told apart from an equal one.
struct TextKey
{
    std::string text;
    int tag = 0;

    // Left implicit so that a plain C string can be passed wherever the map expects a key.
    TextKey (const char* t, int g = 0) : text (t), tag (g) {}
    bool equals (TextKey const& o) const { return text == o.text; }
    std::int32_t hashCode() const
    {
        std::uint32_t h = 0;
        // Going through signed char makes bytes above 127 negative whatever the sign of plain char
        // on the platform. The arithmetic itself is unsigned, where wrapping is well defined.
        for (char c : text)
            h = 31u * h + (std::uint32_t) (std::int32_t) (signed char) c;
        return (std::int32_t) h;
    }
};

// Checks keys at several table sizes, because the index is more than a plain remainder: 21 lands
// in bucket 5 of 16 but in 20 of 32, where the remainder is 21. An index must always lie between 0
// and buckets - 1.
TEST (HashMap, BucketIndexOfEachKeyType)
{
    struct TextCase
    {
        const char* key;
        int buckets, index;
    };
    for (auto c : { TextCase { "Bank", 16, 12 }, TextCase { "Bank", 32, 29 }, TextCase { "Preset", 16, 15 },
                    TextCase { "Preset", 32, 31 }, TextCase { "Preset", 64, 63 }, TextCase { "CC", 16, 0 },
                    TextCase { "CC", 64, 34 }, TextCase { "", 16, 0 } })
        EXPECT_EQ ((HashMap<TextKey, int>::indexFor (c.key, c.buckets)), c.index) << c.key << " in " << c.buckets;
    EXPECT_LT (TextKey ("Preset").hashCode(), 0);
    // In C++ the remainder takes the sign of the dividend, so a plain % would give bucket -1 here.
    // The table above expects 15, the last bucket.
    EXPECT_EQ (TextKey ("Preset").hashCode() % 16, -1);

    struct IntCase
    {
        int key, buckets, index;
    };
    // Negative int keys are treated differently from the text key: -5 goes to bucket 5, together
    // with 5. INT32_MIN has no positive int counterpart, yet it must still give a valid index; its
    // remainder by 16 or 64 is 0.
    for (auto c : { IntCase { 21, 16, 5 }, IntCase { 21, 32, 20 }, IntCase { 5, 16, 5 }, IntCase { -5, 16, 5 },
                    IntCase { INT32_MIN, 16, 0 }, IntCase { INT32_MIN, 64, 0 } })
        EXPECT_EQ ((HashMap<int, int>::indexFor (c.key, c.buckets)), c.index) << c.key << " in " << c.buckets;

    for (auto c : { IntCase { 17, 16, 1 }, IntCase { 17, 32, 16 }, IntCase { 255, 16, 15 }, IntCase { 255, 32, 30 } })
        EXPECT_EQ ((HashMap<unsigned char, int>::indexFor ((unsigned char) c.key, c.buckets)), c.index) << c.key;

    // Pointer keys: the remainder is taken on the full 64-bit address.
    auto* p = reinterpret_cast<void const*> (std::uintptr_t (0x100000015));
    // The address leaves remainder 21 by 32 and lands in bucket 20, like the int key 21.
    EXPECT_EQ ((HashMap<void const*, int>::indexFor (p, 32)), 20);
}

// The index table repeats the one used for TextKey, which ties that stand-alone hash to the
// library's string hash.
TEST (HashMap, LibraryStringKeys)
{
    using StringMap = HashMap<Corvane::String, Corvane::String>;
    struct Case
    {
        const char* key;
        int buckets, index;
    };
    for (auto c : { Case { "Bank", 16, 12 }, Case { "Bank", 32, 29 }, Case { "Preset", 16, 15 }, Case { "Preset", 32, 31 },
                    Case { "Preset", 64, 63 }, Case { "CC", 16, 0 }, Case { "CC", 64, 34 }, Case { "", 16, 0 } })
        EXPECT_EQ (StringMap::indexFor (Corvane::String (c.key), c.buckets), c.index) << c.key << " in " << c.buckets;

    StringMap m;
    m.put ("Bank", "Factory");
    m.put ("Preset", "Clean");
    // The key is already present, so the value is replaced and the size stays 2. Bank then comes
    // first in the iteration because bucket 12 precedes bucket 15, not because it was added first.
    m.put ("Bank", "User");
    EXPECT_EQ (m.size(), 2);
    EXPECT_TRUE (m.get ("Bank").equals ("User"));
    std::vector<std::string> keys;
    for (auto& e : m)
        keys.push_back (e.key.toStdString());
    EXPECT_EQ (keys, (std::vector<std::string> { "Bank", "Preset" }));

    // Map values that are containers themselves, as the MIDI-learn bindings are.
    HashMap<unsigned char, Corvane::Set<Corvane::String>> sets;
    // Forty keys take the table through two growths, at the 13th and the 25th, so the sets must
    // survive being put into a new table.
    for (int i = 0; i < 40; ++i)
    {
        Corvane::Set<Corvane::String> s;
        s.add (Corvane::String::valueOf (i, "%d"));
        sets.put ((unsigned char) i, s);
    }
    EXPECT_TRUE (sets.get (39)[0].equals ("39"));
}

TEST (HashMap, KeysThatShareABucketStayDistinct)
{
    HashMap<int, int> m;
    // Both keys fall into bucket 5, so the map has to tell them apart by comparing keys along the
    // chain.
    m.put (5, 1);
    m.put (-5, 2);
    EXPECT_EQ (m.size(), 2);
    EXPECT_EQ (m.get (5), 1);
    EXPECT_EQ (m.get (-5), 2);
    m.put (INT32_MIN, 3);
    EXPECT_EQ (m.get (INT32_MIN), 3);
    EXPECT_FALSE (m.containsKey (6));
    // Writes through the returned reference.
    m.get (5) = 10;
    EXPECT_EQ (m.get (5), 10) << "get hands out the stored value";

    HashMap<void const*, int> byAddress;
    int a = 0, b = 0;
    byAddress.put (&a, 1);
    byAddress.put (&b, 2);
    EXPECT_EQ (byAddress.get (&a), 1);
    EXPECT_EQ (byAddress.get (&b), 2);
}

// Collects the keys bucket by bucket, and from front to back within a chain.
std::vector<int> iterationOrder (HashMap<int, int> const& m)
{
    std::vector<int> keys;
    for (auto& e : m)
        keys.push_back (e.key);
    return keys;
}

// Follows one map from 16 to 64 buckets, then looks at how copying, assigning and clearing treat
// the table. The threshold is the bucket count times 0.75, and the table doubles when the number
// of entries exceeds it, not when it reaches it.
TEST (HashMap, GrowthAndIterationOrder)
{
    HashMap<int, int> m;
    EXPECT_EQ (m.getBucketCount(), 16);
    EXPECT_EQ (m.getThreshold(), 12);
    EXPECT_FLOAT_EQ (m.getLoadFactor(), 0.75f);

    // 5, 37 and 69 share bucket 5 at both 16 and 32 buckets; new keys go to the front of their chain.
    for (int k : { 5, 37, 69 })
        m.put (k, k);
    for (int k = 200; k < 209; ++k)
        m.put (k, k);
    EXPECT_EQ (m.size(), 12);
    EXPECT_EQ (m.getBucketCount(), 16);
    // 208 is a multiple of 16, so it sits in bucket 0 and comes first although it was added last.
    // The chain in bucket 5 reads newest to oldest.
    EXPECT_EQ (iterationOrder (m), (std::vector<int> { 208, 69, 37, 5, 200, 201, 202, 203, 204, 205, 206, 207 }));

    // The 13th entry exceeds 12. At 32 buckets 209 comes ahead of 208: its remainder is 17, which
    // goes to bucket 16 as in the index table of the first test.
    m.put (209, 209);
    EXPECT_EQ (m.getBucketCount(), 32);
    EXPECT_EQ (m.getThreshold(), 24);
    // Growth re-puts in the old iteration order, which reverses the shared chain.
    EXPECT_EQ (iterationOrder (m),
               (std::vector<int> { 5, 37, 69, 200, 201, 202, 203, 204, 205, 206, 207, 209, 208 }));

    // Loops on the size, stopping exactly at the threshold of 24, so that the next new key is the
    // one that triggers the growth.
    for (int k = 300; m.size() < 24; ++k)
        m.put (k, k);
    EXPECT_EQ (m.getBucketCount(), 32);
    m.put (1000, 0);
    EXPECT_EQ (m.getBucketCount(), 64);
    EXPECT_EQ (m.getThreshold(), 48);
    // Replacing a value adds no entry, so the size stays 25.
    m.put (1000, 1);
    EXPECT_EQ (m.size(), 25);

    // Copy construction keeps the table and the order.
    HashMap<int, int> copy (m);
    EXPECT_EQ (copy.getBucketCount(), 64);
    EXPECT_EQ (iterationOrder (copy), iterationOrder (m));

    // Assignment to a fresh map re-puts under the source's threshold: it stays at 16 buckets.
    HashMap<int, int> small;
    for (int k = 0; k < 13; ++k)
        small.put (k * 16, k); // one bucket, one long chain
    HashMap<int, int> assigned;
    // The 13 keys grew small to 32 buckets with threshold 24. The target takes that threshold but
    // keeps its own 16 buckets, so it can hold 24 entries before it grows, twice what a new map of
    // this size allows.
    assigned = small;
    EXPECT_EQ (small.getBucketCount(), 32);
    EXPECT_EQ (assigned.getBucketCount(), 16);
    EXPECT_EQ (assigned.getThreshold(), 24);
    EXPECT_EQ (assigned.size(), 13);
    for (int k = 100; assigned.size() < 24; ++k)
        assigned.put (k, k);
    EXPECT_EQ (assigned.getBucketCount(), 16);
    // The growth step asks for 32 buckets, but the re-puts into that table meet its threshold (24) with the
    // 25th key and it grows once more.
    assigned.put (999, 0);
    EXPECT_EQ (assigned.getBucketCount(), 64);
    EXPECT_EQ (assigned.getThreshold(), 48);

    // Clearing keeps the table.
    m.clear();
    EXPECT_EQ (m.size(), 0);
    EXPECT_EQ (m.getBucketCount(), 64);
    EXPECT_EQ (m.getThreshold(), 48);
    EXPECT_TRUE (iterationOrder (m).empty());
}

// Records every hook call with the map's size and bucket count at that moment.
struct HookLog : HashMap<TextKey, int>
{
    HookLog() = default;
    HookLog (HookLog const& other) : HashMap (other) {}
    HookLog& operator= (HookLog const& other)
    {
        HashMap::operator= (other);
        return *this;
    }

    mutable std::vector<std::string> calls;

    void note (const char* what, Entry* e) const
    {
        calls.push_back (std::string (what) + " " + e->key.text + " size " + std::to_string (size()) + " buckets "
                         + std::to_string (getBucketCount()));
    }
    void onEntryGet (Entry* e) const override { note ("get", e); }
    void onEntryAdd (Entry* e) const override { note ("add", e); }
    void onEntrySet (Entry* e) const override { note ("set", e); }
    void onEntryRemove (Entry* e) const override { note ("remove", e); }
};

// Compares the log with the exact sequence expected, so an extra, missing or early hook call fails
// the test.
TEST (HashMap, HooksAreCalledAtTheirMoments)
{
    HookLog m;
    m.put (TextKey ("Bank", 1), 1);
    m.put (TextKey ("Bank", 2), 2);
    EXPECT_EQ (m.size(), 1);
    EXPECT_EQ (m.findEntry ("Bank")->key.tag, 1) << "the stored key is never replaced";
    EXPECT_EQ (m.get ("Bank"), 2);
    // The add hook sees size 0, before the entry is counted, and the set hook sees the unchanged
    // size 1. findEntry() leaves no line in the log; the single get line comes from get().
    EXPECT_EQ (m.calls, (std::vector<std::string> { "add Bank size 0 buckets 16", "set Bank size 1 buckets 16",
                                                    "get Bank size 1 buckets 16" }));

    m.calls.clear();
    EXPECT_FALSE (m.removeEntry ("Preset"));
    EXPECT_TRUE (m.calls.empty());
    EXPECT_TRUE (m.containsKey ("Bank"));
    EXPECT_TRUE (m.removeEntry ("Bank"));
    // removeEntry() lowers the count before it calls the hook, so the log shows size 0. The failed
    // removal and containsKey() log nothing.
    EXPECT_EQ (m.calls, (std::vector<std::string> { "remove Bank size 0 buckets 16" }));

    // The add hook of the key that makes the table grow runs before the count and the table change.
    for (int i = 0; i < 12; ++i)
        m.put (std::to_string (i).c_str(), i);
    m.calls.clear();
    m.put ("twelve", 12);
    EXPECT_EQ (m.calls, (std::vector<std::string> { "add twelve size 12 buckets 16" }));
    EXPECT_EQ (m.getBucketCount(), 32);

    // clear reports each entry while it is still counted; assignment clears, then adds.
    HookLog two;
    two.put ("CC", 0);
    two.put ("Bank", 0);
    two.calls.clear();
    HookLog source;
    source.put ("Preset", 1);
    // The old entries are reported in bucket order, CC from bucket 0 and then Bank from bucket 12.
    // The remove lines show sizes 2 and 1, unlike removeEntry(), where the count has already
    // dropped.
    two = source;
    EXPECT_EQ (two.calls, (std::vector<std::string> { "remove CC size 2 buckets 16", "remove Bank size 1 buckets 16",
                                                      "add Preset size 0 buckets 16" }));
    two.calls.clear();
    // Virtual calls made while the base is being constructed do not reach HookLog's overrides, and
    // the source map is not reported to either.
    HookLog copy (two);
    EXPECT_TRUE (copy.calls.empty());
    EXPECT_TRUE (two.calls.empty());
}

// Reads by position. This does not count as an access: in the access-order test, later
// expectations build on an order that listing left unchanged.
std::vector<std::string> linkedOrder (LinkedHashMap<TextKey, int> const& m)
{
    std::vector<std::string> keys;
    for (int i = 0; i < m.size(); ++i)
        keys.push_back (m.getKeyAt (i).text);
    return keys;
}

// Compares the map with a plain vector of keys that receives the same changes. The order must hold
// through two growths, which rearrange the buckets but not the links.
TEST (LinkedHashMap, InsertionOrderSurvivesGrowthRePutsAndRemovals)
{
    LinkedHashMap<TextKey, int> m;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i)
    {
        // 17 and 40 share no factor, so the 40 keys are distinct but not in numeric order.
        const std::string key = "IR " + std::to_string ((i * 17) % 40);
        m.put (key.c_str(), i);
        expected.push_back (key);
    }
    EXPECT_EQ (m.getBucketCount(), 64);
    EXPECT_EQ (linkedOrder (m), expected);

    // Putting an existing key changes its value in place and does not move it to the end.
    m.put (expected[3].c_str(), -1);
    EXPECT_EQ (linkedOrder (m), expected);
    std::vector<std::string> walked;
    m.forEachInOrder ([&] (auto& e) { walked.push_back (e.key.text); });
    EXPECT_EQ (walked, expected);
    EXPECT_EQ (m.getValueAt (3), -1);

    // Removes an entry from the middle and then the first one, so both an inner link and the head
    // have to be repaired. In the vector, index 3 is erased before the front so that it still
    // names the same key.
    m.removeEntry (expected[3].c_str());
    m.removeEntry (expected[0].c_str());
    expected.erase (expected.begin() + 3);
    expected.erase (expected.begin());
    EXPECT_EQ (linkedOrder (m), expected);
    m.get (expected[5].c_str());
    EXPECT_EQ (linkedOrder (m), expected) << "reading moves nothing in insertion order";

    m.clear();
    EXPECT_EQ (m.size(), 0);
    // The list must start afresh after clear(), with no link left to a removed entry.
    m.put ("a", 1);
    EXPECT_EQ (linkedOrder (m), (std::vector<std::string> { "a" }));
}

// In this mode the order runs from the latest use to the earliest: adding, reading and overwriting
// a key each bring it to the front.
TEST (LinkedHashMap, AccessOrderPutsNewAndReadEntriesFirst)
{
    LinkedHashMap<TextKey, int> m (true);
    m.put ("a", 1);
    m.put ("b", 2);
    m.put ("c", 3);
    EXPECT_EQ (linkedOrder (m), (std::vector<std::string> { "c", "b", "a" }));
    m.get ("a");
    EXPECT_EQ (linkedOrder (m), (std::vector<std::string> { "a", "c", "b" }));
    m.put ("b", 5);
    EXPECT_EQ (linkedOrder (m), (std::vector<std::string> { "b", "a", "c" }));
    // Three old and twenty new entries make 23, so the table grows once, at the 13th, and stays
    // within its threshold of 24.
    for (int i = 0; i < 20; ++i)
        m.put (std::to_string (i).c_str(), i);
    std::vector<std::string> expected;
    for (int i = 19; i >= 0; --i)
        expected.push_back (std::to_string (i));
    for (auto k : { "b", "a", "c" })
        expected.push_back (k);
    EXPECT_EQ (m.getBucketCount(), 32);
    EXPECT_EQ (linkedOrder (m), expected) << "growth keeps the access order";
    EXPECT_TRUE (m.isAccessOrder());
}

} // namespace
