#include <corvane_gui_basics/FrameCache.h>

#include <corvane_gui_basics/PictureRequestContext.h>

#include <corvane_core/images/PixelMemory.h>

#include <cstring>
#include <system_error>
#include <vector>

namespace
{
/** Maps every page of an image's pixels for writing, leaving what they hold as it is (any thread: asking
    for the pixels only to read them tells no one of a change). */
void mapWholeImage (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    Corvane::PixelMemory::mapForWriting (data.data, static_cast<size_t> (data.lineStride) * static_cast<size_t> (data.height));
}
} // namespace

FrameCache::FrameCache (juce::Component& component, std::function<int()> awaited, Timing timingToUse)
    : owner (component), copiesAwaited (std::move (awaited)), timing (timingToUse)
{
}

FrameCache::FrameCache (juce::Component& component, std::function<int()> awaited)
    : FrameCache (component, std::move (awaited), Timing())
{
}

FrameCache::~FrameCache()
{
    stopTimer();
    if (mapping.joinable())
        mapping.join();
}

void FrameCache::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const juce::Point<int> size (juce::roundToInt (static_cast<float> (bounds.getWidth()) * scale),
                                 juce::roundToInt (static_cast<float> (bounds.getHeight()) * scale));
    if (size.x <= 0 || size.y <= 0)
        return;
    if (! frame.isValid())
    {
        frame = partOf (frameSpace, size.x, size.y);
        frame.clear (frame.getBounds());
        validArea.clear();
        wantedSize = size;
        wantedScale = scale;
    }
    if (frame.getWidth() == size.x && frame.getHeight() == size.y)
    {
        // The frame's own size (again): what was repainted is painted into it, as the component would be.
        stretching = false;
        stretched = {};
        wantedSize = size;
        wantedScale = scale;
        if (next.isValid() && (next.getWidth() != size.x || next.getHeight() != size.y))
            next = {};
        paintInto (frame, scale, validArea, bounds);
        validArea = bounds;
        validArea.subtract (invalidatedWhilePainting);
        draw (g, frame);
        return;
    }
    // Another size: the last frame stretched, until the frame at this size has been painted. Its pictures
    // are asked for after it is drawn and sent, unless they were when the size changed.
    changeSize (size, scale, false);
    if (stretched.getWidth() != size.x || stretched.getHeight() != size.y)
    {
        stretched = partOf (stretchSpace, size.x, size.y);
        stretchInto (frame, stretched);
    }
    draw (g, stretched);
}

void FrameCache::sizeChanged()
{
    if (! frame.isValid())
        return;
    const auto bounds = owner.getLocalBounds();
    const juce::Point<int> size (juce::roundToInt (static_cast<float> (bounds.getWidth()) * wantedScale),
                                 juce::roundToInt (static_cast<float> (bounds.getHeight()) * wantedScale));
    // Back at the frame's own size, the next paint takes it as it is.
    if (size.x > 0 && size.y > 0 && (size.x != frame.getWidth() || size.y != frame.getHeight()))
        changeSize (size, wantedScale, true);
}

void FrameCache::changeSize (juce::Point<int> size, float scale, bool askNow)
{
    if (! stretching)
        askedWhileStretching = false;
    if (size != wantedSize || scale != wantedScale)
    {
        wantedSize = size;
        wantedScale = scale;
        sizeChangedMs = juce::Time::getMillisecondCounter();
        asked = false;
        next = {};
        nextDone.clear();
    }
    stretching = true;
    if (askNow && ! askedWhileStretching)
        askForPictures();
    if (! isTimerRunning())
        startTimer (juce::jmax (1, timing.restMs / 3));
}

bool FrameCache::invalidateAll()
{
    validArea.clear();
    nextDone.clear();
    invalidatedWhilePainting.add (owner.getLocalBounds());
    return true;
}

bool FrameCache::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    nextDone.subtract (area);
    invalidatedWhilePainting.add (area);
    return true;
}

void FrameCache::releaseResources()
{
    stopTimer();
    frame = stretched = next = {};
    frameSpace = nextSpace = stretchSpace = {};
    validArea.clear();
    nextDone.clear();
    stretching = false;
}

