#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <corvane_gui_basics/RunOnThreads.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
struct SharedCopy
{
    juce::Image copy;
    juce::Point<int> origin;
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
    if (notFetchedYet)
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
        makeCopy (wanted, wantedFrame);
    if (! copy.isValid())
        return false;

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

void ScreenSizedPicture::makeCopy (int newWidth, int newFrameHeight)
{
    const juce::String key = name + "|" + juce::String (newWidth) + "|" + juce::String (newFrameHeight) + "|" + juce::String (frames);
    auto& shared = sharedCopies();
    if (name.isNotEmpty())
    {
        const auto found = shared.find (key);
        if (found != shared.end())
        {
            copy = found->second.copy;
            copyOrigin = found->second.origin;
            copyWidth = newWidth;
            copyFrameHeight = newFrameHeight;
            if (fetch != nullptr && full.isValid())
            {
                full = {};
                if (released != nullptr)
                    released();
            }
            return;
        }
    }

    if (! full.isValid() && fetch != nullptr)
        full = fetch();
    if (! full.isValid())
        return;

    juce::Image made = resample (full, frames, newWidth, newFrameHeight, pictureThreads());
    juce::Point<int> origin;
    if (frames == 1)
    {
        // Only the visible rectangle is kept: a lamp drawn over the whole panel keeps only the lamp.
        const auto visible = findVisibleBounds (made);
        if (visible.isEmpty())
            made = juce::Image (juce::Image::ARGB, 1, 1, true);
        else if (visible != made.getBounds())
            made = made.getClippedImage (visible).createCopy();
        origin = visible.getPosition();
    }

    copy = made;
    copyOrigin = origin;
    copyWidth = newWidth;
    copyFrameHeight = newFrameHeight;
    if (name.isNotEmpty())
    {
        releaseUnusedCopies();
        shared[key] = { copy, origin };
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
    if (notFetchedYet)
    {
        notFetchedYet = false;
        width = full.getWidth();
        height = full.getHeight();
    }
}

juce::Image ScreenSizedPicture::resample (const juce::Image& picture, int frameCount, int newWidth, int newFrameHeight, int bands)
{
    const int count = juce::jmax (1, frameCount);
    const int frameHeight = picture.getHeight() / count;
    const int total = newFrameHeight * count;
    juce::Image made (juce::Image::ARGB, newWidth, total, true);
    // Each band of rows is drawn by its own thread into the same pixels. A row's pixels depend only on the
    // row (the resampler walks each row on its own), so the bands together give exactly the pixels one
    // pass gives.
    const juce::Image::BitmapData target (made, juce::Image::BitmapData::readWrite);
    const auto drawBand = [&] (int top, int bottom) {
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
    const int used = juce::jlimit (1, juce::jmax (1, total / 64), bands);
    runOnThreads (used, [&] (int b) { drawBand (total * b / used, total * (b + 1) / used); });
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
    for (auto it = shared.begin(); it != shared.end();)
        it = it->second.copy.getReferenceCount() <= 1 ? shared.erase (it) : std::next (it);
}
