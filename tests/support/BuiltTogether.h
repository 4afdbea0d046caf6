#pragma once

#include <array>
#include <memory>
#include <thread>

namespace Corvane::Testing
{

/** Two objects of type T made from the same arguments at the same time, on this thread and another:
    for tests of construction that may run on several threads at once. */
template <typename T, typename... Args>
std::array<std::unique_ptr<T>, 2> buildTwoAtOnce (const Args&... args)
{
    std::array<std::unique_ptr<T>, 2> built;
    std::thread other ([&] { built[1] = std::make_unique<T> (args...); });
    built[0] = std::make_unique<T> (args...);
    other.join();
    return built;
}

} // namespace Corvane::Testing
