// JUCE's X11 declarations (the window system's display) are only visible with this set.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "utils/XEventQueueWatcher.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* jucesDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

XEventQueueWatcher::XEventQueueWatcher (juce::Component& windowToWatch)
    : attachment (&windowToWatch, [this] {
          if (eventsWaiting())
              wake.signal();
      })
{
}

bool XEventQueueWatcher::eventsWaiting()
{
    ::Display* display = jucesDisplay();
    if (display == nullptr)
        return false;
    // Counts the events of both client-side queues (Xlib's own, and XCB's below it, where a request that
    // waits for a reply leaves the events read with it) and reads what the socket holds, without blocking.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading) > 0;
}

bool XEventQueueWatcher::dispatchQueuedEvents()
{
    if (! eventsWaiting())
        return false;
    // The loop's own handler for the connection: it takes every queued event, as when the socket wakes it.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (jucesDisplay()));
    return true;
}

void XEventQueueWatcher::sendRequests()
{
    ::Display* display = jucesDisplay();
    if (display == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xFlush (display);
}

void XEventQueueWatcher::finishPaints (juce::ComponentPeer& peer)
{
    ::Display* display = jucesDisplay();
    if (display == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
    juce::XWindowSystem::getInstance()->processPendingPaintsForWindow (
        static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle())));
}
