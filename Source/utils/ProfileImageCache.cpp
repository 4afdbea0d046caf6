/*
 * Keeps images by key beside the downloads still pending. A download's end arrives in finished()
 * on another thread, which finds the key by task pointer, broadcasts it and posts the task's
 * removal. The mutex guards only pending; images has no lock, so finished() leaves it alone.
 */
#include "utils/ProfileImageCache.h"

ProfileImageCache::~ProfileImageCache()
{
    std::map<juce::String, std::unique_ptr<juce::URL::DownloadTask>> tasks;
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        tasks.swap (pending);
    }
    tasks.clear(); // deleting a task waits for its thread, which may call finished(): done outside the lock
}

void ProfileImageCache::addPendingTask (const juce::String& key, std::unique_ptr<juce::URL::DownloadTask> task)
{
    const std::lock_guard<std::mutex> lock (pendingMutex);
    pending[key] = std::move (task);
}

bool ProfileImageCache::hasPendingTask (const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock (pendingMutex);
    return pending.count (key) != 0;
}

juce::Image ProfileImageCache::getCachedImage (const juce::String& key) const
{
    const auto found = images.find (key);
    // A miss gives a null image and adds no entry.
    return found != images.end() ? found->second : juce::Image();
}

void ProfileImageCache::setCachedImage (const juce::String& key, const juce::Image& image)
{
    images[key] = image;
}

void ProfileImageCache::finished (juce::URL::DownloadTask* task, bool success)
{
    juce::String key;
    {
        const std::lock_guard<std::mutex> lock (pendingMutex);
        auto found = std::find_if (pending.begin(), pending.end(),
                                   [task] (const auto& entry) { return entry.second.get() == task; });
        // Once the destructor has swapped the map away, a late call ends here and tells no
        // listener.
        if (found == pending.end())
            return;
        key = found->first;
    }
    // A failed download is not broadcast, but its task is still removed below.
    if (success)
        sendActionMessage (key);

    juce::WeakReference<ProfileImageCache> weak (this);
    // Deleting the task here would make its thread wait for itself.
    juce::MessageManager::callAsync ([weak, key] {
        if (auto* cache = weak.get())
        {
            // Declared outside the lock's scope, so the task is deleted after the mutex is
            // released.
            std::unique_ptr<juce::URL::DownloadTask> removed;
            {
                const std::lock_guard<std::mutex> lock (cache->pendingMutex);
                auto found = cache->pending.find (key);
                if (found != cache->pending.end())
                {
                    removed = std::move (found->second);
                    cache->pending.erase (found);
                }
            }
        }
    });
}