void FrameCache::paintAhead (float scale)
{
    const auto bounds = owner.getLocalBounds();
    const juce::Point<int> size (juce::roundToInt (static_cast<float> (bounds.getWidth()) * scale),
                                 juce::roundToInt (static_cast<float> (bounds.getHeight()) * scale));
    if (size.x <= 0 || size.y <= 0)
        return;
    // Room for the frames of every size the component may take on a display here, mapped meanwhile.
    juce::Point<int> largest = size;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        largest = { juce::jmax (largest.x, juce::roundToInt (static_cast<float> (display.totalArea.getWidth()) * scale)),
                    juce::jmax (largest.y, juce::roundToInt (static_cast<float> (display.totalArea.getHeight()) * scale)) };
    frame = stretched = next = {};
    for (auto* space : { &frameSpace, &nextSpace, &stretchSpace })
        if (space->getWidth() < largest.x || space->getHeight() < largest.y)
            *space = juce::Image (juce::Image::ARGB, largest.x, largest.y, false, juce::SoftwareImageType());
    mapSpaces();
    frame = partOf (frameSpace, size.x, size.y);
    frame.clear (frame.getBounds());
    validArea.clear();
    paintInto (frame, scale, validArea, bounds);
    validArea = bounds;
    wantedSize = size;
    wantedScale = scale;
    stretching = false;
}

void FrameCache::repaintInBands()
{
    if (! frame.isValid())
    {
        owner.repaint();
        return;
    }
    if (stretching && ! next.isValid())
        return; // the frame at the new size waits for its pictures already
    if (! next.isValid())
    {
        next = partOf (nextSpace, frame.getWidth(), frame.getHeight());
        next.clear (next.getBounds());
    }
    nextDone.clear();
    startTimer (1);
}

void FrameCache::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (! next.isValid())
    {
        if (! stretching)
        {
            stopTimer();
            return;
        }
        if (! asked)
        {
            // The first size of a change is asked for at once (its pictures are fetched meanwhile, and the
            // sizes after it resampled from them); the others once the size has rested.
            if (askedWhileStretching && static_cast<int> (now - sizeChangedMs) < timing.restMs)
                return;
            askForPictures();
            startTimer (1);
            return;
        }
        if (copiesAwaited != nullptr && copiesAwaited() > 0 && static_cast<int> (now - askedMs) < timing.maxWaitMs)
            return;
        next = partOf (nextSpace, wantedSize.x, wantedSize.y);
        next.clear (next.getBounds());
        nextDone.clear();
    }
    paintNextBand();
}

void FrameCache::askForPictures()
{
    // Painted without drawing: the pictures ask for their copies at the new size.
    PictureRequestContext context (wantedScale);
    juce::Graphics g (context);
    owner.paintEntireComponent (g, true);
    askedWhileStretching = true;
    asked = true;
    askedMs = juce::Time::getMillisecondCounter();
}

void FrameCache::paintNextBand()
{
    const auto bounds = owner.getLocalBounds();
    if (juce::roundToInt (static_cast<float> (bounds.getWidth()) * wantedScale) != next.getWidth()
        || juce::roundToInt (static_cast<float> (bounds.getHeight()) * wantedScale) != next.getHeight())
    {
        // The size changed again since: its paint starts over.
        next = {};
        return;
    }
    juce::RectangleList<int> left (bounds);
    left.subtract (nextDone);
    if (! left.isEmpty())
    {
        const auto area = left.getBounds();
        const auto band = area.withHeight (juce::jmin (bandHeight, area.getHeight()));
        const double started = juce::Time::getMillisecondCounterHiRes();
        paintInto (next, wantedScale, nextDone, band);
        nextDone.add (band);
        nextDone.subtract (invalidatedWhilePainting);
        // The next band takes about the time a band should, from what this one took.
        const double took = juce::Time::getMillisecondCounterHiRes() - started;
        if (took > 0.5)
            bandHeight = juce::jlimit (juce::jmax (8, bandHeight / 2), bandHeight * 2,
                                       juce::roundToInt (bandHeight * timing.bandMs / took));
        else
            bandHeight *= 2;
        bandHeight = juce::jlimit (8, juce::jmax (8, bounds.getHeight()), bandHeight);
        left = juce::RectangleList<int> (bounds);
        left.subtract (nextDone);
    }
    if (! left.isEmpty())
        return;
    // The old frame's space takes the next new frame.
    frame = std::exchange (next, {});
    std::swap (frameSpace, nextSpace);
    validArea = bounds;
    nextDone.clear();
    stretching = false;
    stretched = {};
    stopTimer();
    showAgain();
}

