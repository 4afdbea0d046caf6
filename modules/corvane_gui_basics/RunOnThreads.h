#pragma once

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
    #include <sched.h>
    #include <sys/resource.h>
    #include <unistd.h>
#endif

/** The cores this process may run on (fewer than the machine's when it is bound to some). */
inline int usableCores()
{
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return std::max (1, CPU_COUNT (&cores));
#endif
    return static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
}

/** Threads one piece of picture work (decoding a page's pictures, drawing a copy) spreads over: the
    cores this process may use, at most four. */
inline int pictureThreads()
{
    return std::clamp (usableCores(), 1, 4);
}

/** Lowers the calling thread's scheduling priority for picture work done off the message thread (decoding,
    resampling, freeing): on a busy machine the message thread, at the normal priority, then runs first and
    is not kept waiting for a processor by the window's own workers. Threads the caller starts afterwards
    inherit the priority. `niceness`: 0 normal, 19 lowest; work ahead of need takes 5, work a paint waits
    for (which the message thread never blocks on) a little less. */
inline void yieldToMessageThread (int niceness = 5)
{
#if defined(__linux__)
    setpriority (PRIO_PROCESS, static_cast<id_t> (gettid()), niceness);
#else
    (void) niceness;
#endif
}

/** The calling thread's niceness (0 normal, higher runs later; what yieldToMessageThread() set, or inherited
    from the thread that started this one). */
inline int threadNiceness()
{
#if defined(__linux__)
    errno = 0;
    const int niceness = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid()));
    return errno == 0 ? niceness : 0;
#else
    return 0;
#endif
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
