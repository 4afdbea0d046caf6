/*
 * Checks the allocation counter against work whose heap traffic is known: plain allocations
 * through new, malloc, realloc, calloc and a vector, arithmetic on a buffer that already exists,
 * and an allocation made by a second thread. Results pass through the volatile sink so that the
 * allocations really take place. The threaded test steps through an atomic phase, so the foreign
 * allocation falls inside the open counter.
 */
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using Corvane::Testing::AllocationCounter;

namespace
{
// Keeps the optimiser from removing an allocation whose result is unused.
void* volatile sink = nullptr;
} // namespace

TEST (AllocationCounter, SeesEveryAllocationRoad)
{
    AllocationCounter counter;

    auto* viaNew = new int (3);
    sink = viaNew;
    delete viaNew;

    void* viaMalloc = std::malloc (64);
    sink = viaMalloc;
    viaMalloc = std::realloc (viaMalloc, 4096);
    sink = viaMalloc;
    std::free (viaMalloc);

    void* viaCalloc = std::calloc (4, 16);
    sink = viaCalloc;
    std::free (viaCalloc);

    std::vector<double> grown;
    grown.reserve (1000);
    sink = grown.data();

    // The five are new, malloc, realloc, calloc and the vector's reserve. The vector is still
    // alive here, so only the delete and two frees must have been seen.
    EXPECT_EQ (counter.allocations(), 5u);
    // Sanitizer allocators report a moving realloc as a release as well.
    EXPECT_GE (counter.deallocations(), 3u);
    EXPECT_LE (counter.deallocations(), 4u);
}

TEST (AllocationCounter, ReadsZeroForAllocationFreeWork)
{
    std::vector<float> buffer (512, 0.5f);
    AllocationCounter counter;
    for (auto& x : buffer)
        x *= 2.0f;
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (AllocationCounter, CountsOnlyItsOwnThreadAndRestartsOnReset)
{
    // The other thread exists before the scope opens: starting and joining a thread allocate.
    std::atomic<int> phase { 0 };
    std::thread other ([&phase] {
        while (phase.load() != 1)
            std::this_thread::yield();
        sink = new int[100];
        phase.store (2);
    });

    {
        AllocationCounter counter;
        phase.store (1);
        while (phase.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ (counter.allocations(), 0u) << "another thread's allocation was counted";
        delete[] static_cast<int*> (sink);
        EXPECT_EQ (counter.deallocations(), 1u);

        counter.reset();
        EXPECT_EQ (counter.heapOperations(), 0u);
        {
            AllocationCounter inner;
            sink = new char[8];
            delete[] static_cast<char*> (sink);
            EXPECT_EQ (inner.heapOperations(), 2u);
        }
        // The nested counter does not hide its pair from the outer one: one allocation and one
        // release since the reset make 2.
        EXPECT_EQ (counter.heapOperations(), 2u);
    }
    other.join();
}
