#pragma once

#include <cstdint>

namespace CorvaneLib
{

/** Power tube types of the output stage. Curves exist for the first three. */
enum PentodeType : std::int32_t
{
    EL34 = 0,
    SixL6GC = 1,
    KT88 = 2,
    PentodeType3 = 3,
    PentodeType4 = 4,
    PentodeType5 = 5,
    PentodeType6 = 6,
    numPentodeTypes = 7
};

} // namespace CorvaneLib
