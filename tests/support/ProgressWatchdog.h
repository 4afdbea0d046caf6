#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

namespace Corvane
{
namespace Testing
{

/** Turns a hang of a multi-threaded test into a failure that says where each thread stood.

    Each watched thread names what it is about to do with step() (cheap, lock-free and allocation-free, so
    an audio thread may call it inside its blocks). When a thread that has not called finished() reports
    no step for longer than the patience, the watchdog prints every thread's last step and step count to
    stderr and ends the process with a failure: a deadlocked test could never return to report one.

    @code
    ProgressWatchdog watchdog ({ "audio", "message" }, std::chrono::seconds (20));
    watchdog.step (0, "processBlock");
    @endcode
*/
class ProgressWatchdog
{
public:
    ProgressWatchdog (std::initializer_list<const char*> threadNames, std::chrono::milliseconds patience);
    ~ProgressWatchdog();

    ProgressWatchdog (const ProgressWatchdog&) = delete;
    ProgressWatchdog& operator= (const ProgressWatchdog&) = delete;

    /** Thread `thread` (its index in the names) starts `what`, a text that outlives the watchdog (a literal). */
    void step (int thread, const char* what) noexcept;

    /** Thread `thread` is done: it is no longer expected to make progress. */
    void finished (int thread) noexcept;

private:
    struct Watched
    {
        const char* name = "";
        std::atomic<const char*> lastStep { "(not started)" };
        std::atomic<std::uint64_t> steps { 0 };
        std::atomic<bool> done { false };
    };

    void watch();
    [[noreturn]] void reportHangAndExit (int stalled) const;

    std::unique_ptr<Watched[]> threads;
    int count = 0;
    std::chrono::milliseconds patience;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;
};

} // namespace Testing
} // namespace Corvane
