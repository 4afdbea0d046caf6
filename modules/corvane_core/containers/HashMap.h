#pragma once

#include <corvane_core/containers/DefaultHashGenerator.h>
#include <corvane_core/containers/PointersArray.h>
#include <corvane_core/memory/ScopedPointer.h>

#include <cstdint>
#include <utility>

namespace Corvane
{

/** The library's chained hash map.

    Its iteration order (buckets from 0 upward, each chain from its first entry) reaches stored documents,
    so the bucket index, the chain-head insertion and the growth rule are fixed: a map starts with 16
    buckets, threshold 12 and load factor 0.75; an insertion that finds the entry count at or above the
    threshold doubles the bucket count by re-putting every entry, in iteration order, into a fresh table.

    Four hooks (get, add, set, remove) are called at fixed moments and are empty here; LinkedHashMap fills
    them. The hooks must not fail. get() requires a present key: callers test containsKey() first. */
template <typename KeyType, typename ValueType, typename HashGenerator = DefaultHashGenerator>
class HashMap
{
public:
    struct Entry
    {
        Entry (KeyType const& k, ValueType const& v, Entry* n) : key (k), value (v), next (n) {}

        KeyType key;
        ValueType value;
        Entry* next;
    };

    static constexpr int maximumCapacity = 1 << 30;

    HashMap() : HashMap (16, 0.75f) {}

    /** The bucket count is the smallest power of two not below requestedCapacity (at most 2^30); the
        threshold is bucket count * loadFactor, in single precision, truncated. */
    HashMap (int requestedCapacity, float loadFactorToUse) : loadFactor (loadFactorToUse)
    {
        const int wanted = requestedCapacity > maximumCapacity ? maximumCapacity : requestedCapacity;
        int n = 1;
        while (n < wanted)
            n <<= 1;
        buckets.resize (n);
        threshold = static_cast<int> (static_cast<float> (n) * loadFactor);
    }

    /** An exact structural copy: the same bucket count and every chain in the same order. No hook runs. */
    HashMap (HashMap const& other)
        : entryCount (other.entryCount), threshold (other.threshold), loadFactor (other.loadFactor)
    {
        buckets.resize (other.buckets.size());
        try
        {
            for (int i = 0; i < other.buckets.size(); ++i)
            {
                Entry* last = nullptr;
                for (Entry* e = other.buckets[i]; e != nullptr; e = e->next)
                {
                    Entry* copy = new Entry (e->key, e->value, nullptr);
                    if (last != nullptr)
                        last->next = copy;
                    else
                        buckets[i] = copy;
                    last = copy;
                }
            }
        }
        catch (...)
        {
            deleteAllEntries();
            throw;
        }
    }

    /** Clears this map, takes the source's load factor and threshold and puts the source's entries in its
        iteration order. The bucket array stays, so the iteration order may differ from the source's. */
    HashMap& operator= (HashMap const& other)
    {
        if (&other != this)
        {
            clear();
            loadFactor = other.loadFactor;
            threshold = other.threshold;
            putAll (other);
        }
        return *this;
    }

    /** Frees every entry without calling any hook. */
    virtual ~HashMap() { deleteAllEntries(); }

    //==============================================================================
    /** Stores value under key, replacing the value of an existing equal key (the stored key stays). */
    void put (KeyType const& key, ValueType const& value)
    {
        const int index = indexFor (key, buckets.size());
        for (Entry* e = buckets[index]; e != nullptr; e = e->next)
        {
            if (HashGenerator::equal (e->key, key))
            {
                e->value = value;
                onEntrySet (e);
                return;
            }
        }
        addEntry (key, value, index);
    }

    /** Links a new entry for a key known to be absent at the head of bucket index, then grows when the
        count before the insertion had reached the threshold. */
    void addEntry (KeyType const& key, ValueType const& value, int index)
    {
        Entry* e = new Entry (key, value, buckets[index]);
        buckets[index] = e;
        onEntryAdd (e);
        const int old = entryCount;
        entryCount = old + 1;
        if (old >= threshold)
            resize (2 * buckets.size());
    }

    /** The value stored under key, which must be present. */
    ValueType& get (KeyType const& key) const
    {
        Entry* e = findEntry (key);
        onEntryGet (e);
        return e->value;
    }

    bool containsKey (KeyType const& key) const { return findEntry (key) != nullptr; }

    /** The entry of key, or null; calls no hook. */
    Entry* findEntry (KeyType const& key) const
    {
        for (Entry* e = buckets[indexFor (key, buckets.size())]; e != nullptr; e = e->next)
            if (HashGenerator::equal (e->key, key))
                return e;
        return nullptr;
    }

    int size() const noexcept { return entryCount; }
    bool isEmpty() const noexcept { return entryCount == 0; }