void FrameCache::paintInto (juce::Image& image, float scale, const juce::RectangleList<int>& valid, juce::Rectangle<int> clip)
{
    // What a control repaints while it is painted is painted again (the caller takes it off what is done).
    invalidatedWhilePainting.clear();
    juce::Graphics g (image);
    auto& context = g.getInternalContext();
    context.addTransform (juce::AffineTransform::scale (scale));
    context.clipToRectangle (clip);
    for (const auto& area : valid)
        context.excludeClipRectangle (area);
    if (context.isClipEmpty())
        return;
    if (! owner.isOpaque())
    {
        context.setFill (juce::Colours::transparentBlack);
        context.fillRect (clip, true);
        context.setFill (juce::Colours::black);
    }
    owner.paintEntireComponent (g, true);
}

void FrameCache::draw (juce::Graphics& g, const juce::Image& image)
{
    const auto bounds = owner.getLocalBounds();
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (static_cast<float> (bounds.getWidth()) / static_cast<float> (image.getWidth()),
                                                          static_cast<float> (bounds.getHeight()) / static_cast<float> (image.getHeight())),
                            false);
}

void FrameCache::showAgain()
{
    if (auto* parent = owner.getParentComponent())
        parent->repaint (owner.getBounds());
    else if (auto* peer = owner.getPeer())
        peer->repaint (owner.getLocalBounds());
}

juce::Image FrameCache::partOf (juce::Image& space, int width, int height)
{
    if (space.getWidth() < width || space.getHeight() < height)
    {
        // Larger than asked for, so that a size growing step by step does not make a new one at each step.
        space = juce::Image (juce::Image::ARGB, juce::jmax (space.getWidth(), width + width / 4),
                             juce::jmax (space.getHeight(), height + height / 4), false, juce::SoftwareImageType());
        mapWholeImage (space);
    }
    return space.getClippedImage ({ 0, 0, width, height });
}

void FrameCache::mapSpaces()
{
    if (mapping.joinable())
        mapping.join();
    // The thread holds the images (their memory stays while it maps it) and only maps the pages, which
    // leaves what they hold as it is: the message thread may paint into them meanwhile.
    try
    {
        mapping = std::thread ([spaces = std::vector<juce::Image> { frameSpace, nextSpace, stretchSpace }] {
            for (const auto& space : spaces)
                mapWholeImage (space);
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the pages are mapped as they are first written.
    }
}

juce::Image FrameCache::stretch (const juce::Image& source, int width, int height)
{
    juce::Image out (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    stretchInto (source, out);
    return out;
}

void FrameCache::stretchInto (const juce::Image& source, juce::Image& out)
{
    const juce::Image copy = source.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData from (copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (out, juce::Image::BitmapData::writeOnly);
    const int sourceWidth = copy.getWidth(), sourceHeight = copy.getHeight();
    // Each pixel takes the source pixel its centre falls in.
    std::vector<int> columns (static_cast<size_t> (out.getWidth()));
    for (int x = 0; x < out.getWidth(); ++x)
        columns[static_cast<size_t> (x)] = juce::jmin (sourceWidth - 1, static_cast<int> ((2 * static_cast<juce::int64> (x) + 1) * sourceWidth / (2 * out.getWidth())));
    int lastRow = -1;
    for (int y = 0; y < out.getHeight(); ++y)
    {
        const int row = juce::jmin (sourceHeight - 1, static_cast<int> ((2 * static_cast<juce::int64> (y) + 1) * sourceHeight / (2 * out.getHeight())));
        auto* dest = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
        if (row == lastRow)
        {
            std::memcpy (dest, to.getLinePointer (y - 1), static_cast<size_t> (out.getWidth()) * sizeof (juce::uint32));
            continue;
        }
        const auto* src = reinterpret_cast<const juce::uint32*> (from.getLinePointer (row));
        for (int x = 0; x < out.getWidth(); ++x)
            dest[x] = src[columns[static_cast<size_t> (x)]];
        lastRow = row;
    }
}
