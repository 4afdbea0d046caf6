#include "utils/NativeWindowBackground.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace NativeWindowBackground
{
namespace
{
/** A channel value 0..255 placed into a mask of contiguous bits, scaled to its width. */
unsigned long toMask (juce::uint8 value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    return ((static_cast<unsigned long> (value) * top + 127ul) / 255ul) << shift;
}
} // namespace

unsigned long pixelFor (juce::Colour colour, unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth)
{
    unsigned long pixel = toMask (colour.getRed(), redMask) | toMask (colour.getGreen(), greenMask)
                          | toMask (colour.getBlue(), blueMask);
    // A window with an alpha channel: the bits above the colour channels are its opacity.
    if (depth == 32)
        pixel |= ~(redMask | greenMask | blueMask) & 0xfffffffful;
    return pixel;
}

bool set (juce::ComponentPeer& peer, juce::Colour colour)
{
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
    if (window == 0)
        return false;
    // A connection of its own: window attributes belong to the window, whichever client changes them.
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes (display, window, &attributes) != 0 && attributes.visual != nullptr;
    if (found)
    {
        XSetWindowBackground (display, window,
                              pixelFor (colour.withAlpha (1.0f), attributes.visual->red_mask, attributes.visual->green_mask,
                                        attributes.visual->blue_mask, attributes.depth));
        XSync (display, False);
    }
    XCloseDisplay (display);
    return found;
}
} // namespace NativeWindowBackground
