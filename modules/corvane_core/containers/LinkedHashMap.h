#pragma once

#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/LinkedList.h>

namespace Corvane
{

/** A hash map that also keeps every entry in an order list, so that its entries can be walked by position.
    In insertion order (the default) new entries go to the end and nothing ever moves; in access order new
    and accessed entries go to position 0. Growth keeps the order. A linked map is not copied. */
template <typename KeyType, typename ValueType, typename HashGenerator = DefaultHashGenerator>
class LinkedHashMap : public HashMap<KeyType, ValueType, HashGenerator>
{
public:
    using Base = HashMap<KeyType, ValueType, HashGenerator>;
    using Entry = typename Base::Entry;

    LinkedHashMap() = default;
    explicit LinkedHashMap (bool useAccessOrder) : accessOrder (useAccessOrder) {}
    LinkedHashMap (int requestedCapacity, float loadFactor, bool useAccessOrder = false)
        : Base (requestedCapacity, loadFactor), accessOrder (useAccessOrder)
    {
    }

    LinkedHashMap (LinkedHashMap const&) = delete;
    LinkedHashMap& operator= (LinkedHashMap const&) = delete;

    /** Grows into a fresh linked table filled in the order of the order list, so the order is kept. */
    void resize (int requestedCapacity) override
    {
        LinkedHashMap fresh (requestedCapacity, this->getLoadFactor());
        orderList.forEach ([&fresh] (Entry* e) { fresh.put (e->key, e->value); });
        this->swapTables (fresh);
        orderList.swapWith (fresh.orderList);
    }

    /** The entry at a position of the map's order, 0 to size - 1. */
    Entry* getEntryAt (int position) const { return orderList.get (position); }
    KeyType const& getKeyAt (int position) const { return orderList.get (position)->key; }
    ValueType& getValueAt (int position) const { return orderList.get (position)->value; }

    /** Calls f with every entry, from position 0 to the last, in one pass (no hook runs). */
    template <typename Function>
    void forEachInOrder (Function&& f) const
    {
        orderList.forEach ([&f] (Entry* e) { f (*e); });
    }

    bool isAccessOrder() const noexcept { return accessOrder; }

protected:
    void onEntryGet (Entry* e) const override
    {
        if (accessOrder)
        {
            const int position = orderList.indexOf (e);
            if (position > 0)
                orderList.move (position, 0);
        }
    }

    void onEntryAdd (Entry* e) const override
    {
        if (accessOrder && orderList.size() > 0)
            orderList.insertFirst (e);
        else
            orderList.add (e);
    }

    void onEntrySet (Entry* e) const override { this->onEntryGet (e); }

    void onEntryRemove (Entry* e) const override
    {
        const int position = orderList.indexOf (e);
        if (position >= 0)
            orderList.remove (position);
    }

private:
    mutable LinkedList<Entry*> orderList;
    bool accessOrder = false;
};

} // namespace Corvane
