/*
 * Creates one "C" locale object on first call and reuses it.
 */
#include <corvane_core/text/CLocale.h>

namespace Corvane
{

locale_t CLocale::get() noexcept
{
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (0));
    return cLocale;
}

} // namespace Corvane
