#include <corvane_dsp/DelayLine.h>
#include <corvane_dsp/ZeroedBuffer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>
#include <sys/mman.h>
#include <utility>
#include <vector>

using Corvane::DelayLine;
using Corvane::ZeroedBuffer;

namespace
{
/** Bytes of the pages spanning [p, p + bytes) that are resident (the kernel's own page accounting). */
size_t residentBytes (const void* p, size_t bytes)
{
    const auto page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t> (p) & ~(std::uintptr_t (page) - 1);
    const size_t length = reinterpret_cast<std::uintptr_t> (p) + bytes - start;
    std::vector<unsigned char> flags ((length + page - 1) / page);
    if (mincore (reinterpret_cast<void*> (start), length, flags.data()) != 0)
        return SIZE_MAX;
    size_t resident = 0;
    for (const unsigned char f : flags)
        resident += (f & 1u) != 0 ? page : 0;
    return resident;
}
} // namespace

TEST (ZeroedBuffer, LongArraysTakeMemoryOnlyWhereWritten)
{
    const size_t page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    const size_t n = 576000; // twelve seconds at 48 kHz, 4.6 MB of doubles
    ZeroedBuffer<double> b (n);
    ASSERT_TRUE (b.isPaged());
    EXPECT_EQ (b.size(), n);
    EXPECT_EQ (residentBytes (b.get(), n * sizeof (double)), 0u);

    for (size_t i = 0; i < 48000; ++i) // one second written
        b[i] = 1.0 + static_cast<double> (i);
    const size_t resident = residentBytes (b.get(), n * sizeof (double));
    EXPECT_GE (resident, 48000 * sizeof (double));
    EXPECT_LE (resident, 48000 * sizeof (double) + page);

    // Unwritten values read as zero, written ones as written; a move hands the same memory over.
    EXPECT_EQ (b[48000], 0.0);
    EXPECT_EQ (b[n - 1], 0.0);
    const double* memory = b.get();
    ZeroedBuffer<double> moved (std::move (b));
    EXPECT_EQ (moved.get(), memory);
    EXPECT_EQ (moved[47999], 48000.0);
    EXPECT_EQ (b.get(), nullptr);
    EXPECT_EQ (b.size(), 0u);
}

TEST (ZeroedBuffer, ShortAndEmptyArrays)
{
    ZeroedBuffer<float> small (100);
    EXPECT_FALSE (small.isPaged());
    for (size_t i = 0; i < small.size(); ++i)
        EXPECT_EQ (small[i], 0.0f);
    ZeroedBuffer<float> none (0);
    EXPECT_EQ (none.get(), nullptr);
    none = std::move (small);
    EXPECT_EQ (none.size(), 100u);
    EXPECT_EQ (small.get(), nullptr);
}

TEST (DelayLine, ALongLineIsResidentOnlyAsFarAsItHasBeenWritten)
{
    // A 12 s room at 48 kHz run for half a second with a 250 ms delay: the echo comes on time, and the
    // line holds memory for what was written, not for its whole room.
    const size_t page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
    DelayLine<double> line (12000, 48000.0f);
    line.takePagesOnFirstWrite();
    line.reserve (576000);
    line.resize (12000);
    const size_t room = static_cast<size_t> (line.getCapacity()) * sizeof (double);
    EXPECT_LE (residentBytes (line.getBuffer(), room), page);
    std::vector<double> out;
    for (int i = 0; i < 24000; ++i)
        out.push_back (line.tick (i == 0 ? 1.0 : 0.0));
    EXPECT_EQ (out[12000], 1.0);
    EXPECT_EQ (out[11999], 0.0);
    // Writing starts a delay into the room: 12000 + 24000 positions reached of 576001.
    EXPECT_LE (residentBytes (line.getBuffer(), room), 36000 * sizeof (double) + 2 * page);
}

TEST (DelayLine, LinesAreResidentAtOnceUnlessAskedOtherwise)
{
    // Lines written from the audio thread at unforeseeable places (a reverb's taps) must not fault there.
    DelayLine<double> line (100, 48000.0f);
    line.reserve (96000);
    const size_t room = static_cast<size_t> (line.getCapacity()) * sizeof (double);
    EXPECT_GE (residentBytes (line.getBuffer(), room), room);
    ZeroedBuffer<double> now (96000, ZeroedBuffer<double>::Pages::now);
    EXPECT_GE (residentBytes (now.get(), 96000 * sizeof (double)), 96000 * sizeof (double));
    EXPECT_EQ (now[95999], 0.0);
}

TEST (DelayLine, ShortLinesFromTheHeapAreResidentAtOnceToo)
{
    // A reverb's short lines come from the heap, whose fresh memory reads as zero without being resident:
    // each line must be resident as soon as it is built, not where the audio thread first writes it.
    std::vector<DelayLine<double>> lines;
    lines.reserve (64);
    for (int i = 0; i < 64; ++i)
        lines.emplace_back (3000, 48000.0f); // 6000 doubles: below the size taken as fresh pages
    for (const auto& line : lines)
    {
        const size_t room = static_cast<size_t> (line.getCapacity()) * sizeof (double);
        ASSERT_LT (room, ZeroedBuffer<double>::largeBytes);
        EXPECT_GE (residentBytes (line.getBuffer(), room), room);
    }
}
