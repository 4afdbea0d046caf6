#include "graphics/resources/BinaryResources.h"

#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <corvane_core/text/JuceStringConversion.h>
#include <corvane_gui_basics/RunOnThreads.h>

#include <algorithm>
#include <malloc.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace BinaryResources
{
juce::Image getImage (const juce::String& name)
{
    return getImage ("Commons", name);
}

juce::Image getImage (const juce::String& group, const juce::String& name)
{
    return PluginResourceLoader::getInstance().getImage (Corvane::juce_ext::fromJuceString (group),
                                                         Corvane::juce_ext::fromJuceString (name));
}

namespace
{
/** A thread of its own that frees pictures let go of and hands the freed memory back to the system:
    freeing pictures of several megabytes costs the thread that does it many milliseconds. It runs at the
    normal priority: handing memory back (malloc_trim) holds the allocator's locks while it walks the heap,
    and a thread of lower priority, put behind other work while it holds them, would keep the message
    thread's allocations waiting. Made on the message thread (sweeper()), whose priority it takes. */
class Sweeper
{
public:
    Sweeper() : thread ([this] { run(); }) {}

    ~Sweeper()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    /** Frees the pictures, and hands the freed memory back (none given: only the memory freed elsewhere). */
    void free (std::vector<juce::Image> pictures)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            waiting.insert (waiting.end(), std::make_move_iterator (pictures.begin()), std::make_move_iterator (pictures.end()));
            requested = true;
        }
        wake.notify_all();
    }

private:
    void run()
    {
        juce::Thread::setCurrentThreadName ("Picture sweeper");
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return requested || stopping; });
            if (stopping)
                return;
            requested = false;
            auto freed = std::move (waiting);
            waiting.clear();
            lock.unlock();
            freed.clear();
            malloc_trim (0);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<juce::Image> waiting;
    bool requested = false, stopping = false;
    std::thread thread;
};

/** The sweeper; message thread. */
Sweeper& sweeper()
{
    static Sweeper sweeper;
    return sweeper;
}

/** After a holder let go of a full picture: the loader lets go of its copy too, soon (the holder may still
    have it on its stack), and the freed pixels go back to the system on the sweeper's thread. */
void releaseSoon()
{
    // Every release posts its own sweep (a sweep is cheap): a flag saying one is on its way could stay
    // set for good if the message were never delivered.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::MessageManager::callAsync ([] {
        auto unheld = PluginResourceLoader::getInstance().takeUnheld();
        ScreenSizedPicture::releaseUnusedCopies();
        sweeper().free (std::move (unheld));
    });
}

/** Hands memory freed on this thread back to the system: on the sweeper's thread where there is a message
    loop to reach it through (this thread may run at a low priority), here otherwise. */
void trimSoon()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        malloc_trim (0);
        return;
    }
    juce::MessageManager::callAsync ([] { sweeper().free ({}); });
}

ScreenSizedPicture::Fetch fetcher (const juce::String& group, const juce::String& name)
{
    return [group, name] { return getImage (group, name); };
}

/** What identifies an entry's picture among the screen-sized copies: entries with the same bytes share
    their copies. */
juce::String sharedName (const juce::String& group, const juce::String& name)
{
    const auto shared = PluginResourceLoader::getInstance().getSharedName (Corvane::juce_ext::fromJuceString (group),
                                                                           Corvane::juce_ext::fromJuceString (name));
    return shared.isNotEmpty() ? shared : group + "/" + name;
}

/** Decodes the catalogue's entries on up to four threads (this one among them) and returns them; none is
    begun once stop (when given) is set. */
std::vector<juce::Image> decodeAll (const std::vector<const ResourceCatalogue::Entry*>& wanted,
                                    const std::atomic<bool>* stop = nullptr)
{
    // Entries with the same bytes are one picture: decoded once.
    std::vector<const ResourceCatalogue::Entry*> distinct;
    std::set<juce::String> seen;
    for (const auto* entry : wanted)
        if (seen.insert (sharedName (entry->group, entry->name)).second)
            distinct.push_back (entry);
    std::vector<juce::Image> images (distinct.size());
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        for (size_t i = next++; i < distinct.size() && (stop == nullptr || ! stop->load()); i = next++)
            images[i] = getImage (distinct[i]->group, distinct[i]->name);
    };
    const int threads = std::min (static_cast<int> (distinct.size()), pictureThreads());
    runOnThreads (threads, [&] (int) { work(); });
    // The decoders' scratch memory went back to the helpers' heaps: hand it back to the system.
    trimSoon();
    return images;
}