    /** Removes the entry of key; false when the key is absent (then no hook runs). */
    bool removeEntry (KeyType const& key)
    {
        const int index = indexFor (key, buckets.size());
        Entry* previous = nullptr;
        for (Entry* e = buckets[index]; e != nullptr; previous = e, e = e->next)
        {
            if (HashGenerator::equal (e->key, key))
            {
                if (previous != nullptr)
                    previous->next = e->next;
                else
                    buckets[index] = e->next;
                --entryCount;
                ScopedPointer<Entry> unlinked (e);
                onEntryRemove (e);
                return true;
            }
        }
        return false;
    }

    /** Removes every entry, bucket by bucket; the bucket count and threshold stay. */
    void clear()
    {
        for (int i = 0; i < buckets.size(); ++i)
        {
            Entry* e = buckets[i];
            while (e != nullptr)
            {
                Entry* next = e->next;
                onEntryRemove (e);
                --entryCount;
                delete e;
                e = next;
            }
            buckets[i] = nullptr;
        }
    }

    /** Puts every entry of other, in its iteration order, with the hooks and growth of put. */
    void putAll (HashMap const& other)
    {
        for (int i = 0; i < other.buckets.size(); ++i)
            for (Entry* e = other.buckets[i]; e != nullptr; e = e->next)
                put (e->key, e->value);
    }

    /** The growth step: re-puts every entry, in iteration order, into a fresh table of the requested
        capacity, then takes that table over. Entries are new objects afterwards. The keys are distinct, so
        each is linked at the head of its chain without searching it (what put would do after searching in
        vain): keys that share one hash cost no more than others. */
    virtual void resize (int requestedCapacity)
    {
        HashMap fresh (requestedCapacity, loadFactor);
        for (int i = 0; i < buckets.size(); ++i)
            for (Entry* e = buckets[i]; e != nullptr; e = e->next)
                fresh.addEntry (e->key, e->value, indexFor (e->key, fresh.buckets.size()));
        swapTables (fresh);
    }

    //==============================================================================
    int getBucketCount() const noexcept { return buckets.size(); }
    int getThreshold() const noexcept { return threshold; }
    float getLoadFactor() const noexcept { return loadFactor; }

    /** The first entry of bucket i, or null. */
    Entry* getBucketHead (int i) const noexcept { return buckets[i]; }

    /** The bucket of key in a table of bucketCount buckets (a power of two): the signed remainder of the
        hash, then the bit mix, masked. */
    static int indexFor (KeyType const& key, int bucketCount)
    {
        const std::int64_t h = HashGenerator::hash (key);
        std::int32_t r = static_cast<std::int32_t> (h % bucketCount);
        r = r ^ (r >> 20) ^ (r >> 12);
        r = r ^ (r >> 7) ^ (r >> 4);
        return r & (bucketCount - 1);
    }

    /** Walks the entries in iteration order: buckets from 0 upward, each chain from its first entry. */
    class Iterator
    {
    public:
        Iterator (HashMap const* m, int b, Entry* e) : map (m), bucket (b), entry (e) {}
        Entry& operator*() const noexcept { return *entry; }
        Entry* operator->() const noexcept { return entry; }
        bool operator== (Iterator const& o) const noexcept { return entry == o.entry; }
        bool operator!= (Iterator const& o) const noexcept { return entry != o.entry; }

        Iterator& operator++()
        {
            entry = entry->next;
            while (entry == nullptr && ++bucket < map->buckets.size())
                entry = map->buckets[bucket];
            return *this;
        }

    private:
        HashMap const* map;
        int bucket;
        Entry* entry;
    };

    Iterator begin() const
    {
        for (int i = 0; i < buckets.size(); ++i)
            if (buckets[i] != nullptr)
                return Iterator (this, i, buckets[i]);
        return end();
    }

    Iterator end() const { return Iterator (this, buckets.size(), nullptr); }

protected:
    virtual void onEntryGet (Entry*) const {}
    virtual void onEntryAdd (Entry*) const {}
    virtual void onEntrySet (Entry*) const {}
    virtual void onEntryRemove (Entry*) const {}

    /** Exchanges the bucket arrays, entry counts, thresholds and load factors of two maps. */
    void swapTables (HashMap& other) noexcept
    {
        buckets.swapWith (other.buckets);
        std::swap (entryCount, other.entryCount);
        std::swap (threshold, other.threshold);
        std::swap (loadFactor, other.loadFactor);
    }

private:
    void deleteAllEntries()
    {
        for (int i = 0; i < buckets.size(); ++i)
        {
            Entry* e = buckets[i];
            while (e != nullptr)
            {
                Entry* next = e->next;
                delete e;
                e = next;
            }
            buckets[i] = nullptr;
        }
    }

    PointersArray<Entry> buckets;
    int entryCount = 0;
    int threshold = 0;
    float loadFactor = 0.75f;
};

} // namespace Corvane
