#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <corvane_gui_basics/PictureResampler.h>
#include <corvane_gui_basics/RunOnThreads.h>

#include <corvane_core/images/PixelMemory.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace
{
struct SharedCopy
{
    juce::Image copy;
    juce::Point<int> origin;
    bool untaken = false;           ///< made on a worker, and no draw has taken it yet
    int fullWidth = 0, fullHeight = 0; ///< the full picture's size
};

/** Copies of named pictures by "<name>|<width>|<frame height>|<frames>"; message thread only. */
std::map<juce::String, SharedCopy>& sharedCopies()
{
    static std::map<juce::String, SharedCopy> copies;
    return copies;
}

/** The pixels of an ARGB image seen through an image of their own. A drawing thread that writes its
    own rows of the copy draws into one of these, so that no two threads share the copy's bookkeeping
    (each drawing step notifies the image's listeners, which is not safe from two threads at once). */
class BorrowedPixels : public juce::ImagePixelData
{
public:
    explicit BorrowedPixels (const juce::Image::BitmapData& target)
        : ImagePixelData (juce::Image::ARGB, target.width, target.height), pixels (target.data), lineStride (target.lineStride),
          pixelStride (target.pixelStride)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = static_cast<size_t> (x) * static_cast<size_t> (pixelStride) + static_cast<size_t> (y) * static_cast<size_t> (lineStride);
        bitmap.data = pixels + offset;
        bitmap.size = static_cast<size_t> (height) * static_cast<size_t> (lineStride) - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    ImagePixelData::Ptr clone() override
    {
        // A copy owns its pixels.
        juce::Image copy (juce::Image::ARGB, width, height, false);
        const juce::Image::BitmapData out (copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (out.getLinePointer (y), pixels + static_cast<size_t> (y) * static_cast<size_t> (lineStride),
                         static_cast<size_t> (width) * static_cast<size_t> (pixelStride));
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    juce::uint8* const pixels;
    const int lineStride, pixelStride;
};


std::atomic<int> copiesOnMessageThread { 0 };

/** The workers that make copies, and what the message thread asked them for. Everything but `mutex`'s
    members is the message thread's. */
struct CopyWorkers
{
    /** Copies a draw waits for, at the normal priority (the window shows a stretched copy meanwhile); copies
        asked for quietly (ahead of need), at a low one. */
    std::unique_ptr<juce::ThreadPool> pool, quietPool;
    std::function<void()> copiesArrived;
    struct Pending
    {
        bool paint = false; ///< whether its arrival asks for a paint
        /** Set by the first job that begins it: a quiet copy a draw then waits for is also asked of the
            normal-priority workers, and whichever begins first makes it. */
        std::shared_ptr<std::atomic<bool>> begun;
    };
    /** Copies asked for and not delivered yet, by key. */
    std::map<juce::String, Pending> pending;
    int quietRequests = 0;
    bool paintOwed = false;             ///< a copy a draw asked for arrived, and no paint was asked for since
    juce::uint32 lastPaintAsked = 0;
    /** Changes when the workers are turned on or off: deliveries of an older generation are dropped. */
    int generation = 0;
    /** Changes when the window's sizes changed: jobs asked for before are skipped when they start. */
    std::atomic<int> epoch { 0 };
    /** Threads one copy a draw waits for is drawn by (each its own rows): together with the other workers,
        about the cores the process may use. The window's final picture waits for the last of its copies, and
        with few cores there is one worker, which alone would draw them one after another on one core. */
    int bandsPerCopy = 1;
    /** While the window's size changes, the full pictures the workers fetched, by name: each new size is
        resampled from them instead of decoding the picture again. Let go once the size has rested. */
    std::map<juce::String, juce::Image> heldFull;
    juce::uint32 sizeChangedMs = 0;
    bool holding = false;
};

CopyWorkers& copyWorkers()
{
    static CopyWorkers workers;
    return workers;
}

/** Lets go of pictures on a quiet worker when there are workers: giving back the memory of a picture of
    megabytes (unmapping it) holds the message thread for tens of milliseconds on a busy machine. */
void letGoElsewhere (std::vector<juce::Image>&& pictures)
{
    auto& workers = copyWorkers();
    if (pictures.empty() || workers.quietPool == nullptr)
        return;
    // The pool keeps a copy of the job it is given, and the caller's copy goes when this returns: the
    // pictures are held once, by both, so that whichever copy goes last, they are let go on the worker.
    auto held = std::make_shared<std::vector<juce::Image>> (std::move (pictures));
    workers.quietPool->addJob ([held] { held->clear(); });
}

/** The rectangle of a named picture's visible pixels, found once for each picture (nothing for a picture
    without a name). Any thread. */
std::optional<juce::Rectangle<int>> visibleBoundsOf (const juce::String& name, const juce::Image& full)
{
    if (name.isEmpty() || ! full.isValid())
        return std::nullopt;
    static std::mutex lock;
    static std::map<juce::String, juce::Rectangle<int>> found;
    const auto key = name + "|" + juce::String (full.getWidth()) + "x" + juce::String (full.getHeight());
    {
        const std::lock_guard<std::mutex> held (lock);
        if (const auto known = found.find (key); known != found.end())
            return known->second;
    }
    const auto bounds = ScreenSizedPicture::findVisibleBounds (full);
    const std::lock_guard<std::mutex> held (lock);
    found[key] = bounds;
    return bounds;
}

/** The copy of a picture at a size, as it is kept: a single picture's copy only its visible rectangle
    (`origin` receives where that lies in the whole copy). `name` (optional) is the picture's, for a
    picture seen again. Any thread. */
juce::Image screenCopy (const juce::Image& full, int frames, int copyWidth, int copyFrameHeight, int bands,
                        juce::Point<int>& origin, const juce::String& name = {})
{
    origin = {};
    if (frames > 1)
        return ScreenSizedPicture::resample (full, frames, copyWidth, copyFrameHeight, bands);
    const auto transparent = [] { return juce::Image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType()); };
    // Only the visible rectangle is kept: a lamp drawn over the whole panel keeps only the lamp. Of a picture
    // whose visible pixels are known, only the pixels that may read them are resampled: those within a pixel
    // and a scaled pixel of them.
    juce::Rectangle<int> part;
    if (const auto visible = visibleBoundsOf (name, full))
    {
        if (visible->isEmpty())
            return transparent();
        const double sx = static_cast<double> (copyWidth) / full.getWidth(), sy = static_cast<double> (copyFrameHeight) / full.getHeight();
        const int margin = 2 + static_cast<int> (std::ceil (std::max (sx, sy)));
        part = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::floor (visible->getX() * sx)) - margin,
                                                         static_cast<int> (std::floor (visible->getY() * sy)) - margin,
                                                         static_cast<int> (std::ceil (visible->getRight() * sx)) + margin,
                                                         static_cast<int> (std::ceil (visible->getBottom() * sy)) + margin)
                   .getIntersection ({ 0, 0, copyWidth, copyFrameHeight });
    }
    juce::Image made = ScreenSizedPicture::resample (full, 1, copyWidth, copyFrameHeight, bands, part);
    const auto visible = ScreenSizedPicture::findVisibleBounds (made);
    if (visible.isEmpty())
        return transparent();
    origin = part.getPosition() + visible.getPosition();
    if (visible == made.getBounds())
        return made;
    // A part made for the visible pixels has only a narrow border around them: it is kept, and the copy
    // shows through it; a whole copy is cut down to them.
    return part.isEmpty() ? made.getClippedImage (visible).createCopy() : made.getClippedImage (visible);
}

