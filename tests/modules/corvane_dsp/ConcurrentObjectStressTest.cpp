// A writer publishing as fast as it can while the reader takes over at every "block": the reader only
// ever sees whole values, in publication order, and the last value published always arrives.
#include <corvane_dsp/ConcurrentObject.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
struct Payload
{
    Payload() { values.fill (0); }
    std::array<long, 64> values;
};
} // namespace

TEST (ConcurrentObjectStressTest, ReaderSeesOnlyWholeValuesInOrder)
{
    Corvane::ConcurrentObject<Payload> holder;
    constexpr long publications = 200000;
    std::atomic<bool> writerDone{false};

    std::thread writer (
        [&]
        {
            for (long n = 1; n <= publications; ++n)
            {
                auto& spare = holder.getSpare();
                for (auto& v : spare.values)
                    v = n;
                holder.publish();
            }
            writerDone.store (true, std::memory_order_release);
        });

    long last = 0, switches = 0;
    bool torn = false, backwards = false;
    auto readBlock = [&]
    {
        if (holder.acquireLatest())
            ++switches;
        const auto& value = holder.getInUse();
        const long first = value.values[0];
        for (long v : value.values)
            torn |= (v != first);
        backwards |= (first < last);
        last = first;
    };
    while (!writerDone.load (std::memory_order_acquire))
        readBlock();
    readBlock(); // the final publication is pending or already taken

    writer.join();
    EXPECT_FALSE (torn);
    EXPECT_FALSE (backwards);
    EXPECT_EQ (last, publications);
    EXPECT_GT (switches, 0);
}
