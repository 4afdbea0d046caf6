#pragma once

#include <corvane_components/MessageThreadSignal.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Hands X events that wait in the client library's queues to the message loop.

    The message loop learns of X events by watching the display connection's socket. Many of JUCE's own
    calls (its check for finished shared-memory paints, any request that waits for a reply) read
    everything the server has sent into the client library's queues and take out only what they look
    for: a key press, a click or a window-close request that arrived with it then waits there, the
    socket now empty, until the next event arrives from the server (often the next mouse move).

    On every display refresh of the watched component's window this looks at those queues; when something
    waits, it wakes the loop through a descriptor of its own, so the events are handled the way the
    connection's own wake-up handles them. (Not from the refresh timer's callback, during which JUCE runs
    no other timer, nor from a posted message: the save question on quitting runs a modal loop, and a
    quit requested inside a message callback that also delivers the quit message is seen by the loop only
    at its next wake-up, which may never come.) Message thread; nothing happens without an X display. */
class XEventQueueWatcher
{
public:
    explicit XEventQueueWatcher (juce::Component& windowToWatch);

    /** True when X events wait in the client library's queues (reading, without blocking, what the
        socket holds). */
    static bool eventsWaiting();

    /** Handles whatever waits in the queues now; true when something waited. */
    static bool dispatchQueuedEvents();

    /** Sends the requests the client library holds (a finished paint among them) to the X server now,
        rather than when the message loop next looks at the connection. */
    static void sendRequests();

    /** Waits until the X server has taken the window's paints sent so far (a round trip): the window does
        not paint again before it has, and the message loop, which would learn of it, may not run first. */
    static void finishPaints (juce::ComponentPeer& peer);

private:
    Corvane::juce_ext::MessageThreadSignal wake { [] { dispatchQueuedEvents(); } };
    juce::VBlankAttachment attachment;
};