/** Files a copy a worker made among the shared copies, and the full picture it was made from while the
    window's size changes. Message thread. */
void deliverCopy (int generation, const juce::String& key, const SharedCopy& made, const juce::String& name,
                  const juce::Image& full)
{
    auto& workers = copyWorkers();
    if (generation != workers.generation)
        return;
    if (workers.holding && full.isValid())
        workers.heldFull[name] = full;
    const auto found = workers.pending.find (key);
    const bool wanted = found != workers.pending.end() && found->second.paint;
    if (found != workers.pending.end())
        workers.pending.erase (found);
    if (made.copy.isValid())
        sharedCopies()[key] = made;
    workers.paintOwed = workers.paintOwed || (wanted && made.copy.isValid());
    // The window paints again once the copies asked for have all arrived, and meanwhile at most a few times
    // a second: copies arriving one by one would otherwise each cost a paint of the whole window.
    const bool moreWanted = std::any_of (workers.pending.begin(), workers.pending.end(), [] (const auto& p) { return p.second.paint; });
    const auto now = juce::Time::getMillisecondCounter();
    if (workers.paintOwed && (! moreWanted || now - workers.lastPaintAsked >= 250) && workers.copiesArrived != nullptr)
    {
        workers.paintOwed = false;
        workers.lastPaintAsked = now;
        workers.copiesArrived();
    }
}

