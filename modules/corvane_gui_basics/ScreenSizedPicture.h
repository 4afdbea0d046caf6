#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

/** A picture kept at the size it is drawn on screen.

    The window's pictures are stored at twice the reference resolution and drawn smaller (a quarter of
    the pixels, or less, at the usual window sizes). This keeps a copy resampled once to the pixels the
    picture covers on the screen, made again only when that size changes, and draws that copy: painting
    costs a copy of the covered pixels, not a resampling of the whole picture.

    Given a way to fetch the full picture again, it lets go of the full picture once the screen-sized
    copy is made, so that a picture costs memory only at its drawn size; the full picture is fetched
    again when the drawn size changes. Copies of one named picture at one size are shared by every
    holder. A single picture's copy keeps only the rectangle around its visible pixels.

    A film strip (frames stacked vertically, each of the picture's full width) is resampled frame by
    frame, so no frame bleeds into its neighbour. Message thread only. */
class ScreenSizedPicture
{
public:
    /** Gives the full picture again (an invalid image when it is gone). */
    using Fetch = std::function<juce::Image()>;

    ScreenSizedPicture() = default;

    /** A picture whose full size is kept for as long as this holds it. */
    explicit ScreenSizedPicture (const juce::Image& full, int frameCount = 1);

    /** A picture that can be fetched again: the full picture is let go once a screen-sized copy of it
        exists. `name` identifies it among the pictures whose copies are shared; `released` (optional)
        runs each time the full picture has been let go. */
    ScreenSizedPicture (const juce::Image& full, int frameCount, const juce::String& name, Fetch fetch,
                        std::function<void()> released = {});

    /** A single picture fetched only when it is first drawn (a page that is never shown never decodes
        it); otherwise as above. */
    ScreenSizedPicture (const juce::String& name, Fetch fetch, std::function<void()> released = {});

    /** Whether there is a picture to draw (true for a picture not fetched yet). */
    bool isValid() const { return notFetchedYet || (width > 0 && height > 0); }
    /** The full picture's size in its own pixels, held or not (0 while not fetched yet). */
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getFrameCount() const { return frames; }

    /** Draws frame `frame` (0 for a single picture) stretched over `area`, in the context's current
        coordinates, with the context's opacity; false when there is no picture to draw. */
    bool draw (juce::Graphics& g, juce::Rectangle<float> area, int frame = 0);

    /** Gets the copy that a draw over `area` at `scale` physical pixels a unit would draw, without
        drawing: asked of the workers while they make copies, made here otherwise. */
    void prepare (juce::Rectangle<float> area, float scale);

    /** The pixels to test for hits: the full picture while it is held, else the screen-sized copy
        (a strip of the same frames). `frameHeight` receives the height of one of its frames. */
    juce::Image getPixelsForHitTest (int& frameHeight) const;

    /** The full picture while it is held (invalid once let go). */
    const juce::Image& getFullPicture() const { return full; }
    /** The screen-sized copy drawn last (its visible rectangle for a single picture); invalid before. */
    const juce::Image& getScreenCopy() const { return copy; }

    /** Lets go of the screen-sized copy and of the full picture, for a picture that can be fetched again
        (a page that is hidden): it then holds no pixels, and the next draw fetches the full picture and
        makes the copy again, the same as before. Nothing for a picture without a way to fetch it. */
    void releasePixels();

    /** Fetches the full picture now when there is no copy to draw, so that the next draw only resamples
        it (the caller may have it decoded on other threads first). */
    void holdFullPicture();

    /** Whether any pixels are held (the full picture or a screen-sized copy). */
    bool holdsPixels() const { return full.isValid() || copy.isValid(); }

    /** The rectangle around the pixels of an ARGB picture that are not fully transparent (empty when
        there are none). */
    static juce::Rectangle<int> findVisibleBounds (const juce::Image& picture);

    /** The shared copies held now, by "<name>|<width>|<frame height>|<frames>", with their pixel bytes. */
    static std::vector<std::pair<juce::String, size_t>> describeSharedCopies();

    /** The picture (a strip of `frameCount` frames stacked vertically) resampled to frames of
        `copyWidth` x `copyFrameHeight`, drawn by up to `bands` threads at once (each its own rows): of that
        copy only the rectangle `part` when one is given. */
    static juce::Image resample (const juce::Image& picture, int frameCount, int copyWidth, int copyFrameHeight, int bands = 1,
                                 juce::Rectangle<int> part = {});

    /** Lets go of every shared copy nobody holds any more (copies made on workers that no draw has taken
        yet stay, until forgetUntakenCopies()). */
    static void releaseUnusedCopies();

    /** Makes the copies that draws ask for on worker threads from now on (0: on the drawing thread again, once
        the workers finished): those a draw waits for on up to `threads` (one fewer than the cores the process
        may use, at least one) at the normal priority, those asked for quietly on `threads` of low priority.
        `copiesArrived` runs on the message thread when copies that draws asked for are ready (not for requests
        made under a QuietRequests scope): once all of those asked for arrived, and meanwhile at most four
        times a second. */
    static void makeCopiesOnWorkers (int threads, std::function<void()> copiesArrived = {});
    static bool makesCopiesOnWorkers();
    /** How many copies the workers have been asked for and not yet delivered. */
    static int getCopiesInTheMaking();
    /** How many of those a draw waits for (not those asked for quietly). */
    static int getCopiesAwaited();
    /** How many copies of named pictures (the large ones, shared and fetched again) were resampled on the
        message thread since the process started. */
    static int getCopiesMadeOnMessageThread();
    /** Lets the copies made on workers that no draw has taken yet go at the next releaseUnusedCopies()
        (those made for a size the window no longer has). */
    static void forgetUntakenCopies();

    /** The window's size changes: until it has not changed for `restMs`, the full pictures the workers fetch
        for copies a draw waits for are held, so that each further size resamples them instead of decoding
        them again (a drag of the window's corner asks for a size with every turn of the message loop). Call
        it at every change. Message thread. */
    static void holdFullPicturesWhileSizesChange (int restMs = 2000);

    /** While one exists, the copies that draws ask the workers for arrive without asking for a paint (a
        page drawn off screen to have its copies made ahead). Message thread. */
    struct QuietRequests
    {
        QuietRequests();
        ~QuietRequests();
        QuietRequests (const QuietRequests&) = delete;
        QuietRequests& operator= (const QuietRequests&) = delete;
    };

private:
    void makeCopy (int copyWidth, int copyFrameHeight);
    /** Takes the shared copy at that size, if there is one; false otherwise. */
    bool takeSharedCopy (int copyWidth, int copyFrameHeight);
    /** Asks the workers for the copy at that size (true), when they make copies and this picture can be
        made there. */
    bool askWorkers (int copyWidth, int copyFrameHeight);
    juce::String copyKey (int copyWidth, int copyFrameHeight) const;
    /** A picture that can be fetched again lets go of its full-size image (once a copy or a worker holds it). */
    void letGoOfFullPicture();

    juce::Image full;
    int width = 0, height = 0, frames = 1;
    bool notFetchedYet = false;
    juce::String name;
    Fetch fetch;
    std::function<void()> released;

    juce::Image copy;            ///< the screen-sized copy (for a single picture, its visible rectangle)
    juce::Point<int> copyOrigin; ///< where the visible rectangle lies in the whole copy
    int copyWidth = 0, copyFrameHeight = 0;
};
