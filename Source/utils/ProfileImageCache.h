#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>

/**
    A process-wide cache of profile pictures (one instance while a holder keeps it, through
    juce::SharedResourcePointer). Downloads finish on a download thread: the cache broadcasts the key of a
    successful download and leaves the removal of the finished task to the message thread, through a weak
    reference, so a callback that arrives after the cache is gone does nothing.
*/
class ProfileImageCache : public juce::ActionBroadcaster, public juce::URL::DownloadTaskListener
{
public:
    ProfileImageCache() = default;
    ~ProfileImageCache() override;

    /** Adds a pending task under key (message thread). */
    void addPendingTask (const juce::String& key, std::unique_ptr<juce::URL::DownloadTask> task);
    bool hasPendingTask (const juce::String& key) const;

    juce::Image getCachedImage (const juce::String& key) const;
    void setCachedImage (const juce::String& key, const juce::Image& image);

    void finished (juce::URL::DownloadTask* task, bool success) override;

private:
    std::map<juce::String, juce::Image> images;
    mutable std::mutex pendingMutex;
    std::map<juce::String, std::unique_ptr<juce::URL::DownloadTask>> pending;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProfileImageCache)
};