/** Lets go of the full pictures held while the window's size changed once it has not changed for `restMs`,
    else looks again when it will have. Message thread. */
void letGoOfHeldPicturesOnceRested (int restMs)
{
    auto& workers = copyWorkers();
    if (! workers.holding)
        return;
    const int rested = static_cast<int> (juce::Time::getMillisecondCounter() - workers.sizeChangedMs);
    if (rested < restMs)
    {
        juce::Timer::callAfterDelay (restMs - rested, [restMs] { letGoOfHeldPicturesOnceRested (restMs); });
        return;
    }
    workers.holding = false;
    std::vector<juce::Image> held;
    for (auto& [name, picture] : workers.heldFull)
        held.push_back (std::move (picture));
    workers.heldFull.clear();
    letGoElsewhere (std::move (held));
}

/** Fetches a picture (unless it came with it) and resamples it to one size, on a worker. */
class CopyJob : public juce::ThreadPoolJob
{
public:
    CopyJob (juce::String keyToMake, juce::String pictureName, juce::Image fullPicture, ScreenSizedPicture::Fetch fetchPicture,
             int frameCount, int width, int frameHeight, int generationAsked, int epochAsked, bool lowPriority, int bandCount,
             bool holdFull, std::shared_ptr<std::atomic<bool>> begunFlag)
        : juce::ThreadPoolJob ("Screen copy"), key (std::move (keyToMake)), name (std::move (pictureName)),
          full (std::move (fullPicture)),
          fetch (std::move (fetchPicture)), frames (frameCount), copyWidth (width), copyFrameHeight (frameHeight),
          generation (generationAsked), epoch (epochAsked), lowered (lowPriority), bands (bandCount),
          hold (holdFull), begun (std::move (begunFlag))
    {
    }

    JobStatus runJob() override
    {
        // Both kinds of workers give way to the message thread, which shows the window meanwhile and never
        // waits for them (on two cores, workers at its priority left it a third of the processor while the
        // window was dragged); the copies a paint waits for go before those asked for ahead.
        static thread_local bool yielding = false;
        if (! std::exchange (yielding, true))
            yieldToMessageThread (lowered ? 5 : 2);
        // The same copy asked of both kinds of workers: the other one makes it.
        if (begun->exchange (true))
            return jobHasFinished;
        SharedCopy made;
        // Asked for before the window last changed size: nobody wants it any more.
        if (epoch == copyWorkers().epoch.load())
        {
            if (! full.isValid() && fetch != nullptr)
                full = fetch();
            if (full.isValid())
            {
                made.fullWidth = full.getWidth();
                made.fullHeight = full.getHeight();
                made.copy = screenCopy (full, frames, copyWidth, copyFrameHeight, bands, made.origin, name);
                made.untaken = true;
            }
        }
        else if (hold && ! full.isValid() && fetch != nullptr)
        {
            // A size the window has left, but the sizes to come are resampled from the same picture.
            full = fetch();
        }
        juce::MessageManager::callAsync ([generation = generation, key = key, made, name = name, full = std::exchange (full, {})] {
            deliverCopy (generation, key, made, name, full);
        });
        return jobHasFinished;
    }

private:
    const juce::String key, name;
    juce::Image full;
    const ScreenSizedPicture::Fetch fetch;
    const int frames, copyWidth, copyFrameHeight, generation, epoch;
    const bool lowered;
    const int bands;
    const bool hold; ///< the window's size is changing: the full picture is held for the sizes to come
    const std::shared_ptr<std::atomic<bool>> begun;
};

} // namespace

