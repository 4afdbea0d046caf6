/*
 * Lower-cases ASCII by arithmetic and other code points by binary search in a generated table.
 */
#include <corvane_core/text/CharCaseMapper.h>

#include <algorithm>

namespace Corvane
{

namespace
{
// Built from the Unicode character database by tools/case_table.
#include <corvane_core/CharCaseTable.inc>
} // namespace

wchar_t CharCaseMapper::toLowerCase (wchar_t c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? static_cast<wchar_t> (c + 32) : c;
    if (c < caseTable[0][0] || c > caseTable[caseTableSize - 1][0])
        return c;
    auto const* end = caseTable + caseTableSize;
    // The search needs rows sorted ascending by their first column. It can stop at a larger code
    // point, hence the equality test after it.
    auto const* it =
        std::lower_bound (caseTable, end, c, [] (wchar_t const* entry, wchar_t v) { return entry[0] < v; });
    if (it != end && (*it)[0] == c)
        return (*it)[1];
    return c;
}

int CharCaseMapper::getNumMappedCodePoints() noexcept
{
    return caseTableSize;
}

} // namespace Corvane
