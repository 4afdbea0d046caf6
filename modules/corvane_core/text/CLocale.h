#pragma once

#include <locale.h>

namespace Corvane
{

/**
    The "C" locale of the C library, made once. Number texts are printed with it in force on the calling thread,
    because the GUI toolkit may set the process locale from the environment and stored documents must not change
    their decimal separator with it.
*/
class CLocale
{
public:
    static locale_t get() noexcept;

    /** Puts the "C" locale in force on this thread for the lifetime of the scope. */
    class Scope
    {
    public:
        Scope() noexcept
            : previous (uselocale (get()))
        {
        }
        ~Scope() { uselocale (previous); }
        Scope (Scope const&) = delete;
        Scope& operator= (Scope const&) = delete;

    private:
        locale_t previous;
    };
};

} // namespace Corvane
