/*
 * Resizes a target component from a corner grip without doing so inside each drag event. Dragging
 * only records the wanted bounds and triggers an async update, so several drags before the next
 * update collapse into one resize to the latest size.
 */
#include <corvane_gui_basics/DeferredCornerResizer.h>

DeferredCornerResizer::DeferredCornerResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer* boundsConstrainer)
    : target (componentToResize), constrainer (boundsConstrainer)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
}

DeferredCornerResizer::~DeferredCornerResizer()
{
    cancelPendingUpdate();
}

void DeferredCornerResizer::paint (juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

bool DeferredCornerResizer::hitTest (int x, int y)
{
    // The triangle below the diagonal, as the usual corner takes it.
    if (getWidth() <= 0)
        return false;
    // For a 20 × 20 grip at x 5, yAtX is 15 and the quarter-height margin accepts y from 10 down.
    const int yAtX = getHeight() - (getHeight() * x / getWidth());
    return y >= yAtX - getHeight() / 4;
}

void DeferredCornerResizer::mouseDown (const juce::MouseEvent&)
{
    originalBounds = wanted = target.getBounds();
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void DeferredCornerResizer::mouseDrag (const juce::MouseEvent& e)
{
    // Computed from the bounds at mouse down, so skipped updates or constrained sizes do not
    // accumulate error.
    wanted = originalBounds.withSize (originalBounds.getWidth() + e.getDistanceFromDragStartX(),
                                      originalBounds.getHeight() + e.getDistanceFromDragStartY());
    triggerAsyncUpdate();
}

void DeferredCornerResizer::mouseUp (const juce::MouseEvent&)
{
    // Applies a still pending size before the constrainer hears that resizing ended.
    handleUpdateNowIfNeeded();
    if (constrainer != nullptr)
        constrainer->resizeEnd();
}

void DeferredCornerResizer::handleAsyncUpdate()
{
    // The flags say that the bottom and right edges are moving, not top or left.
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (&target, wanted, false, false, true, true);
    else
        target.setBounds (wanted);
}
