#pragma once

#include <array>
#include <atomic>
#include <cassert>

/**
    The stop flags a blocking service request watches: it is abandoned as soon as any of them is set. A request
    made on behalf of a worker thread watches that worker's own stop flag and the flag of whoever waits on the
    result (the application quitting), so either ends it at once. Holds pointers only: the flags must outlive
    every request that watches them.
*/
class CancelFlags
{
public:
    CancelFlags() = default;
    CancelFlags (const std::atomic<bool>* flag) noexcept { add (flag); } // implicit: a single flag, or none

    /** These flags and one more (a null flag adds nothing). */
    CancelFlags with (const std::atomic<bool>* flag) const noexcept
    {
        auto result = *this;
        result.add (flag);
        return result;
    }
    /** These flags and all of another set. */
    CancelFlags with (const CancelFlags& other) const noexcept
    {
        auto result = *this;
        for (const auto* flag : other.flags)
            result.add (flag);
        return result;
    }

    bool isRaised() const noexcept
    {
        for (const auto* flag : flags)
            if (flag != nullptr && flag->load (std::memory_order_relaxed))
                return true;
        return false;
    }

private:
    void add (const std::atomic<bool>* flag) noexcept
    {
        if (flag == nullptr)
            return;
        for (auto& slot : flags)
            if (slot == nullptr || slot == flag)
            {
                slot = flag;
                return;
            }
        assert (false && "more stop flags than a request watches");
    }

    std::array<const std::atomic<bool>*, 4> flags {};
};
