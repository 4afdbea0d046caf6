// An X event that JUCE's connection has already read from the socket waits in a client-side queue, with
// nothing left on the socket to wake the message loop. (Needs a display: runs under Xvfb, skips without.)
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "../StandaloneWindowFixture.h"
#include "utils/XEventQueueWatcher.h"

#include <poll.h>

#include <functional>

namespace
{
class XEventQueueWatcherTest : public StandaloneWindowFixture
{
protected:
    struct ClickTarget : juce::Component
    {
        int presses = 0;
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    static bool socketHasData (::Display* display, int timeoutMs)
    {
        pollfd descriptor { ConnectionNumber (display), POLLIN, 0 };
        return poll (&descriptor, 1, timeoutMs) > 0;
    }

    /** Another client sends the window a click; once it is on JUCE's socket, `read` (run on JUCE's
        connection, as JUCE's own calls do) takes it off the socket without handling it. */
    static ::testing::AssertionResult leaveAClickInTheQueue (juce::Component& window,
                                                             const std::function<void (::Display*)>& read)
    {
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        ::Display* sender = XOpenDisplay (nullptr);
        if (display == nullptr || sender == nullptr)
            return ::testing::AssertionFailure() << "no X connection";
        if (socketHasData (display, 0))
            return ::testing::AssertionFailure() << "events were already waiting";
        const auto windowId = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (window.getWindowHandle()));
        XEvent event {};
        event.xbutton.type = ButtonPress;
        event.xbutton.window = windowId;
        event.xbutton.root = DefaultRootWindow (sender);
        event.xbutton.button = Button1;
        event.xbutton.x = 20;
        event.xbutton.y = 20;
        event.xbutton.same_screen = True;
        XSendEvent (sender, windowId, False, ButtonPressMask, &event);
        event.xbutton.type = ButtonRelease;
        event.xbutton.state = Button1Mask;
        XSendEvent (sender, windowId, False, ButtonReleaseMask, &event);
        XSync (sender, False);
        XCloseDisplay (sender);
        if (! socketHasData (display, 2000))
            return ::testing::AssertionFailure() << "the click never reached the application's socket";
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            read (display);
        }
        if (socketHasData (display, 0))
            return ::testing::AssertionFailure() << "the click is still on the socket";
        return ::testing::AssertionSuccess();
    }

    static void show (ClickTarget& target)
    {
        target.setBounds (100, 100, 200, 150);
        target.addToDesktop (0);
        target.setVisible (true);
        for (int i = 0; i < 10; ++i) // mapped, painted and idle
            runMessageLoop();
    }
};

TEST_F (XEventQueueWatcherTest, AnEventReadOffTheSocketIsHandledAtTheNextRefresh)
{
    // Into Xlib's own queue (as JUCE's check for finished paints leaves it), or into XCB's below it (as any
    // request that waits for a reply leaves it).
    const std::function<void (::Display*)> readers[] = {
        [] (::Display* d) { XEventsQueued (d, QueuedAfterReading); },
        [] (::Display* d) { XSync (d, False); },
    };
    for (const auto& read : readers)
    {
        SCOPED_TRACE (&read == &readers[0] ? "read into Xlib's queue" : "read with a reply");
        ClickTarget target;
        XEventQueueWatcher watcher (target);
        show (target);
        ASSERT_TRUE (leaveAClickInTheQueue (target, read));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (target.presses, 1);
        EXPECT_FALSE (XEventQueueWatcher::dispatchQueuedEvents());
    }
}
} // namespace
