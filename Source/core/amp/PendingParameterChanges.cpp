/*
 * Writes each value to its slot, then flags it in a mask that drain takes whole.
 */
#include <core/amp/PendingParameterChanges.h>

static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the pending mask must be lock-free");
static_assert (std::atomic<float>::is_always_lock_free, "the value slots must be lock-free");

PendingParameterChanges::PendingParameterChanges()
{
    for (auto& v : values)
        v.store (0.0f, std::memory_order_relaxed);
}

bool PendingParameterChanges::post (int index, float value) noexcept
{
    // Also keeps the shift below within the mask's 64 bits.
    if (index < 0 || index >= capacity)
        return false;
    values[index].store (value, std::memory_order_relaxed);
    // release: the value above is visible to the consumer that sees this bit
    pending.fetch_or (std::uint64_t{1} << index, std::memory_order_release);
    return true;
}

int PendingParameterChanges::lowestBit (std::uint64_t bits) noexcept
{
    // The builtin is undefined for zero, so drain calls this only while bits remain; 0b101000
    // gives 3.
    return __builtin_ctzll (bits);
}
