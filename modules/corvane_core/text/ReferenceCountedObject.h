#pragma once

#include <corvane_core/memory/Uncopyable.h>

#include <atomic>

namespace Corvane
{

/**
    Base of objects shared through an atomic reference count. The count starts at 0; whoever takes a reference
    increments it, and whoever drops the last one calls onReferenceCountSetToZero() and deletes the object.
*/
template <class ObjectClass>
class ReferenceCountedObject : private Uncopyable
{
public:
    ReferenceCountedObject() = default;
    virtual ~ReferenceCountedObject() = default;

    /** Called by the releaser of the last reference, just before the object is deleted. */
    virtual void onReferenceCountSetToZero() {}

    void incReferenceCount() noexcept { referenceCount.fetch_add (1, std::memory_order_relaxed); }

    /** Drops one reference; the last one deletes the object. */
    void decReferenceCount() noexcept
    {
        if (referenceCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        {
            onReferenceCountSetToZero();
            delete this;
        }
    }

    int getReferenceCount() const noexcept { return referenceCount.load (std::memory_order_relaxed); }

private:
    std::atomic<int> referenceCount{0};
};

} // namespace Corvane
