#include <models/MicrophoneRenderThread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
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
    std::thread thread;

    ~Worker()
    {
        // An engine still alive at exit (one owned by a static object) must not leave a running thread.
        running.store (false, std::memory_order_release);
        if (thread.joinable())
            thread.join();
    }

    // A pass every millisecond while the microphones move (a render just happened, so more may follow
    // once the crossfade it started is over); after a quiet spell, a pass every 10 ms, so that an
    // application left alone does not wake this thread a thousand times a second.
    static constexpr auto busyInterval = std::chrono::milliseconds (1);
    static constexpr auto quietInterval = std::chrono::milliseconds (10);
    static constexpr auto quietAfter = std::chrono::milliseconds (500);

    void run()
    {
        auto lastRender = std::chrono::steady_clock::now();
        while (running.load (std::memory_order_acquire))
        {
            bool rendered = false;
            {
                const std::lock_guard<std::mutex> guard (clientsLock);
                for (auto* client : clients)
                    rendered = client->renderPendingChanges() || rendered;
            }
            const auto now = std::chrono::steady_clock::now();
            if (rendered)
                lastRender = now;
            std::this_thread::sleep_for (now - lastRender < quietAfter ? busyInterval : quietInterval);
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
    {
        w.running.store (false, std::memory_order_release);
        w.thread.join();
    }
}

} // namespace Corvane
