#include <corvane_core/tempo/TapTempoCalculator.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/time.h>

namespace Corvane
{

TapTempoCalculator::TapTempoCalculator (int size, long long timeoutMillis, double minimumBpm, double maximumBpm)
    : historySize (size < 2 ? 2 : size)
    , timeout (timeoutMillis)
    , minBpm (minimumBpm)
    , maxBpm (maximumBpm)
{
    // 16-byte aligned, its size rounded up to a multiple of 16 bytes, zero-filled: the zeros act as taps at 0.
    const std::size_t bytes = ((static_cast<std::size_t> (historySize) * sizeof (long long) + 15) / 16) * 16;
    history = static_cast<long long*> (std::aligned_alloc (16, bytes));
    if (history == nullptr)
        throw std::bad_alloc();
    std::memset (history, 0, bytes);
    historyCount = historySize;
}

TapTempoCalculator::~TapTempoCalculator()
{
    std::free (history);
}

long long TapTempoCalculator::currentTimeMillis()
{
    timeval tv{};
    gettimeofday (&tv, nullptr);
    return static_cast<long long> (tv.tv_sec) * 1000 + static_cast<long long> (tv.tv_usec) / 1000;
}

bool TapTempoCalculator::tap()
{
    return tapAsync (currentTimeMillis());
}

bool TapTempoCalculator::tapAsync (long long timeMillis)
{
    std::memmove (history + 1, history, static_cast<std::size_t> (historyCount - 1) * sizeof (long long));
    history[0] = timeMillis;

    long long sum = 0;
    for (int i = 1; i < historyCount; ++i)
    {
        long long interval = 0;
        // An interval or a sum that does not fit 64 bits is no part of a series.
        if (__builtin_sub_overflow (history[i - 1], history[i], &interval) || interval > timeout ||
            __builtin_add_overflow (sum, interval, &sum))
            return false;
    }

    tapInterval = static_cast<double> (sum) / static_cast<double> (historyCount - 1);
    return true;
}

double TapTempoCalculator::getBpm() const
{
    const double bpm = 60000.0 / tapInterval;
    if (!(bpm > minBpm)) // also the initial -1 interval and a NaN
        return minBpm;
    return bpm < maxBpm ? bpm : maxBpm;
}

} // namespace Corvane
