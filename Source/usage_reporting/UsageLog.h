#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>

/**
    The usage store's messages, written to standard output with a limit on repeats: a store that fails over
    and over (a full disk fails every write of every report) must not flood the log.

    The same line is written at most `burst` times per `window`; further copies within the window are only
    counted, and the first copy after it is written with " (repeated N more times)" appended. Different
    lines do not limit one another. Counts still pending are written when the log is destroyed.
    Thread-safe. Never used on the audio thread.
*/
class UsageLog
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int defaultBurst = 3;
    static constexpr auto defaultWindow = std::chrono::seconds (30);
    /** Lines tracked at once; beyond that the oldest quiet ones are forgotten. */
    static constexpr size_t maxTrackedLines = 64;

    UsageLog (std::ostream& out, int burst, Clock::duration window);
    ~UsageLog();

    /** The process's log of the usage store (standard output). */
    static UsageLog& shared();
    /** Writes the line to the shared log. */
    static void print (const std::string& line);

    void write (const std::string& line, Clock::time_point now = Clock::now());

private:
    struct Entry
    {
        Clock::time_point windowStart;
        int written = 0;
        std::int64_t suppressed = 0;
    };
    static void writeLine (std::ostream& out, const std::string& line, std::int64_t suppressed);
    void forgetQuietLines (Clock::time_point now);

    std::ostream& out;
    const int burst;
    const Clock::duration window;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> lines;
};
