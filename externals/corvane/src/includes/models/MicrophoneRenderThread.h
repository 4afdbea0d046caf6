#pragma once

namespace Corvane
{

/** The process-wide worker that renders the cabinet engines' microphone positions away from the audio
    thread.

    A client (a cabinet engine) registers while it lives. The worker runs while at least one client is
    registered and asks every client, about once a millisecond while positions are changing, to do
    whatever rendering is pending; the client hands its results to the audio thread through its own
    lock-free hand-over. After half a second without a rendering the worker sleeps until a client calls
    wake() (when it is given a new position or filter), looking again every quarter of a second only for
    a rendering that had to wait for the audio thread. A client's audio side only publishes atomics and
    calls wake(), which is real-time safe.
*/
class MicrophoneRenderThread
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        /** Does the pending rendering, if any (worker thread). Returns true when something was rendered. */
        virtual bool renderPendingChanges() = 0;
    };

    /** Registers a client; the worker starts with the first one. */
    static void add (Client& client);

    /** Asks for a pass now (a client has something new to render). Any thread, the audio thread included:
        it never allocates, locks or waits. */
    static void wake() noexcept;

    /** Unregisters a client; on return the worker is not inside it and never calls it again. The worker
        stops with the last client. */
    static void remove (Client& client);

private:
    MicrophoneRenderThread() = delete;
};

} // namespace Corvane