ScreenSizedPicture::ScreenSizedPicture (const juce::Image& picture, int frameCount)
    : full (picture), width (picture.getWidth()), height (picture.getHeight()), frames (juce::jmax (1, frameCount))
{
}

ScreenSizedPicture::ScreenSizedPicture (const juce::Image& picture, int frameCount, const juce::String& pictureName,
                                        Fetch fetchAgain, std::function<void()> onReleased)
    : ScreenSizedPicture (picture, frameCount)
{
    name = pictureName;
    fetch = std::move (fetchAgain);
    released = std::move (onReleased);
}

ScreenSizedPicture::ScreenSizedPicture (const juce::String& pictureName, Fetch fetchAgain, std::function<void()> onReleased)
    : name (pictureName), fetch (std::move (fetchAgain)), released (std::move (onReleased))
{
    notFetchedYet = fetch != nullptr;
}

bool ScreenSizedPicture::draw (juce::Graphics& g, juce::Rectangle<float> area, int frame)
{
    // With workers, a picture not fetched yet is fetched by the worker that makes its copy.
    if (notFetchedYet && ! (makesCopiesOnWorkers() && name.isNotEmpty()))
    {
        notFetchedYet = false;
        full = fetch();
        width = full.getWidth();
        height = full.getHeight();
    }
    if (! isValid())
        return false;
    if (area.isEmpty())
        return true;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int wanted = juce::jmax (1, juce::roundToInt (area.getWidth() * scale));
    const int wantedFrame = juce::jmax (1, juce::roundToInt (area.getHeight() * scale));
    if (wanted != copyWidth || wantedFrame != copyFrameHeight || ! copy.isValid())
        if (! takeSharedCopy (wanted, wantedFrame) && ! askWorkers (wanted, wantedFrame))
            makeCopy (wanted, wantedFrame);
    // While a worker makes the copy at this size, the copy held (at another size) is drawn stretched.
    if (! copy.isValid())
        return false;

    // A copy of another size (the window's size is changing, and the workers make the copy of this one)
    // is stretched with the cheapest resampling: the exact copy replaces it once it arrives.
    const juce::Graphics::ScopedSaveState state (g);
    if (copyWidth != wanted || copyFrameHeight != wantedFrame)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The copy's pixels map onto the area; a single picture's copy is its visible rectangle.
    const auto toArea = juce::AffineTransform::scale (area.getWidth() / static_cast<float> (copyWidth),
                                                      area.getHeight() / static_cast<float> (copyFrameHeight))
                            .translated (area.getX(), area.getY());
    if (frames == 1)
    {
        g.drawImageTransformed (copy, juce::AffineTransform::translation (static_cast<float> (copyOrigin.x),
                                                                          static_cast<float> (copyOrigin.y))
                                          .followedBy (toArea));
        return true;
    }
    const int shown = juce::jlimit (0, frames - 1, frame);
    g.drawImageTransformed (copy.getClippedImage ({ 0, shown * copyFrameHeight, copyWidth, copyFrameHeight }), toArea);
    return true;
}

void ScreenSizedPicture::prepare (juce::Rectangle<float> area, float scale)
{
    if (area.isEmpty() || ! isValid())
        return;
    const int wanted = juce::jmax (1, juce::roundToInt (area.getWidth() * scale));
    const int wantedFrame = juce::jmax (1, juce::roundToInt (area.getHeight() * scale));
    if (wanted == copyWidth && wantedFrame == copyFrameHeight && copy.isValid())
        return;
    if (takeSharedCopy (wanted, wantedFrame) || askWorkers (wanted, wantedFrame))
        return;
    if (notFetchedYet)
    {
        notFetchedYet = false;
        full = fetch();
        width = full.getWidth();
        height = full.getHeight();
    }
    makeCopy (wanted, wantedFrame);
}

