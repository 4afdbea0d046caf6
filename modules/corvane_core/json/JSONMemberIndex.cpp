/*
 * Stores an object's members in one of three ways that follow one another as the object grows: a
 * search in the set itself, a hash table of positions, then an ordered set of positions. set()
 * picks the way, and once the ordered set exists it stays in use. Table and ordered set hold
 * positions, not names, so members must keep the positions they were entered with.
 */
#include <corvane_core/json/JSONMemberIndex.h>

namespace Corvane
{

std::string_view JSONMemberIndex::view (String const& name) noexcept
{
    return { name.getCharPointer(), static_cast<std::size_t> (name.getSizeInBytes (false)) };
}

std::string_view JSONMemberIndex::ByName::nameAt (int position) const noexcept
{
    return view (index->members->getNameAt (position));
}

// The value goes through a null Variant so that the caller's one ends up null; a direct swap would
// hand the replaced member value back. That old value dies with taken.
void JSONMemberIndex::replaceValue (NamedVariantSet& target, int position, Variant& value)
{
    Variant taken;
    taken.swapWith (value);
    target.getProperties()[position].getVariant().swapWith (taken);
}

void JSONMemberIndex::set (NamedVariantSet& target, String const& name, Variant& value)
{
    members = &target;
    if (ordered != nullptr)
        return setOrdered (target, name, value);
    if (slots.empty() && target.size() < linearLimit)
        return target.setMoving (name, value);
    if (setHashed (target, name, value))
        return;
    moveToOrdered();
    setOrdered (target, name, value);
}

bool JSONMemberIndex::setHashed (NamedVariantSet& target, String const& name, Variant& value)
{
    allowance += probesPerName;
    const int size = target.size();
    // Keeps at least half the slots free, so probing can meet a free one. With 32 members and no
    // table yet, 2 * 33 > 0 asks for the first table, whose capacity doubles from 64 to 256 to
    // reach 4 * 33 = 132. The next rebuild comes at 128 members, as 2 * 129 > 256.
    if (2 * (static_cast<std::size_t> (size) + 1) > slots.size() && !rebuild())
        return false;

    const std::string_view key = view (name);
    const std::uint64_t h = hash (key);
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask)
    {
        if (++work > allowance)
            return false;
        const int position = slots[slot].position;
        if (position < 0)
        {
            slots[slot] = { size, h };
            target.appendMoving (name, value);
            return true;
        }
        // Equal hashes only preselect; different names can share one, so the bytes decide.
        if (slots[slot].hash == h && view (target.getNameAt (position)) == key)
        {
            replaceValue (target, position, value);
            return true;
        }
    }
}

bool JSONMemberIndex::rebuild()
{
    std::size_t capacity = 64;
    while (capacity < 4 * (static_cast<std::size_t> (members->size()) + 1))
        capacity *= 2;
    std::vector<Slot> fresh (capacity);
    const std::size_t freshMask = capacity - 1;
    // The names are distinct: a free slot is all a name needs.
    const auto place = [&] (int position, std::uint64_t h) {
        allowance += probesPerName;
        for (std::size_t slot = h & freshMask;; slot = (slot + 1) & freshMask)
        {
            if (++work > allowance)
                return false;
            if (fresh[slot].position < 0)
            {
                fresh[slot] = { position, h };
                return true;
            }
        }
    };
    if (slots.empty())
    {
        for (int i = 0; i < members->size(); ++i)
            if (!place (i, hash (view (members->getNameAt (i)))))
                return false;
    }
    else
    {
        for (const auto& slot : slots)
            if (slot.position >= 0 && !place (slot.position, slot.hash))
                return false;
    }
    slots.swap (fresh);
    mask = freshMask;
    return true;
}

void JSONMemberIndex::moveToOrdered()
{
    // Swapping with an empty vector gives the table's memory back, which clear() need not do.
    std::vector<Slot>().swap (slots);
    ordered = std::make_unique<std::set<int, ByName>> (ByName { this });
    for (int i = 0; i < members->size(); ++i)
        ordered->insert (i);
}

void JSONMemberIndex::setOrdered (NamedVariantSet& target, String const& name, Variant& value)
{
    const std::string_view key = view (name);
    const auto found = ordered->lower_bound (key);
    if (found != ordered->end() && !ordered->key_comp() (key, *found))
        return replaceValue (target, *found, value);
    // The append must come first: to insert the new position, the set's comparator looks up its
    // name in target.
    target.appendMoving (name, value);
    ordered->emplace_hint (found, target.size() - 1);
}

} // namespace Corvane
