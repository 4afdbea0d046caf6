#pragma once

#include <corvane_core/crypto/KeyedHash.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace Corvane
{

/**
    Stores the members of one object as the JSON reader reads it: a name already present takes the new value
    where it stands, a new name is appended.

    A small object is searched member by member. Once it has grown past linearLimit members its names are indexed
    in an open-addressing table of member positions under a keyed hash (the process's random key), so reading
    takes time in proportion to the object's size. The table keeps an account of its work: every probe costs one,
    and every name it is given, or places again when it grows, adds probesPerName to what it may spend. Names that
    pile up in the table all the same (the key guessed or leaked) overdraw that account, and the index moves the
    object's names into an ordered set for the rest of the object: the worst case is a logarithmic number of name
    comparisons a member, whatever names a document holds. Either way the members, their order and their values
    come out the same.
*/
class JSONMemberIndex
{
public:
    /** Indexes under the process's key. */
    JSONMemberIndex() = default;

    /** Indexes under a given hash (tests choose the key so as to make names meet). */
    explicit JSONMemberIndex (KeyedHash hashToUse) : hash (hashToUse) {}

    JSONMemberIndex (JSONMemberIndex const&) = delete;
    JSONMemberIndex& operator= (JSONMemberIndex const&) = delete;

    /** Gives the member called name the value (taken over, leaving value null), or appends a new member. The
        members must all have been set through this index. */
    void set (NamedVariantSet& members, String const& name, Variant& value);

    /** Table probes and ordered-set comparisons spent so far: the indexing work, which stays within a small
        multiple of the members set (times their logarithm once ordered). */
    std::size_t getWork() const noexcept { return work; }

    /** Whether the names have moved into the ordered set. */
    bool isOrdered() const noexcept { return ordered != nullptr; }

    static constexpr int linearLimit = 32;
    static constexpr std::size_t probesPerName = 8;

private:
    struct Slot
    {
        int position = -1;      ///< of a member, or -1 for a free slot
        std::uint64_t hash = 0; ///< of that member's name
    };

    /** Orders member positions by their names (those of the members being set), counting the comparisons. */
    struct ByName
    {
        using is_transparent = void;
        JSONMemberIndex* index;

        std::string_view nameAt (int position) const noexcept;
        bool operator() (int a, int b) const noexcept { return less (nameAt (a), nameAt (b)); }
        bool operator() (int a, std::string_view b) const noexcept { return less (nameAt (a), b); }
        bool operator() (std::string_view a, int b) const noexcept { return less (a, nameAt (b)); }
        bool less (std::string_view a, std::string_view b) const noexcept
        {
            ++index->work;
            return a < b;
        }
    };

    KeyedHash hash;
    NamedVariantSet const* members = nullptr; ///< those of the current call to set()
    std::vector<Slot> slots; ///< at most half of them used
    std::size_t mask = 0;
    std::size_t work = 0;
    std::size_t allowance = 64;
    std::unique_ptr<std::set<int, ByName>> ordered;

    static std::string_view view (String const& name) noexcept;
    static void replaceValue (NamedVariantSet& members, int position, Variant& value);

    /** False, having changed nothing, when the work would overdraw the allowance. */
    bool setHashed (NamedVariantSet& target, String const& name, Variant& value);
    void setOrdered (NamedVariantSet& target, String const& name, Variant& value);
    /** Room for four times the members there are; false, keeping the old table, on overdrawing. */
    bool rebuild();
    void moveToOrdered();
};

} // namespace Corvane