juce::Image ScreenSizedPicture::getPixelsForHitTest (int& frameHeight) const
{
    if (full.isValid() || ! copy.isValid() || frames == 1)
    {
        frameHeight = height / frames;
        return full;
    }
    frameHeight = copyFrameHeight;
    return copy;
}

juce::String ScreenSizedPicture::copyKey (int newWidth, int newFrameHeight) const
{
    return name + "|" + juce::String (newWidth) + "|" + juce::String (newFrameHeight) + "|" + juce::String (frames);
}

bool ScreenSizedPicture::takeSharedCopy (int newWidth, int newFrameHeight)
{
    if (name.isEmpty())
        return false;
    auto& shared = sharedCopies();
    const auto found = shared.find (copyKey (newWidth, newFrameHeight));
    if (found == shared.end())
        return false;
    found->second.untaken = false;
    copy = found->second.copy;
    copyOrigin = found->second.origin;
    copyWidth = newWidth;
    copyFrameHeight = newFrameHeight;
    if (notFetchedYet && found->second.fullWidth > 0)
    {
        notFetchedYet = false;
        width = found->second.fullWidth;
        height = found->second.fullHeight;
    }
    letGoOfFullPicture();
    return true;
}

void ScreenSizedPicture::letGoOfFullPicture()
{
    if (fetch != nullptr && full.isValid())
    {
        full = {};
        if (released != nullptr)
            released();
    }
}

bool ScreenSizedPicture::askWorkers (int newWidth, int newFrameHeight)
{
    auto& workers = copyWorkers();
    if (workers.pool == nullptr || name.isEmpty() || (fetch == nullptr && ! full.isValid()))
        return false;
    const juce::String key = copyKey (newWidth, newFrameHeight);
    const bool paintWhenReady = workers.quietRequests == 0;
    const auto ask = [&] (const std::shared_ptr<std::atomic<bool>>& begun) {
        auto& pool = paintWhenReady ? *workers.pool : *workers.quietPool;
        const auto held = workers.heldFull.find (name);
        const juce::Image& source = full.isValid() || held == workers.heldFull.end() ? full : held->second;
        pool.addJob (new CopyJob (key, name, source, fetch, frames, newWidth, newFrameHeight, workers.generation,
                                  workers.epoch.load(), ! paintWhenReady, paintWhenReady ? workers.bandsPerCopy : 1,
                                  workers.holding && held == workers.heldFull.end(), begun),
                     true);
    };
    if (const auto found = workers.pending.find (key); found != workers.pending.end())
    {
        // Asked quietly before, and now a draw waits for it: the normal-priority workers are asked too.
        if (paintWhenReady && ! found->second.paint && ! found->second.begun->load() && (fetch != nullptr || full.isValid()))
            ask (found->second.begun);
        found->second.paint = found->second.paint || paintWhenReady;
        return true;
    }
    auto begun = std::make_shared<std::atomic<bool>> (false);
    workers.pending[key] = { paintWhenReady, begun };
    ask (begun);
    // The worker holds the full picture now, and it can be fetched again.
    letGoOfFullPicture();
    return true;
}

void ScreenSizedPicture::makeCopy (int newWidth, int newFrameHeight)
{
    if (takeSharedCopy (newWidth, newFrameHeight))
        return;

    if (! full.isValid() && fetch != nullptr)
        full = fetch();
    if (! full.isValid())
        return;

    if (name.isNotEmpty() && juce::MessageManager::existsAndIsCurrentThread())
        ++copiesOnMessageThread;
    juce::Point<int> origin;
    juce::Image made = screenCopy (full, frames, newWidth, newFrameHeight, pictureThreads(), origin, name);

    copy = made;
    copyOrigin = origin;
    copyWidth = newWidth;
    copyFrameHeight = newFrameHeight;
    if (name.isNotEmpty())
    {
        releaseUnusedCopies();
        sharedCopies()[copyKey (newWidth, newFrameHeight)] = { copy, origin, false, width, height };
    }
    if (fetch != nullptr)
    {
        full = {};
        if (released != nullptr)
            released();
    }
}

