#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plain colour the windowing system paints into a window wherever the window shows area that the
    application has not painted yet: when the window first maps, and when it grows, until the
    application's own paint arrives. Without one the X server leaves such area as it was, which many
    window managers show white. */
namespace NativeWindowBackground
{
/** Gives the peer's native window that background colour; false when it cannot (no X display, no native
    window). Message thread. */
bool set (juce::ComponentPeer& peer, juce::Colour colour);

/** The pixel value of an opaque colour in a TrueColor visual with these channel masks. */
unsigned long pixelFor (juce::Colour colour, unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
                        int depth);
} // namespace NativeWindowBackground
