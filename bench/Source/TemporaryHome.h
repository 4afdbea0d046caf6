#pragma once

#include <cstdlib>
#include <stdexcept>

/** The product writes its folders under HOME: a benchmark runs in a temporary one, made once per process. */
inline void useTemporaryHome()
{
    static const bool done = [] {
        char pattern[] = "/tmp/ardmoor-bench-XXXXXX";
        const char* made = mkdtemp (pattern);
        if (made == nullptr)
            throw std::runtime_error ("cannot make a temporary HOME");
        setenv ("HOME", made, 1);
        return true;
    }();
    (void) done;
}
