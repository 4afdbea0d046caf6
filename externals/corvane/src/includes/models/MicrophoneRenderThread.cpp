#include <models/MicrophoneRenderThread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace Corvane
{

namespace
{
struct Worker
{
    std::mutex lifecycle; // serialises add and remove, held while the thread is started or joined
    std::mutex clientsLock; // held by the worker for a whole pass
    std::vector<MicrophoneRenderThread::Client*> clients;
    std::atomic<bool> running { false };
    std::atomic<bool> wakePending { false };
    sem_t wakeUp;
    std::thread thread;

    Worker() { sem_init (&wakeUp, 0, 0); }

    ~Worker()
    {
        // An engine still alive at exit (one owned by a static object) must not leave a running thread.
        stop();
        sem_destroy (&wakeUp);
    }

    void stop()
    {
        running.store (false, std::memory_order_release);
        sem_post (&wakeUp);
        if (thread.joinable())
            thread.join();
        while (sem_trywait (&wakeUp) == 0) {} // nothing left over for the next start
    }

    void wake() noexcept
    {
        if (! wakePending.exchange (true, std::memory_order_acq_rel))
            sem_post (&wakeUp);
    }

    // A pass every millisecond while the microphones move (a render just happened, so more may follow
    // once the crossfade it started is over). After a quiet spell the worker sleeps until a client asks
    // for a rendering; it still looks every quarter of a second, for a rendering that a pass found
    // waiting for the audio thread (which takes the previous one only while it plays).
    static constexpr auto busyInterval = std::chrono::milliseconds (1);
    static constexpr auto quietAfter = std::chrono::milliseconds (500);
    static constexpr long quietTimeoutNanos = 250'000'000;

    void sleepQuietly()
    {
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_nsec += quietTimeoutNanos;
        if (until.tv_nsec >= 1'000'000'000)
        {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        while (sem_timedwait (&wakeUp, &until) != 0 && errno == EINTR) {}
    }

    void run()
    {
        auto lastRender = std::chrono::steady_clock::now();
        while (running.load (std::memory_order_acquire))
        {
            // Requests so far are all answered by this pass; one made during it brings the worker back.
            while (sem_trywait (&wakeUp) == 0) {}
            wakePending.store (false, std::memory_order_release);
            bool rendered = false;
            {
                const std::lock_guard<std::mutex> guard (clientsLock);
                for (auto* client : clients)
                    rendered = client->renderPendingChanges() || rendered;
            }
            const auto now = std::chrono::steady_clock::now();
            if (rendered)
                lastRender = now;
            if (now - lastRender < quietAfter)
                std::this_thread::sleep_for (busyInterval);
            else
                sleepQuietly();
        }
    }
};

Worker& worker()
{
    static Worker instance;
    return instance;
}
} // namespace

void MicrophoneRenderThread::add (Client& client)
{
    Worker& w = worker();
    const std::lock_guard<std::mutex> life (w.lifecycle);
    {
        const std::lock_guard<std::mutex> guard (w.clientsLock);
        w.clients.push_back (&client);
    }
    if (! w.thread.joinable())
    {
        w.running.store (true, std::memory_order_release);
        w.thread = std::thread ([&w] {
            pthread_setname_np (pthread_self(), "Mic render");
            w.run();
        });
    }
}

void MicrophoneRenderThread::remove (Client& client)
{
    Worker& w = worker();
    const std::lock_guard<std::mutex> life (w.lifecycle);
    bool last = false;
    {
        const std::lock_guard<std::mutex> guard (w.clientsLock);
        w.clients.erase (std::remove (w.clients.begin(), w.clients.end(), &client), w.clients.end());
        last = w.clients.empty();
    }
    if (last && w.thread.joinable())
        w.stop();
}

void MicrophoneRenderThread::wake() noexcept
{
    worker().wake();
}

} // namespace Corvane
