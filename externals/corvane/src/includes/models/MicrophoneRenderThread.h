#pragma once

namespace Corvane
{

/** The process-wide worker that renders the cabinet engines' microphone positions away from the audio
    thread.

    A client (a cabinet engine) registers while it lives. The worker runs while at least one client is
    registered and asks every client, about once a millisecond while positions are changing and every
    10 ms after half a second without a rendering, to do whatever rendering is pending; the
    client hands its results to the audio thread through its own lock-free hand-over. Nothing here is
    ever called from the audio thread: a client's audio side only publishes atomics that the next pass
    reads.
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

    /** Unregisters a client; on return the worker is not inside it and never calls it again. The worker
        stops with the last client. */
    static void remove (Client& client);

private:
    MicrophoneRenderThread() = delete;
};

} // namespace Corvane
