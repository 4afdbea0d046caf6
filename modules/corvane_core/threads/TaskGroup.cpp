#include <corvane_core/threads/TaskGroup.h>

#include <cfenv>
#include <exception>
#include <thread>
#include <utility>

namespace Corvane
{

void TaskGroup::add (std::function<void()> job)
{
    jobs.push_back (std::move (job));
}

void TaskGroup::run()
{
    std::vector<std::function<void()>> toRun;
    toRun.swap (jobs);
    if (toRun.empty())
        return;

    // Every job runs in the calling thread's floating-point mode (rounding, flush-to-zero, denormals as
    // zero), so that it computes the same numbers on whichever thread it runs.
    std::fenv_t callersMode;
    const bool haveMode = std::fegetenv (&callersMode) == 0;
    std::vector<std::exception_ptr> failures (toRun.size());
    auto runOne = [&toRun, &failures, &callersMode, haveMode] (size_t i) {
        try
        {
            if (haveMode)
                std::fesetenv (&callersMode);
            toRun[i]();
        }
        catch (...)
        {
            failures[i] = std::current_exception();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve (toRun.size() - 1);
    try
    {
        for (size_t i = 1; i < toRun.size(); ++i)
            threads.emplace_back (runOne, i);
    }
    catch (...)
    {
        // No thread to be had: the jobs that did not get one run here.
        for (size_t i = threads.size() + 1; i < toRun.size(); ++i)
            runOne (i);
    }
    runOne (0);
    for (auto& t : threads)
        t.join();

    for (const auto& failure : failures)
        if (failure != nullptr)
            std::rethrow_exception (failure);
}

} // namespace Corvane
