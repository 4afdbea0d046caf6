#pragma once

#include <cstdint>

namespace Corvane
{

/**
    Turns a series of taps into a tempo.

    The calculator keeps the time stamps of the last few taps (newest first) and, when every interval between
    them is at most the timeout, takes their mean interval. There is no explicit reset: after a pause longer
    than the timeout the old stamps keep failing the timeout until they have been shifted out, so a new series
    gives its first tempo once the history is full of it again.

    Time stamps are milliseconds on one clock; tap() uses the wall clock. Used from one thread at a time.
*/
class TapTempoCalculator
{
public:
    /** A history below 2 taps cannot give an interval, so it is raised to 2. */
    TapTempoCalculator (int historySize, long long timeoutMillis, double minBpm, double maxBpm);
    ~TapTempoCalculator();

    TapTempoCalculator (const TapTempoCalculator&) = delete;
    TapTempoCalculator& operator= (const TapTempoCalculator&) = delete;

    /** Records a tap at the current wall-clock time; true when a new interval was computed. */
    bool tap();

    /** Records a tap at the given time in milliseconds; true when a new interval was computed. */
    bool tapAsync (long long timeMillis);

    /** The last mean interval in milliseconds, or -1 before the first complete series. */
    double getTapRateMillis() const { return tapInterval; }

    /** The tempo of the current interval, bounded to the minimum and maximum BPM. */
    double getBpm() const;

    /** Milliseconds of the wall clock, as tap() stamps them. */
    static long long currentTimeMillis();

private:
    std::int32_t historySize;
    long long timeout;
    double minBpm;
    double maxBpm;
    long long* history = nullptr;
    std::int32_t historyCount = 0;
    double tapInterval = -1.0;
};

} // namespace Corvane
