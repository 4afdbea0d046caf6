/*
 * Writes message lines to a stream while limiting repeats of the same text. A map entry per line
 * holds its window start and the copies written and held back, all under one mutex. Held-back
 * counts are printed with the next copy after the window, when a quiet entry is dropped, or at
 * destruction.
 */
#include "usage_reporting/UsageLog.h"

#include <iostream>

UsageLog::UsageLog (std::ostream& out_, int burst_, Clock::duration window_)
    : out (out_)
    , burst (burst_)
    , window (window_)
{
}

UsageLog::~UsageLog()
{
    const std::lock_guard<std::mutex> lock (mutex);
    for (const auto& [line, entry] : lines)
        if (entry.suppressed > 0)
            writeLine (out, line, entry.suppressed);
}

UsageLog& UsageLog::shared()
{
    static UsageLog log (std::cout, defaultBurst, defaultWindow);
    return log;
}

void UsageLog::print (const std::string& line)
{
    shared().write (line);
}

void UsageLog::writeLine (std::ostream& out, const std::string& line, std::int64_t suppressed)
{
    if (suppressed > 0)
        out << line << " (repeated " << suppressed << " more times)" << std::endl;
    else
        out << line << std::endl;
}

void UsageLog::forgetQuietLines (Clock::time_point now)
{
    for (auto it = lines.begin(); it != lines.end();)
    {
        if (now - it->second.windowStart >= window)
        {
            if (it->second.suppressed > 0)
                writeLine (out, it->first, it->second.suppressed);
            it = lines.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void UsageLog::write (const std::string& line, Clock::time_point now)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto found = lines.find (line);
    if (found == lines.end())
    {
        if (lines.size() >= maxTrackedLines)
            forgetQuietLines (now);
        // If every tracked line is still inside its window, the new one is printed untracked, so
        // the map stays bounded.
        if (lines.size() < maxTrackedLines)
            lines.emplace (line, Entry { now, 1, 0 });
        writeLine (out, line, 0);
        return;
    }

    auto& entry = found->second;
    // With a burst of 3, ten copies in one window print three and count seven; the first copy
    // after the window reports those seven and starts a new window.
    if (now - entry.windowStart >= window)
    {
        writeLine (out, line, entry.suppressed);
        entry = Entry { now, 1, 0 };
    }
    else if (entry.written < burst)
    {
        ++entry.written;
        writeLine (out, line, 0);
    }
    else
    {
        ++entry.suppressed;
    }
}
