#pragma once

#include <cstdint>
#include <string>

namespace Corvane::Testing
{

/** A short distinct name for each number, for documents of many members: its digits of base 91 in the printable
    characters from '#' on, the backslash left out, so that no name needs escaping in JSON. */
inline std::string shortName (std::uint64_t number)
{
    std::string name;
    do
    {
        const char c = static_cast<char> ('#' + number % 91);
        name += c >= '\\' ? static_cast<char> (c + 1) : c;
        number /= 91;
    } while (number > 0);
    return name;
}

} // namespace Corvane::Testing
