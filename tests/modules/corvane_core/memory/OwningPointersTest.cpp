/*
 * Checks ownership by its side effects: objects that append a letter to a shared log when
 * destroyed show when a pointer deletes and in what order, while values and addresses show which
 * singleton instance is in use. The buffer tests then check what survives a change of block size,
 * and count heap operations over a loop of typical per-block work. The inner scopes matter, since
 * the last log checks must run after the pointers have gone.
 */
#include <corvane_core/memory/AutoPointer.h>
#include <corvane_core/memory/ScopedPointer.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>

#include <corvane_core/containers/Array.h>

#include <gtest/gtest.h>
#include <support/AllocationCounter.h>

#include <string>

namespace
{

struct Named
{
    // The log is held by reference and written by the destructor, so the string must outlive every
    // pointer that owns a Named; the tests declare it outside the inner scope.
    Named (char n, std::string& log) : name (n), deletions (log) {}
    ~Named() { deletions += name; }
    char name;
    std::string& deletions;
};

TEST (ScopedPointer, DeletesOnReplacementAndDestruction)
{
    std::string deleted;
    {
        Corvane::ScopedPointer<Named> p (new Named ('A', deleted));
        Named* same = p.get();
        // Assigning the pointer already held must not delete it, or the log would read "A" here
        // and p would dangle.
        p = same;
        EXPECT_EQ (deleted, "");
        p = new Named ('B', deleted);
        EXPECT_EQ (deleted, "A");
        EXPECT_EQ (p->name, 'B');
        Corvane::ScopedPointer<Named> empty;
        EXPECT_TRUE (empty.isNull());
    }
    EXPECT_EQ (deleted, "AB");
}

void takeOver (Corvane::AutoPointer<Named> p, char& seen)
{
    seen = p->name;
}

TEST (AutoPointer, CopyingHandsTheObjectOver)
{
    std::string deleted;
    {
        Corvane::AutoPointer<Named> source (new Named ('A', deleted));
        Corvane::AutoPointer<Named> target (source);
        EXPECT_TRUE (source.isNull());
        EXPECT_EQ (target->name, 'A');

        Corvane::AutoPointer<Named> other (new Named ('B', deleted));
        // The assignment deletes the B that other held and takes A from target, which ends up
        // empty.
        other = target;
        EXPECT_EQ (deleted, "B");
        EXPECT_TRUE (target.isNull());

        char seen = 0;
        // Copying into the by-value parameter empties other, and A dies with the parameter, so the
        // log goes from "B" to "BA".
        takeOver (other, seen);
        EXPECT_EQ (seen, 'A');
        EXPECT_EQ (deleted, "BA") << "the callee took the object over and deleted it";
        EXPECT_TRUE (other.isNull());
    }
    EXPECT_EQ (deleted, "BA") << "empty sources delete nothing";
}

struct Counter : Corvane::Singleton<Counter>
{
    int value = 0;
};

TEST (Singleton, OneInstanceBuiltOnFirstUse)
{
    Counter::getInstance().value = 7;
    EXPECT_EQ (Corvane::Singleton<Counter>::getInstance().value, 7);
    EXPECT_EQ (&Counter::getInstance(), &Corvane::Singleton<Counter>::getInstance());
    Counter const& readOnly = Corvane::Singleton<Counter const>::getInstance();
    EXPECT_EQ (readOnly.value, 0) << "the const form is an instance of its own";
}

TEST (TemporaryBufferHolder, GrowsOnlyBeyondItsCapacity)
{
    Corvane::TemporaryBufferHolder<float, 2> holder;
    EXPECT_EQ (holder.getBlockSize(), 512);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (holder.getBuffer (b)[i], 0.0f);

    // No two samples share a value (buffer 1, index 5 holds 1005), so swapped or shifted contents
    // would show after the growth.
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 512; ++i)
            holder.getBuffer (b)[i] = (float) (b * 1000 + i);

    holder.setBlockSize (256);
    EXPECT_EQ (holder.getBlockSize(), 256);
    EXPECT_EQ (holder.getCapacity(), 512);

    holder.setBlockSize (1024);
    EXPECT_EQ (holder.getCapacity(), 1024);
    for (int b = 0; b < 2; ++b)
    {
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (holder.getBuffer (b)[i], (float) (b * 1000 + i));
        holder.getBuffer (b)[1023] = 1.0f; // the grown room is usable
    }
}

// What processors do per block: shorter or equal block lengths, and arrays refilled within their capacity,
// touch no heap.
TEST (TemporaryBufferHolder, SteadyStateTouchesNoHeap)
{
    Corvane::TemporaryBufferHolder<float, 4> holder;
    holder.setBlockSize (1024);
    Corvane::Array<int> scratch (16);

    // Created once the buffers and the array have their full size, so that set-up allocations are
    // not counted.
    Corvane::Testing::AllocationCounter counter;
    for (int block : { 1024, 512, 64, 1024, 1 })
    {
        holder.setBlockSize (block);
        holder.getBuffer (3)[block - 1] = 1.0f;
        scratch.clearAndEnsureCapacity (16);
        for (int i = 0; i < 16; ++i)
            scratch.add (i);
        // Sixteen items less eight plus one inserted makes nine, well within the capacity of 16.
        scratch.removeRange (0, 8, true);
        scratch.insert (0, 5);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
}

} // namespace
