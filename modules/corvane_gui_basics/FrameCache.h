#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <thread>

/** Keeps the frame a component painted last, and shows it stretched while the component's size changes.

    At an unchanged size it works as JUCE's image cache of a component: only the areas repainted are painted
    again into the frame, and the frame is drawn. When the size changes (a drag of the window's corner, the
    window manager), every paint draws the last frame stretched to the new size with the nearest pixels (a few
    milliseconds for a whole window) instead of painting every control at each size. At the first new size,
    and then whenever the size has rested for a moment, the component is painted once without drawing (PictureRequestContext), so that its pictures
    ask for their copies at the new size; when the copies it waits for have arrived (or after `maxWaitMs`), the
    frame at the new size is painted band by band, one band per turn of the message loop, each of a height that
    takes about `bandMs`, and shown once whole. Pictures that arrive later are painted in bands the same way.
    The frame, the one being painted and the stretched one are parts of three images kept from size to size
    and mapped whole before the window first shows: a new window-sized image costs the message thread a
    page fault per 4 kB (tens of milliseconds on a virtual machine), and giving one back as long again.
    Message thread only. */
class FrameCache : public juce::CachedComponentImage, private juce::Timer
{
public:
    struct Timing
    {
        int restMs = 15;     ///< how long the size must rest before the pictures at it are asked for
        int maxWaitMs = 1500; ///< how long the new frame waits for the pictures it asked for
        int bandMs = 12;     ///< what one band of the new frame should cost to paint
    };

    /** `copiesAwaited` tells how many picture copies the component's paint waits for (0 when none). */
    FrameCache (juce::Component& owner, std::function<int()> copiesAwaited, Timing timing);
    FrameCache (juce::Component& owner, std::function<int()> copiesAwaited);
    ~FrameCache() override;

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    /** Paints the whole frame now at `scale` physical pixels a unit (before the component first shows, so
        that its first paint only draws the frame), and readies the images the frames of other sizes are
        painted and stretched into, for every size up to the largest display's. */
    void paintAhead (float scale);

    /** The component's size has changed (its children laid out): the pictures of the first size of a change
        are asked for now, so that the workers make them while the window waits for its next refresh and
        sends the stretched frame. Without it, the paint at the new size asks for them once that frame is
        drawn (which leaves the processor to the message thread meanwhile). */
    void sizeChanged();

    /** Pictures the paint waited for have arrived: the frame is painted again in bands and then shown. */
    void repaintInBands();

    /** Whether the frame shown is the one painted at the component's size (false while a stretched one is). */
    bool showsExactFrame() const { return frame.isValid() && ! stretching; }

    /** `frame` scaled to `width` x `height` with the nearest pixels (an ARGB image). */
    static juce::Image stretch (const juce::Image& frame, int width, int height);
    /** The same into `target` (ARGB, of the size wanted). */
    static void stretchInto (const juce::Image& frame, juce::Image& target);

private:
    void timerCallback() override;
    /** Paints the parts of `image` outside `valid` (the component's coordinates, at `scale`). */
    void paintInto (juce::Image& image, float scale, const juce::RectangleList<int>& valid, juce::Rectangle<int> clip);
    void draw (juce::Graphics& g, const juce::Image& image);
    /** The component shows at a size other than its frame's (physical pixels at `scale`); `askNow`: the
        pictures of the first size of a change are asked for here rather than after its paint. */
    void changeSize (juce::Point<int> size, float scale, bool askNow);
    /** Paints the component without drawing at the size wanted, so that its pictures ask for their copies. */
    void askForPictures();
    void paintNextBand();
    /** Shows the component's area again without marking the frame as stale. */
    void showAgain();
    /** The top-left `width` x `height` of `space`, which is made larger first when it is too small. */
    static juce::Image partOf (juce::Image& space, int width, int height);
    /** Maps the three spaces' memory on a thread of its own (the message thread goes on meanwhile). */
    void mapSpaces();

    juce::Component& owner;
    const std::function<int()> copiesAwaited;
    const Timing timing;

    juce::Image frame;                 ///< the last frame painted at a size of the component, in physical pixels (a part of `frameSpace`)
    juce::Image frameSpace, nextSpace; ///< kept from size to size, swapped when a new frame is whole
    juce::RectangleList<int> validArea; ///< what of `frame` is up to date
    juce::Image stretched;             ///< `frame` stretched to the size shown now (a part of `stretchSpace`)
    juce::Image stretchSpace;          ///< kept from size to size: a new window-sized image costs page faults
    bool stretching = false;           ///< whether the size shown differs from `frame`'s

    juce::Point<int> wantedSize;       ///< the physical size asked for last
    float wantedScale = 1.0f;
    juce::uint32 sizeChangedMs = 0, askedMs = 0;
    bool asked = false;
    bool askedWhileStretching = false; ///< whether the pictures were asked for since the size began to change

    juce::Image next;                  ///< the frame being painted in bands (a part of `nextSpace`)
    juce::RectangleList<int> nextDone; ///< its bands painted so far
    int bandHeight = 64;               ///< rows of the component a band covers
    juce::RectangleList<int> invalidatedWhilePainting; ///< repainted since the last paint into a frame began
    std::thread mapping;               ///< maps the spaces' memory

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameCache)
};
