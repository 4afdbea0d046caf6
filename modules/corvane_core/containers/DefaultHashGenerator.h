#pragma once

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Corvane
{

/** The hashing policy of every hash map: a key's hash, and whether two keys are the same key.

    Strings (any key with a hashCode()) hash to their hashCode, a signed 32-bit value; int keys to their
    absolute value (-2147483648 stays as it is); unsigned char keys to their value; pointer keys to their
    address taken as a signed 64-bit integer. Keys with an equals() member compare with it, others with ==. */
class DefaultHashGenerator
{
public:
    template <typename KeyType>
    static std::int64_t hash (KeyType const& key)
    {
        if constexpr (HasHashCode<KeyType>::value)
        {
            return static_cast<std::int64_t> (static_cast<std::int32_t> (key.hashCode()));
        }
        else if constexpr (std::is_pointer_v<KeyType>)
        {
            return static_cast<std::int64_t> (reinterpret_cast<std::intptr_t> (key));
        }
        else if constexpr (std::is_integral_v<KeyType> && std::is_signed_v<KeyType>)
        {
            const std::int64_t k = key;
            return k == INT_MIN ? k : (k < 0 ? -k : k);
        }
        else
        {
            static_assert (std::is_integral_v<KeyType>, "no hash for this key type");
            return static_cast<std::int64_t> (key);
        }
    }

    template <typename KeyType>
    static bool equal (KeyType const& a, KeyType const& b)
    {
        if constexpr (HasEquals<KeyType>::value)
            return static_cast<bool> (a.equals (b));
        else
            return a == b;
    }

private:
    template <typename T, typename = void>
    struct HasHashCode : std::false_type
    {
    };
    template <typename T>
    struct HasHashCode<T, std::void_t<decltype (std::declval<T const&>().hashCode())>> : std::true_type
    {
    };

    template <typename T, typename = void>
    struct HasEquals : std::false_type
    {
    };
    template <typename T>
    struct HasEquals<T, std::void_t<decltype (std::declval<T const&>().equals (std::declval<T const&>()))>>
        : std::true_type
    {
    };
};

} // namespace Corvane