void ScreenSizedPicture::releasePixels()
{
    if (fetch == nullptr || ! holdsPixels())
        return;
    copy = {};
    full = {};
    copyOrigin = {};
    copyWidth = copyFrameHeight = 0;
    if (released != nullptr)
        released();
}

void ScreenSizedPicture::holdFullPicture()
{
    if (fetch == nullptr || copy.isValid() || full.isValid())
        return;
    full = fetch();
    // With workers, a picture not fetched yet is fetched by the worker that makes its copy.
    if (notFetchedYet && ! (makesCopiesOnWorkers() && name.isNotEmpty()))
    {
        notFetchedYet = false;
        width = full.getWidth();
        height = full.getHeight();
    }
}

juce::Image ScreenSizedPicture::resample (const juce::Image& picture, int frameCount, int newWidth, int newFrameHeight, int bands,
                                          juce::Rectangle<int> part)
{
    const int count = juce::jmax (1, frameCount);
    const int frameHeight = picture.getHeight() / count;
    const juce::Rectangle<int> whole (0, 0, newWidth, newFrameHeight * count);
    part = part.isEmpty() ? whole : part.getIntersection (whole);
    if (part.isEmpty())
        return juce::Image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    // The renderer's own draw for what the resampler leaves to it (a scale at which it only copies, pixels
    // of one channel), of the whole copy; the resampler writes every pixel of the part, which needs no
    // clearing then.
    const bool resampled = PictureResampler::canScale (picture.getClippedImage ({ 0, 0, picture.getWidth(), frameHeight }), newWidth,
                                                       newFrameHeight);
    if (! resampled && part != whole)
        return resample (picture, count, newWidth, newFrameHeight, bands).getClippedImage (part).createCopy();
    juce::Image made (juce::Image::ARGB, part.getWidth(), part.getHeight(), ! resampled, juce::SoftwareImageType());
    // Each band of rows is drawn by its own thread into the same pixels. A row's pixels depend only on the
    // row (each row is resampled on its own), so the bands together give exactly the pixels one pass gives.
    const juce::Image::BitmapData target (made, juce::Image::BitmapData::readWrite);
    Corvane::PixelMemory::mapForWriting (target.data, static_cast<size_t> (target.lineStride) * static_cast<size_t> (target.height));
    const auto drawBand = [&] (int top, int bottom) {
        if (resampled)
        {
            for (int f = top / newFrameHeight; f < count && f * newFrameHeight < bottom; ++f)
            {
                const juce::Image::BitmapData source (picture, 0, f * frameHeight, picture.getWidth(), frameHeight);
                const int from = juce::jmax (top, f * newFrameHeight), to = juce::jmin (bottom, (f + 1) * newFrameHeight);
                PictureResampler::draw (source, newWidth, newFrameHeight, f * newFrameHeight, { part.getX(), from, part.getWidth(), to - from },
                                        target, part.getPosition());
            }
            return;
        }
        juce::Image band (new BorrowedPixels (target));
        juce::Graphics out (band);
        out.reduceClipRegion (0, top, newWidth, bottom - top);
        for (int f = top / newFrameHeight; f < count && f * newFrameHeight < bottom; ++f)
        {
            // Clipped to the frame first: otherwise each frame is clipped against the whole strip.
            const juce::Graphics::ScopedSaveState state (out);
            out.reduceClipRegion (0, f * newFrameHeight, newWidth, newFrameHeight);
            out.drawImage (picture, 0, f * newFrameHeight, newWidth, newFrameHeight, 0, f * frameHeight, picture.getWidth(),
                           frameHeight);
        }
    };
    // Bands of fewer than 64 rows are not worth a thread.
    const int used = juce::jlimit (1, juce::jmax (1, part.getHeight() / 64), bands);
    runOnThreads (used, [&] (int b) {
        drawBand (part.getY() + part.getHeight() * b / used, part.getY() + part.getHeight() * (b + 1) / used);
    });
    return made;
}