/** The pictures decoded at start-up, held until the window has painted. */
struct StartPictures
{
    ~StartPictures()
    {
        for (auto& decoder : decoders)
            if (decoder.joinable())
                decoder.join();
    }

    std::mutex mutex;
    std::vector<std::thread> decoders;
    std::vector<juce::Image> held;
    bool commonStarted = false;
};

StartPictures& startPictures()
{
    static StartPictures pictures;
    return pictures;
}

/** The catalogue's entries of a group. */
std::vector<const ResourceCatalogue::Entry*> groupEntries (const juce::String& group)
{
    std::vector<const ResourceCatalogue::Entry*> wanted;
    for (const auto& entry : ResourceCatalogue::entries)
        if (group == entry.group)
            wanted.push_back (&entry);
    return wanted;
}

/** Decodes the entries on a thread of their own (which uses helpers) and holds them with the start
    pictures. */
void startDecoding (std::vector<const ResourceCatalogue::Entry*> wanted)
{
    // The loader is made first, so that it outlives the decoders at exit.
    PluginResourceLoader::getInstance();
    auto& start = startPictures();
    const std::lock_guard<std::mutex> lock (start.mutex);
    start.decoders.emplace_back ([wanted = std::move (wanted), &start] {
        juce::Thread::setCurrentThreadName ("Picture decoder");
        auto images = decodeAll (wanted);
        const std::lock_guard<std::mutex> held (start.mutex);
        start.held.insert (start.held.end(), images.begin(), images.end());
    });
}
} // namespace

std::vector<juce::Image> decodeGroup (const juce::String& group, const std::atomic<bool>* stop)
{
    return decodeAll (groupEntries (group), stop);
}

void prefetchStartPictures()
{
    // Everything the window builds or paints whatever page it opens on, but the pictures only a page's
    // first paint fetches (cabinets, tuner face, pedal faces) and the amplifier faces (decoded with the
    // face shown). The model selector, built with the window, holds every model's guide.
    static const std::set<juce::String> later { "CabMesa2001LeftBlur2.png", "CabMesa2001RightBlur2.png", "TunerView.png",
                                                "PedalReverb.png", "PedalDelay.png", "PedalScreamerB.png" };
    std::vector<const ResourceCatalogue::Entry*> wanted;
    for (const auto& entry : ResourceCatalogue::entries)
        if ((! juce::String (entry.group).startsWith ("Amp ") || juce::String (entry.name).endsWith ("Guide.png"))
            && later.count (entry.name) == 0)
            wanted.push_back (&entry);
    auto& start = startPictures();
    {
        const std::lock_guard<std::mutex> lock (start.mutex);
        if (start.commonStarted)
            return;
        start.commonStarted = true;
    }
    startDecoding (wanted);
}

void prefetchGroup (const juce::String& group)
{
    startDecoding (groupEntries (group));
}

void releaseStartPictures()
{
    auto& start = startPictures();
    std::vector<std::thread> decoders;
    {
        const std::lock_guard<std::mutex> lock (start.mutex);
        decoders = std::move (start.decoders);
        start.decoders.clear();
    }
    for (auto& decoder : decoders)
        if (decoder.joinable())
            decoder.join();
    {
        const std::lock_guard<std::mutex> lock (start.mutex);
        start.commonStarted = false;
        if (start.held.empty())
            return;
        start.held.clear();
    }
    releaseSoon();
}


ScreenSizedPicture getScreenSizedPicture (const juce::String& group, const juce::String& name, bool decodeNow)
{
    if (decodeNow)
        return ScreenSizedPicture (getImage (group, name), 1, sharedName (group, name), fetcher (group, name), releaseSoon);
    return ScreenSizedPicture (sharedName (group, name), fetcher (group, name), releaseSoon);
}

void keepStripAtDrawnSize (FilmStripKnob& knob, const juce::String& group, const juce::String& name)
{
    knob.setStripSource (sharedName (group, name), fetcher (group, name), releaseSoon);
}

std::unique_ptr<juce::Drawable> getDrawableImage (const juce::String& name)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (getImage (name));
    return drawable;
}

const juce::AffineTransform& getImageTransform()
{
    static const juce::AffineTransform halfScale = juce::AffineTransform::scale (0.5f);
    return halfScale;
}
} // namespace BinaryResources
