#pragma once

#include <functional>
#include <vector>

namespace Corvane
{

/** Runs a set of independent jobs at the same time and waits for all of them.

    For one-off heavy work that splits into parts sharing nothing, such as building several models at
    start-up. run() gives every job but the first a thread of its own and runs the first on the calling
    thread, so a single job costs no thread. Never for the audio thread (it makes threads and waits).

    An exception thrown by a job is caught; once every job has finished, run() rethrows the first one in
    the order the jobs were added. Every job runs in the calling thread's floating-point mode (rounding,
    flush-to-zero), so a job computes the same numbers whichever thread runs it.
*/
class TaskGroup
{
public:
    TaskGroup() = default;

    /** Adds a job; nothing runs until run(). */
    void add (std::function<void()> job);

    /** Runs every job added since the last run(), returns when all have finished. */
    void run();

    int size() const { return static_cast<int> (jobs.size()); }

private:
    std::vector<std::function<void()>> jobs;
};

} // namespace Corvane