juce::Rectangle<int> ScreenSizedPicture::findVisibleBounds (const juce::Image& image)
{
    if (! image.isValid())
        return {};
    if (image.getFormat() != juce::Image::ARGB)
        return image.getBounds();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (row[x].getAlpha() == 0)
                continue;
            left = juce::jmin (left, x);
            right = juce::jmax (right, x);
            top = juce::jmin (top, y);
            bottom = y;
            x = right; // the pixels up to the right edge found so far change nothing
        }
    }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

std::vector<std::pair<juce::String, size_t>> ScreenSizedPicture::describeSharedCopies()
{
    std::vector<std::pair<juce::String, size_t>> described;
    for (const auto& [key, shared] : sharedCopies())
        described.emplace_back (key, static_cast<size_t> (shared.copy.getWidth()) * static_cast<size_t> (shared.copy.getHeight()) * 4u);
    return described;
}

void ScreenSizedPicture::releaseUnusedCopies()
{
    auto& shared = sharedCopies();
    std::vector<juce::Image> unused;
    for (auto it = shared.begin(); it != shared.end();)
    {
        if (it->second.copy.getReferenceCount() <= 1 && ! it->second.untaken)
        {
            unused.push_back (std::move (it->second.copy));
            it = shared.erase (it);
        }
        else
            ++it;
    }
    letGoElsewhere (std::move (unused));
}

void ScreenSizedPicture::forgetUntakenCopies()
{
    auto& workers = copyWorkers();
    ++workers.epoch;
    for (auto& [key, shared] : sharedCopies())
        shared.untaken = false;
}

void ScreenSizedPicture::holdFullPicturesWhileSizesChange (int restMs)
{
    auto& workers = copyWorkers();
    workers.sizeChangedMs = juce::Time::getMillisecondCounter();
    if (! std::exchange (workers.holding, true))
        juce::Timer::callAfterDelay (restMs, [restMs] { letGoOfHeldPicturesOnceRested (restMs); });
}

void ScreenSizedPicture::makeCopiesOnWorkers (int threads, std::function<void()> copiesArrived)
{
    auto& workers = copyWorkers();
    workers.holding = false;
    workers.heldFull.clear();
    for (auto* pool : { &workers.pool, &workers.quietPool })
        if (*pool != nullptr)
        {
            (*pool)->removeAllJobs (true, 10000);
            pool->reset();
        }
    ++workers.generation;
    workers.pending.clear();
    workers.paintOwed = false;
    workers.copiesArrived = std::move (copiesArrived);
    if (threads <= 0)
        return;
    // The workers for the copies a draw waits for leave one core to the message thread (on a machine of more
    // than one); each copy is drawn in bands, so that the last copy of a new size is not made on one core.
    const int cores = usableCores();
    const int poolThreads = juce::jmax (1, juce::jmin (threads, cores - 1));
    workers.bandsPerCopy = juce::jlimit (1, pictureThreads(), (cores + poolThreads - 1) / poolThreads);
    workers.pool = std::make_unique<juce::ThreadPool> (poolThreads, 0, juce::Thread::Priority::normal);
    workers.quietPool = std::make_unique<juce::ThreadPool> (threads, 0, juce::Thread::Priority::low);
}

bool ScreenSizedPicture::makesCopiesOnWorkers()
{
    return copyWorkers().pool != nullptr;
}

int ScreenSizedPicture::getCopiesInTheMaking()
{
    return static_cast<int> (copyWorkers().pending.size());
}

int ScreenSizedPicture::getCopiesAwaited()
{
    const auto& pending = copyWorkers().pending;
    return static_cast<int> (std::count_if (pending.begin(), pending.end(), [] (const auto& p) { return p.second.paint; }));
}

int ScreenSizedPicture::getCopiesMadeOnMessageThread()
{
    return copiesOnMessageThread.load();
}

ScreenSizedPicture::QuietRequests::QuietRequests()
{
    ++copyWorkers().quietRequests;
}

ScreenSizedPicture::QuietRequests::~QuietRequests()
{
    --copyWorkers().quietRequests;
}
