#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

/** Threads one piece of picture work (decoding a page's pictures, drawing a copy) spreads over: the
    machine's cores, at most four. */
inline int pictureThreads()
{
    return static_cast<int> (std::clamp (std::thread::hardware_concurrency(), 1u, 4u));
}

/** Runs job (i) for every i in [0, count): job (0) on the calling thread, the others on threads of their
    own (on the calling thread when no thread can be had). Returns when all have finished. */
template <typename Job>
void runOnThreads (int count, const Job& job)
{
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i)
    {
        try
        {
            helpers.emplace_back (job, i);
        }
        catch (const std::system_error&)
        {
            job (i);
        }
    }
    job (0);
    for (auto& helper : helpers)
        helper.join();
}
