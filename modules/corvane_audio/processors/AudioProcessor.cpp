/*
 * Runs audio blocks through routines picked in advance for the current processing and routing
 * modes. The mode and routing setters do not write the dispatch tables; they post a request, and
 * whichever thread holds the apply token turns it into a stored mode, table entries and hook
 * calls. Process calls apply waiting requests before they load their entry. A multichannel routine
 * for a routing picks channels and calls back into the matching process call. The temporary modes
 * count samples at the end of each block and, once their duration is reached, switch to the mode
 * set to follow.
 */
#include <corvane_audio/processors/AudioProcessor.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Corvane
{

namespace
{
template <typename T>
inline void copySamples (T* destination, const T* source, int n)
{
    // memmove allows the two ranges to overlap, which matters because a caller may process in
    // place. Identical pointers need no copy, and the n > 0 test keeps a negative count from
    // turning into a huge size_t.
    if (destination != source && n > 0)
        std::memmove (destination, source, sizeof (T) * static_cast<size_t> (n));
}

template <typename T>
inline void clearSamples (T* destination, int n)
{
    if (n > 0)
        std::memset (destination, 0, sizeof (T) * static_cast<size_t> (n));
}

template <typename T>
inline void addSamples (T* destination, const T* source, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] += source[i];
}

/** Converts a duration to samples, rounding up; the result is kept inside the range of the count. */
inline int toSampleCount (double samples)
{
    if (! (samples > 0.0)) // also NaN
        return 0;
    // A double outside the range of int must not be cast, as the result is undefined, so large
    // values and infinity stop at INT_MAX here.
    if (samples >= static_cast<double> (INT_MAX))
        return INT_MAX;
    // The callers have already applied std::ceil, so the cast drops no fraction: 10 ms at 44100 Hz
    // is 441.0 and gives 441, while 10.01 ms is 441.441, arrives here as 442.0 and gives 442.
    return static_cast<int> (samples);
}
} // namespace

// Maps the sample type to its member table, so the dispatch templates are written once for both
// precisions. The language wants such specialisations declared before the first use that would
// instantiate them.
template <>
AudioProcessor::DispatchTable<float>& AudioProcessor::getTable<float>()
{
    return floatTable;
}

template <>
AudioProcessor::DispatchTable<double>& AudioProcessor::getTable<double>()
{
    return doubleTable;
}

//==============================================================================
// Trampolines: each dispatch entry is a plain function pointer, published as one atomic word, that
// calls the member routine on the object (virtual routines resolve on the object's actual class).

template <typename T>
struct AudioProcessorDispatch
{
    using Table = AudioProcessor::DispatchTable<T>;

    // The type of Routine is spelled with T, and that is what selects the float or the double
    // overload when an overloaded name such as onProcessMultichannelMono is passed. The routine is
    // a template argument, so each one gets its own static function and the table needs to hold
    // nothing but an ordinary pointer.
    template <void (AudioProcessor::*Routine) (T**, T**, int, int, int)>
    static void multichannel (AudioProcessor& p, T** ins, T** outs, int numIns, int numOuts, int n)
    {
        (p.*Routine) (ins, outs, numIns, numOuts, n);
    }

    template <void (AudioProcessor::*Routine) (T*, T*, int)>
    static void oneToOne (AudioProcessor& p, T* in, T* out, int n)
    {
        (p.*Routine) (in, out, n);
    }

    template <void (AudioProcessor::*Routine) (T*, T*, T*, int)>
    static void oneToTwo (AudioProcessor& p, T* in, T* out1, T* out2, int n)
    {
        (p.*Routine) (in, out1, out2, n);
    }

    template <void (AudioProcessor::*Routine) (T*, T*, T*, T*, int)>
    static void twoToTwo (AudioProcessor& p, T* in1, T* in2, T* out1, T* out2, int n)
    {
        (p.*Routine) (in1, in2, out1, out2, n);
    }

    // The order of the arguments is not fully checked by the types: MonoToDualMono and
    // MonoToStereo have the same type, and so have Stereo and StereoToDualMono. Swapping either
    // pair compiles and sends blocks to the other routing's routine.
    template <void (AudioProcessor::*Mono) (T*, T*, int),
              void (AudioProcessor::*MonoToDualMono) (T*, T*, T*, int),
              void (AudioProcessor::*MonoToStereo) (T*, T*, T*, int),
              void (AudioProcessor::*Stereo) (T*, T*, T*, T*, int),
              void (AudioProcessor::*StereoToDualMono) (T*, T*, T*, T*, int)>
    static void select (Table& table)
    {
        // Release pairs with the acquire load in the process calls: a thread that sees a new
        // pointer also sees what was written before it, such as a count set back to zero. The
        // entries are published one after another, not as a group, which suffices because a
        // process call loads just its own entry.
        constexpr auto order = std::memory_order_release;
        table.mono.store (&oneToOne<Mono>, order);
        table.monoToDualMono.store (&oneToTwo<MonoToDualMono>, order);
        table.monoToStereo.store (&oneToTwo<MonoToStereo>, order);
        table.stereo.store (&twoToTwo<Stereo>, order);
        table.stereoToDualMono.store (&twoToTwo<StereoToDualMono>, order);
    }

    static void selectForMode (AudioProcessor& p, AudioProcessor::ProcessingMode::Value mode)
    {
        using Mode = AudioProcessor::ProcessingMode;
        // Fills the five routing entries alone. The multichannel entry also depends on the
        // routing, so rebuildDispatchTable() and runRoutingStep() set it separately.
        auto& table = p.getTable<T>();

        switch (mode)
        {
            case Mode::Active:
                select<&AudioProcessor::onProcessMono, &AudioProcessor::onProcessMonoToDualMono,
                       &AudioProcessor::onProcessMonoToStereo, &AudioProcessor::onProcessStereo,
                       &AudioProcessor::onProcessStereoToDualMono> (table);
                break;
            case Mode::Bypass:
                select<&AudioProcessor::onProcessMonoBypass, &AudioProcessor::onProcessMonoToDualMonoBypass,
                       &AudioProcessor::onProcessMonoToStereoBypass, &AudioProcessor::onProcessStereoBypass,
                       &AudioProcessor::onProcessStereoToDualMonoBypass> (table);
                break;
            case Mode::Mute:
                select<&AudioProcessor::onProcessMonoMute, &AudioProcessor::onProcessMonoToDualMonoMute,
                       &AudioProcessor::onProcessMonoToStereoMute, &AudioProcessor::onProcessStereoMute,
                       &AudioProcessor::onProcessStereoToDualMonoMute> (table);
                break;
            // Runs the processing hook as in Active, then clears its output and counts the block.
            // The hook's state thus keeps moving with real input while nothing is heard. The
            // clearing has to come after the hook because the hook writes the same buffers.
            case Mode::TemporaryPostMute:
                select<&AudioProcessor::onProcessMonoTemporaryPostMute,
                       &AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute,
                       &AudioProcessor::onProcessMonoToStereoTemporaryPostMute,
                       &AudioProcessor::onProcessStereoTemporaryPostMute,
                       &AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute> (table);
                break;
            // Passes the input through dry and adds the hook's response to silence, so sound
            // already inside a processor can ring out while new input no longer enters it. The
            // tail templates at the end do the work and count the block.
            case Mode::TemporaryTail:
                select<&AudioProcessor::onProcessMonoTemporaryTail,
                       &AudioProcessor::onProcessMonoToDualMonoTemporaryTail,
                       &AudioProcessor::onProcessMonoToStereoTemporaryTail,
                       &AudioProcessor::onProcessStereoTemporaryTail,
                       &AudioProcessor::onProcessStereoToDualMonoTemporaryTail> (table);
                break;
            default:
                break;
        }
    }

    static void selectMultichannel (AudioProcessor& p, typename Table::Multichannel routine)
    {
        p.getTable<T>().multichannel.store (routine, std::memory_order_release);
    }

    // The routed routines only pick channels: each calls the matching process call, which loads
    // the entry for the current mode. One multichannel routine per routing therefore serves Active
    // and both temporary modes. For Stereo the path is processMultichannel(),
    // onProcessMultichannelStereo(), processStereo(), then the stereo entry.
    static typename Table::Multichannel multichannelForRouting (AudioProcessor::RoutingMode::Value routing)
    {
        using Routing = AudioProcessor::RoutingMode;
        switch (routing)
        {
            case Routing::Mono:
                return &multichannel<&AudioProcessor::onProcessMultichannelMono>;
            case Routing::MonoToDualMono:
                return &multichannel<&AudioProcessor::onProcessMultichannelMonoToDualMono>;
            case Routing::MonoToStereo:
                return &multichannel<&AudioProcessor::onProcessMultichannelMonoToStereo>;
            case Routing::Stereo:
                return &multichannel<&AudioProcessor::onProcessMultichannelStereo>;
            case Routing::StereoToDualMono:
                return &multichannel<&AudioProcessor::onProcessMultichannelStereoToDualMono>;
            default:
                return &multichannel<&AudioProcessor::onProcessMultichannelMute>;
        }
    }
};

//==============================================================================
AudioProcessor::AudioProcessor (int numInputs, int numOutputs, float rate)
    : AudioComponent (rate)
    , numInputChannels (numInputs)
    , numOutputChannels (numOutputs)
{
    // A rate that is zero, negative or NaN gives a duration of 0 samples. setSampleRate() then
    // starts again from the default length when the next rate arrives.
    temporaryDurationSamples.store (
        toSampleCount (std::ceil (static_cast<double> (rate) * defaultTemporaryDurationMillis / 1000.0)));
    temporaryDurationSampleRate.store (rate);

    AudioProcessorDispatch<float>::selectMultichannel (
        *this, &AudioProcessorDispatch<float>::multichannel<&AudioProcessor::onProcessMultichannelMono>);
    AudioProcessorDispatch<double>::selectMultichannel (
        *this, &AudioProcessorDispatch<double>::multichannel<&AudioProcessor::onProcessMultichannelMono>);
    // Goes through the same request path as later changes and fills the remaining entries. Virtual
    // calls made from a constructor reach the base versions, so an override of
    // onRoutingModeChange() is not run here. The table entries do reach overrides, since they
    // resolve on the object at the time of the call.
    refreshProcessingMode();
}

AudioProcessor::~AudioProcessor() = default;

//==============================================================================
AudioProcessor::ProcessingMode::Value AudioProcessor::getEffectiveProcessingMode() const
{
    // A master mode other than Active wins over the own mode. Master Mute with own Bypass gives
    // Mute; master Active with own Bypass gives Bypass.
    const auto master = getMasterProcessingMode();
    return master != ProcessingMode::Active ? master : getProcessingMode();
}

void AudioProcessor::refreshProcessingMode()
{
    request (refreshRequest, 0);
}

// Points the tables at the routines of the effective mode. It is called with the apply token held,
// which also protects dispatchedMode. Both precisions are set together, so a caller may change
// between float and double blocks without a rebuild.
void AudioProcessor::rebuildDispatchTable()
{
    const auto mode = getEffectiveProcessingMode();
    // dispatchedMode records the mode whose routines are really in the table, which can differ
    // from the stored modes. countTemporarySamplesAndSwitch() relies on it, so a mode outside the
    // known range must not be recorded.
    if (mode >= ProcessingMode::Active && mode <= ProcessingMode::TemporaryTail)
        dispatchedMode = mode;

    switch (mode)
    {
        case ProcessingMode::Active:
            AudioProcessorDispatch<float>::selectForMode (*this, mode);
            AudioProcessorDispatch<double>::selectForMode (*this, mode);
            runRoutingStep();
            break;

        // Bypass replaces the multichannel entry too: channels are copied one to one whatever the
        // routing, and the channel counts of the call decide how many. The routing entries are
        // still set, because processMono() and the others can be called directly.
        case ProcessingMode::Bypass:
            AudioProcessorDispatch<float>::selectForMode (*this, mode);
            AudioProcessorDispatch<double>::selectForMode (*this, mode);
            AudioProcessorDispatch<float>::selectMultichannel (
                *this, &AudioProcessorDispatch<float>::multichannel<&AudioProcessor::onProcessMultichannelBypass>);
            AudioProcessorDispatch<double>::selectMultichannel (
                *this, &AudioProcessorDispatch<double>::multichannel<&AudioProcessor::onProcessMultichannelBypass>);
            break;

        case ProcessingMode::Mute:
            AudioProcessorDispatch<float>::selectForMode (*this, mode);
            AudioProcessorDispatch<double>::selectForMode (*this, mode);
            AudioProcessorDispatch<float>::selectMultichannel (
                *this, &AudioProcessorDispatch<float>::multichannel<&AudioProcessor::onProcessMultichannelMute>);
            AudioProcessorDispatch<double>::selectMultichannel (
                *this, &AudioProcessorDispatch<double>::multichannel<&AudioProcessor::onProcessMultichannelMute>);
            break;

        // Both temporary modes keep the routing step, because their routines exist per routing and
        // do the counting: a block that went past them would not bring the mode nearer to its end.
        case ProcessingMode::TemporaryPostMute:
        case ProcessingMode::TemporaryTail:
            // The count starts when the routines are selected, so the whole duration is heard.
            temporaryElapsedSamples.store (0, std::memory_order_relaxed);
            AudioProcessorDispatch<float>::selectForMode (*this, mode);
            AudioProcessorDispatch<double>::selectForMode (*this, mode);
            runRoutingStep();
            break;

        default:
            // An unknown mode is stored by the setters but leaves the table as it was.
            break;
    }
}

void AudioProcessor::runRoutingStep()
{
    // With the own mode on Bypass or Mute, the multichannel routine set by the rebuild must stay,
    // so a new routing is only stored. It takes effect when a later rebuild for Active or a
    // temporary mode comes back here.
    const auto own = getProcessingMode();
    if (own == ProcessingMode::Bypass || own == ProcessingMode::Mute)
        return;

    const auto routing = getRoutingMode();
    AudioProcessorDispatch<float>::selectMultichannel (*this,
                                                       AudioProcessorDispatch<float>::multichannelForRouting (routing));
    AudioProcessorDispatch<double>::selectMultichannel (
        *this, AudioProcessorDispatch<double>::multichannelForRouting (routing));
    // Runs after both precisions are switched. Rebuilds reach it too, so the hook may be told of a
    // routing that has not changed.
    onRoutingModeChange (routing);
}

void AudioProcessor::setRoutingMode (RoutingMode::Value mode)
{
    request (routingRequest, mode);
}

void AudioProcessor::setProcessingMode (ProcessingMode::Value mode)
{
    // The mode may not be in force yet when this returns: if another thread holds the token, that
    // thread applies it. Otherwise it is applied, hooks included, on the calling thread.
    request (ownModeRequest, mode);
}

void AudioProcessor::setMasterProcessingMode (ProcessingMode::Value mode, bool force)
{
    // The force flag is carried by the choice of kind, since a request word holds a single value.
    // Both kinds act on the same setting, which requestTarget() accounts for when stale requests
    // are dropped.
    request (force ? forcedMasterModeRequest : masterModeRequest, mode);
}

void AudioProcessor::setTemporaryProcessingModeSettings (float durationMillis, ProcessingMode::Value afterMode,
                                                         bool restart)
{
    // Uses the rate that setSampleRate() later converts from, so the two agree on the length: 20
    // ms at 48000 Hz is 960 samples. A duration that is zero, negative or NaN gives 0 samples, and
    // the next counted block can then end the temporary mode.
    const float rate = temporaryDurationSampleRate.load (std::memory_order_relaxed);
    temporaryDurationSamples.store (toSampleCount (std::ceil (durationMillis * rate / 1000.0f)),
                                    std::memory_order_relaxed);
    afterTemporaryProcessingMode.store (afterMode, std::memory_order_relaxed);
    if (restart)
        request (restartRequest, 0); // the count belongs to whoever applies, like the mode it times
}

//==============================================================================
// Requests. A request is one word per kind (its ticket and value) and one pending bit; the ticket keeps
// the order in which requests of different kinds were made. The token is a flag taken by exchange, never
// waited for. Publishing (set the bit, then try the token) and letting go (clear the token, then look at
// the bits) are sequentially consistent, so one of the two threads always sees the other's step: a
// request is never left waiting while nobody holds the token.

void AudioProcessor::request (RequestKind kind, int value)
{
    const std::uint32_t ticket = nextTicket.fetch_add (1, std::memory_order_relaxed);
    // Ticket and value travel in one atomic word, so a reader never pairs the ticket of one
    // request with the value of another. Ticket 3 with value 2 is 0x0000000300000002. The value
    // goes through uint32_t first because a negative int widened directly would set the upper half
    // and destroy the ticket. A second request of the same kind overwrites a waiting one.
    requests[kind].store ((static_cast<std::uint64_t> (ticket) << 32) | static_cast<std::uint32_t> (value),
                          std::memory_order_relaxed);
    pendingRequests.fetch_or (1u << kind); // seq_cst, releases the word above

    // Only this thread ever writes its own id here, so a relaxed load is enough: finding it means
    // the token is held further up this call stack. Trying the token again would fail and put the
    // request off until the hook had returned.
    if (applyingThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
    {
        // A hook of a change this thread applies now (the delay entering its tail as the master bypasses
        // it): applied at once, within the change, as a direct call would be.
        applyRequestsHoldingToken();
        return;
    }
    applyPendingRequests();
}

bool AudioProcessor::tryTakeApplyToken()
{
    if (applyToken.exchange (true)) // seq_cst
        return false;
    applyingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void AudioProcessor::releaseApplyToken()
{
    // The id is cleared while the token is still held. Done after the store below, it could wipe
    // out the id that the next holder had just written, and a request from that holder's hooks
    // would not be recognised as nested.
    applyingThread.store (std::thread::id(), std::memory_order_relaxed);
    applyToken.store (false); // seq_cst: the look at the bits that follows cannot move before it
}

void AudioProcessor::applyPendingRequests()
{
    // The loop is needed because a request can arrive while the token is held and its thread,
    // turned away, has already left. Whichever thread is here applies what waits, so mode hooks
    // may run on the thread that processes audio as well as on the one that called the setter.
    while (pendingRequests.load() != 0)
    {
        if (! tryTakeApplyToken())
            return; // the holder looks at the bits again after letting go
        applyRequestsHoldingToken();
        releaseApplyToken();
    }
}

void AudioProcessor::applyRequestsHoldingToken()
{
    struct Item
    {
        std::uint32_t ticket;
        RequestKind kind;
        int value;
    };
    // Taking the bits with exchange clears them in the same step, so a request made after this
    // sets its bit again and gets another round. The exchange also acquires what request()
    // released, which makes the words behind the bits readable with relaxed loads.
    for (std::uint32_t bits = pendingRequests.exchange (0); bits != 0; bits = pendingRequests.exchange (0))
    {
        Item items[numRequestKinds];
        int count = 0;
        for (int kind = 0; kind < numRequestKinds; ++kind)
        {
            if ((bits & (1u << kind)) == 0)
                continue;
            const std::uint64_t word = requests[kind].load (std::memory_order_relaxed);
            Item item { static_cast<std::uint32_t> (word >> 32), static_cast<RequestKind> (kind),
                        static_cast<int> (static_cast<std::uint32_t> (word)) };
            // In ticket order (the difference keeps the order across the wrap of the count).
            int i = count++;
            // For tickets 4294967295 and then 0, the unsigned difference 0 - 4294967295 is 1, so
            // the later request stays behind the earlier one. This holds while waiting tickets are
            // less than 2^31 apart.
            for (; i > 0 && static_cast<std::int32_t> (item.ticket - items[i - 1].ticket) < 0; --i)
                items[i] = items[i - 1];
            items[i] = item;
        }
        for (int i = 0; i < count; ++i)
        {
            // A hook of an earlier item may have set a request itself, and the nested pass that applied it
            // took whatever else waited then, newer requests of another thread included: an item whose
            // kind was requested again since it was read, or whose setting a newer request has already
            // applied, is stale and left out (the newer one is applied, or waits for the next round).
            const auto& item = items[i];
            const auto latest = static_cast<std::uint32_t> (requests[item.kind].load (std::memory_order_relaxed) >> 32);
            const int target = requestTarget (item.kind);
            // Suppose a plain master request has ticket 5, and a hook run by an earlier item
            // applies a forced one with ticket 7. The word of the plain kind still says 5, but
            // appliedTicket for the shared target is 7, and 5 - 7 is negative, so the older
            // request is dropped.
            if (latest != item.ticket
                || (hasAppliedTicket[target] && static_cast<std::int32_t> (item.ticket - appliedTicket[target]) < 0))
                continue;
            // Recorded before the hooks can run. Written after applyRequest(), it would replace
            // the newer ticket of a nested request by this older one, and stale requests would
            // pass the test above.
            appliedTicket[target] = item.ticket;
            hasAppliedTicket[target] = true;
            applyRequest (item.kind, item.value);
        }
    }
}

int AudioProcessor::requestTarget (RequestKind kind)
{
    // Both master kinds set the one master mode.
    return kind == forcedMasterModeRequest ? static_cast<int> (masterModeRequest) : static_cast<int> (kind);
}

void AudioProcessor::applyRequest (RequestKind kind, int value)
{
    switch (kind)
    {
        case ownModeRequest:
            applyProcessingMode (static_cast<ProcessingMode::Value> (value));
            break;
        case masterModeRequest:
        case forcedMasterModeRequest:
            applyMasterProcessingMode (static_cast<ProcessingMode::Value> (value), kind == forcedMasterModeRequest);
            break;
        case routingRequest:
            // There is no test for an equal routing, so asking for the current one runs the step
            // again. The store comes first because runRoutingStep() reads the routing back.
            routingMode.store (static_cast<RoutingMode::Value> (value), std::memory_order_relaxed);
            runRoutingStep();
            break;
        case restartRequest:
            temporaryElapsedSamples.store (0, std::memory_order_relaxed);
            break;
        case refreshRequest:
            rebuildDispatchTable();
            break;
        case numRequestKinds:
            break;
    }
}

void AudioProcessor::applyProcessingMode (ProcessingMode::Value mode)
{
    // A temporary mode requested again while it is the own mode stops here, so its count runs on;
    // a restart request is what sets the count back.
    if (mode == getProcessingMode())
        return;

    // This hook still sees the old mode and the old routines. The store has to come before the
    // rebuild, which reads the mode back through getEffectiveProcessingMode(), and the last hook
    // runs after the tables have been updated.
    onProcessingModeAboutToChange (mode);
    processingMode.store (mode, std::memory_order_relaxed);
    rebuildDispatchTable();
    onProcessingModeChange (mode);
}

void AudioProcessor::applyMasterProcessingMode (ProcessingMode::Value mode, bool force)
{
    if (mode == getMasterProcessingMode())
        return;

    // The hook runs before the new master mode is stored, so an own mode set inside it is
    // dispatched under the old one. If the master goes from Active to Bypass and the hook sets
    // TemporaryTail, the nested pass selects the tail routines and clears the count.
    onMasterProcessingModeAboutToChange (mode, force);
    masterProcessingMode.store (mode, std::memory_order_relaxed);

    // Read after the hook, which may have changed it. In the case of the tail set by the hook, an
    // unforced change leaves the table alone: the tail plays out, the count then applies the
    // following mode, and that rebuild finds the master on Bypass. A forced change rebuilds at
    // once and cuts the tail short.
    const auto own = getProcessingMode();
    if (force || (own != ProcessingMode::TemporaryPostMute && own != ProcessingMode::TemporaryTail))
        rebuildDispatchTable();

    onMasterProcessingModeChange (mode);
}

void AudioProcessor::countTemporarySamplesAndSwitch (int n)
{
    // The count and the switch are a change of mode like any other: they need the token. When another
    // thread is applying a request just now, this block is not counted (the next one is).
    if (! tryTakeApplyToken())
        return;

    // Requests made while the block ran come first: a mode set as the tail ends is never undone by the
    // end of the tail, and a temporary mode left or restarted meanwhile is not counted on.
    applyRequestsHoldingToken();
    // dispatchedMode is tested instead of the own mode because a forced master change can leave a
    // temporary own mode without its routines in the table; such a mode must not be counted.
    if (dispatchedMode == ProcessingMode::TemporaryPostMute || dispatchedMode == ProcessingMode::TemporaryTail)
    {
        const int elapsed = temporaryElapsedSamples.load (std::memory_order_relaxed);
        // The count stops at INT_MAX instead of overflowing, which can matter when the following
        // mode equals the running one and the mode does not end by itself. A negative n counts as
        // 0.
        const int total = n > 0 && elapsed > INT_MAX - n ? INT_MAX : elapsed + std::max (n, 0);
        temporaryElapsedSamples.store (total, std::memory_order_relaxed);

        // The switch falls on a block boundary, so the mode lasts until the first block that
        // reaches the duration. With 4410 samples and blocks of 512, eight blocks give 4096 and
        // the ninth gives 4608, after which the following mode is applied.
        const auto after = getAfterTemporaryProcessingMode();
        if (total >= getTemporaryDurationSamples() && after != getProcessingMode())
            applyProcessingMode (after);
    }
    releaseApplyToken();
    applyPendingRequests();
}

void AudioProcessor::setSampleRate (float newRate)
{
    // The temporary duration keeps its length in milliseconds. Without a usable rate to measure the
    // old duration against, it falls back to the default length.
    const double oldRate = temporaryDurationSampleRate.load (std::memory_order_relaxed);
    // 4410 samples measured at 44100 Hz are 100 ms, which become 4800 samples at 48000 Hz. The
    // fallback also covers a return from a rate of 0, where the count was 0 and the length could
    // no longer be recovered.
    const double millis = oldRate > 0.0 && std::isfinite (oldRate)
                              ? getTemporaryDurationSamples() * 1000.0 / oldRate
                              : static_cast<double> (defaultTemporaryDurationMillis);
    temporaryDurationSamples.store (toSampleCount (std::ceil (static_cast<double> (newRate) * millis / 1000.0)),
                                    std::memory_order_relaxed);
    temporaryDurationSampleRate.store (newRate, std::memory_order_relaxed);

    AudioComponent::setSampleRate (newRate);
}

void AudioProcessor::setBpm (float newBpm)
{
    // This value does not use the request path: it is stored and the hook runs at once on the
    // calling thread. NaN never compares equal, so it is always passed on.
    if (newBpm == getBpm())
        return;

    bpm.store (newBpm, std::memory_order_relaxed);
    onBpmChange (newBpm);
}

//==============================================================================
bool AudioProcessor::isRoutingModeSupported (RoutingMode::Value mode) const
{
    // A query only: applying a routing does not consult it, and the routed routines index channels
    // 0 and 1 without looking at the counts, so callers ask first. One input and two outputs
    // support the three mono routings; two inputs and one output support Mono alone.
    if (numInputChannels < 1 || numOutputChannels < 1)
        return false;

    switch (mode)
    {
        case RoutingMode::MonoToDualMono:
        case RoutingMode::MonoToStereo:
            return numOutputChannels >= 2;
        case RoutingMode::Stereo:
        case RoutingMode::StereoToDualMono:
            return numInputChannels >= 2 && numOutputChannels >= 2;
        case RoutingMode::Mono:
            return true;
        default:
            return false;
    }
}

float AudioProcessor::getLatency() const
{
    if (getMasterProcessingMode() == ProcessingMode::Bypass || getProcessingMode() == ProcessingMode::Bypass)
        return onLatencyRequestedWhenBypassed();
    return onLatencyRequested();
}

float AudioProcessor::onLatencyRequested() const
{
    return 0.0f;
}

float AudioProcessor::onLatencyRequestedWhenBypassed() const
{
    return 0.0f;
}

void AudioProcessor::onBpmChange (float) {}
// The hooks for modes and routing run while the token is held, on whichever thread applies the
// request, so a slow override can hold up an audio block and keep other threads' requests waiting.
// A setter called from inside one is applied before it returns.
void AudioProcessor::onMasterProcessingModeAboutToChange (ProcessingMode::Value, bool) {}
void AudioProcessor::onMasterProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeAboutToChange (ProcessingMode::Value) {}
void AudioProcessor::onProcessingModeChange (ProcessingMode::Value) {}
void AudioProcessor::onRoutingModeChange (RoutingMode::Value) {}
void AudioProcessor::onNumInputChannelsChange (int) {}
void AudioProcessor::onNumOutputChannelsChange (int) {}

//==============================================================================
// Entry points: the requests left waiting (one atomic load when none is), then one indirect call.

#define CORVANE_AUDIO_PROCESSOR_ENTRY_POINTS(T, table)                                                       \
    void AudioProcessor::processMultichannel (T** ins, T** outs, int numIns, int numOuts, int n)             \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.multichannel.load (std::memory_order_acquire) (*this, ins, outs, numIns, numOuts, n);          \
    }                                                                                                        \
    void AudioProcessor::processMono (T* in, T* out, int n)                                                  \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.mono.load (std::memory_order_acquire) (*this, in, out, n);                                     \
    }                                                                                                        \
    void AudioProcessor::processMonoToDualMono (T* in, T* out1, T* out2, int n)                              \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.monoToDualMono.load (std::memory_order_acquire) (*this, in, out1, out2, n);                    \
    }                                                                                                        \
    void AudioProcessor::processMonoToStereo (T* in, T* outL, T* outR, int n)                                \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.monoToStereo.load (std::memory_order_acquire) (*this, in, outL, outR, n);                      \
    }                                                                                                        \
    void AudioProcessor::processStereo (T* inL, T* inR, T* outL, T* outR, int n)                             \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.stereo.load (std::memory_order_acquire) (*this, inL, inR, outL, outR, n);                      \
    }                                                                                                        \
    void AudioProcessor::processStereoToDualMono (T* in1, T* in2, T* out1, T* out2, int n)                   \
    {                                                                                                        \
        applyPendingRequests();                                                                              \
        table.stereoToDualMono.load (std::memory_order_acquire) (*this, in1, in2, out1, out2, n);            \
    }

// Waiting requests are applied before the entry is loaded, so a mode set earlier already holds for
// this block, unless another thread has the token; then the block runs with the entry published so
// far. A routed multichannel call passes through such an entry point twice, once to pick channels
// and once to reach the mode's routine.
CORVANE_AUDIO_PROCESSOR_ENTRY_POINTS (float, floatTable)
CORVANE_AUDIO_PROCESSOR_ENTRY_POINTS (double, doubleTable)
#undef CORVANE_AUDIO_PROCESSOR_ENTRY_POINTS

//==============================================================================
// Processing hooks and mode routines, written once for both precisions.

#define CORVANE_AUDIO_PROCESSOR_ROUTINES(T)                                                                  \
    void AudioProcessor::onProcessMono (T*, T*, int) {}                                                      \
    void AudioProcessor::onProcessMonoToDualMono (T* in, T* out1, T* out2, int n)                            \
    {                                                                                                        \
        onProcessMono (in, out1, n);                                                                         \
        copySamples (out2, out1, n);                                                                         \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereo (T* in, T* outL, T* outR, int n)                              \
    {                                                                                                        \
        onProcessMono (in, outL, n);                                                                         \
        copySamples (outR, outL, n);                                                                         \
    }                                                                                                        \
    void AudioProcessor::onProcessStereo (T*, T*, T*, T*, int) {}                                            \
    void AudioProcessor::onProcessStereoToDualMono (T*, T*, T*, T*, int) {}                                  \
                                                                                                             \
    void AudioProcessor::onProcessMonoMute (T*, T* out, int n)                                               \
    {                                                                                                        \
        clearSamples (out, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoMute (T*, T* out1, T* out2, int n)                           \
    {                                                                                                        \
        clearSamples (out1, n);                                                                              \
        clearSamples (out2, n);                                                                              \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoMute (T*, T* outL, T* outR, int n)                             \
    {                                                                                                        \
        clearSamples (outL, n);                                                                              \
        clearSamples (outR, n);                                                                              \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoMute (T*, T*, T* outL, T* outR, int n)                               \
    {                                                                                                        \
        clearSamples (outL, n);                                                                              \
        clearSamples (outR, n);                                                                              \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoMute (T*, T*, T* out1, T* out2, int n)                     \
    {                                                                                                        \
        clearSamples (out1, n);                                                                              \
        clearSamples (out2, n);                                                                              \
    }                                                                                                        \
                                                                                                             \
    void AudioProcessor::onProcessMonoBypass (T* in, T* out, int n)                                          \
    {                                                                                                        \
        copySamples (out, in, n);                                                                            \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoBypass (T* in, T* out1, T* out2, int n)                      \
    {                                                                                                        \
        copySamples (out1, in, n);                                                                           \
        copySamples (out2, in, n);                                                                           \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoBypass (T* in, T* outL, T* outR, int n)                        \
    {                                                                                                        \
        copySamples (outL, in, n);                                                                           \
        copySamples (outR, in, n);                                                                           \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoBypass (T* inL, T* inR, T* outL, T* outR, int n)                     \
    {                                                                                                        \
        copySamples (outL, inL, n);                                                                          \
        copySamples (outR, inR, n);                                                                          \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoBypass (T* in1, T* in2, T* out1, T* out2, int n)           \
    {                                                                                                        \
        copySamples (out1, in1, n);                                                                          \
        copySamples (out2, in2, n);                                                                          \
    }                                                                                                        \
                                                                                                             \
    void AudioProcessor::onProcessMonoTemporaryPostMute (T* in, T* out, int n)                               \
    {                                                                                                        \
        onProcessMono (in, out, n);                                                                          \
        clearSamples (out, n);                                                                               \
        countTemporarySamplesAndSwitch (n);                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoTemporaryPostMute (T* in, T* out1, T* out2, int n)           \
    {                                                                                                        \
        onProcessMonoToDualMono (in, out1, out2, n);                                                         \
        clearSamples (out1, n);                                                                              \
        clearSamples (out2, n);                                                                              \
        countTemporarySamplesAndSwitch (n);                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoTemporaryPostMute (T* in, T* outL, T* outR, int n)             \
    {                                                                                                        \
        onProcessMonoToStereo (in, outL, outR, n);                                                           \
        clearSamples (outL, n);                                                                              \
        clearSamples (outR, n);                                                                              \
        countTemporarySamplesAndSwitch (n);                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoTemporaryPostMute (T* inL, T* inR, T* outL, T* outR, int n)          \
    {                                                                                                        \
        onProcessStereo (inL, inR, outL, outR, n);                                                           \
        clearSamples (outL, n);                                                                              \
        clearSamples (outR, n);                                                                              \
        countTemporarySamplesAndSwitch (n);                                                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoTemporaryPostMute (T* in1, T* in2, T* out1, T* out2, int n) \
    {                                                                                                        \
        onProcessStereoToDualMono (in1, in2, out1, out2, n);                                                 \
        clearSamples (out1, n);                                                                              \
        clearSamples (out2, n);                                                                              \
        countTemporarySamplesAndSwitch (n);                                                                  \
    }                                                                                                        \
                                                                                                             \
    void AudioProcessor::onProcessMonoTemporaryTail (T* in, T* out, int n)                                   \
    {                                                                                                        \
        tailMono (in, out, n);                                                                               \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToDualMonoTemporaryTail (T* in, T* out1, T* out2, int n)               \
    {                                                                                                        \
        tailMonoToTwo (true, in, out1, out2, n);                                                             \
    }                                                                                                        \
    void AudioProcessor::onProcessMonoToStereoTemporaryTail (T* in, T* outL, T* outR, int n)                 \
    {                                                                                                        \
        tailMonoToTwo (false, in, outL, outR, n);                                                            \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoTemporaryTail (T* inL, T* inR, T* outL, T* outR, int n)              \
    {                                                                                                        \
        tailTwoToTwo (false, inL, inR, outL, outR, n);                                                       \
    }                                                                                                        \
    void AudioProcessor::onProcessStereoToDualMonoTemporaryTail (T* in1, T* in2, T* out1, T* out2, int n)    \
    {                                                                                                        \
        tailTwoToTwo (true, in1, in2, out1, out2, n);                                                        \
    }                                                                                                        \
                                                                                                             \
    void AudioProcessor::onProcessMultichannelMono (T** ins, T** outs, int, int, int n)                      \
    {                                                                                                        \
        processMono (ins[monoInputChannel], outs[monoOutputChannel], n);                                     \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelMonoToDualMono (T** ins, T** outs, int, int, int n)            \
    {                                                                                                        \
        processMonoToDualMono (ins[monoInputChannel], outs[0], outs[1], n);                                  \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelMonoToStereo (T** ins, T** outs, int, int, int n)              \
    {                                                                                                        \
        processMonoToStereo (ins[monoInputChannel], outs[0], outs[1], n);                                    \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelStereo (T** ins, T** outs, int, int, int n)                    \
    {                                                                                                        \
        processStereo (ins[0], ins[1], outs[0], outs[1], n);                                                 \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelStereoToDualMono (T** ins, T** outs, int, int, int n)          \
    {                                                                                                        \
        processStereoToDualMono (ins[0], ins[1], outs[0], outs[1], n);                                       \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelMute (T**, T** outs, int, int numOuts, int n)                  \
    {                                                                                                        \
        multichannelMute (outs, numOuts, n);                                                                 \
    }                                                                                                        \
    void AudioProcessor::onProcessMultichannelBypass (T** ins, T** outs, int numIns, int numOuts, int n)     \
    {                                                                                                        \
        multichannelBypass (ins, outs, numIns, numOuts, n);                                                  \
    }

CORVANE_AUDIO_PROCESSOR_ROUTINES (float)
CORVANE_AUDIO_PROCESSOR_ROUTINES (double)
#undef CORVANE_AUDIO_PROCESSOR_ROUTINES

//==============================================================================
template <typename T>
void AudioProcessor::multichannelBypass (T** inputs, T** outputs, int numInputs, int numOutputs, int n)
{
    // Channel i goes to channel i up to the smaller count. With two inputs and four outputs,
    // outputs 0 and 1 are written, while 2 and 3 stay as the caller passed them.
    const int channels = std::min (numInputs, numOutputs);
    for (int i = 0; i < channels; ++i)
        copySamples (outputs[i], inputs[i], n);
}

template <typename T>
void AudioProcessor::multichannelMute (T** outputs, int numOutputs, int n)
{
    for (int i = 0; i < numOutputs; ++i)
        clearSamples (outputs[i], n);
}

// The tail routines feed the hook silence in chunks of 32 samples held on the stack and add its
// response on top of the dry signal; addTailResponse runs the chunks for all of them. The hook never
// sees the caller's buffers, so inputs and outputs may be the same memory: the dry copy is made first.

template <typename T, typename Hook>
void AudioProcessor::addTailResponse (int numHookInputs, T* out1, T* out2, int n, Hook&& hook)
{
    // The two buffers are local so that the hook can work in place on them: they carry silence in
    // and the response out. Their size is fixed, so a block of any length needs no allocation.
    constexpr int chunk = temporaryTailChunkSize;
    T a[chunk] = {};
    T b[chunk] = {};
    auto runChunk = [&] (int offset, int count) {
        hook (a, b, count);
        addSamples (out1 + offset, a, count);
        if (out2 != nullptr)
            addSamples (out2 + offset, b, count);
    };

    int k = 0;
    // Whole chunks come first: with n = 100 and chunks of 32, they start at 0, 32 and 64, and the
    // remaining 4 samples run from offset 96. A block shorter than one chunk goes straight to the
    // remainder.
    for (; chunk * (k + 1) <= n; ++k)
    {
        runChunk (chunk * k, chunk);
        // The hook has overwritten its input with its response, so silence has to be restored
        // before the next chunk; otherwise the response would be fed back in.
        clearSamples (a, chunk);
        // The second buffer is an input only for the stereo hooks. For the mono ones it is purely
        // an output that the hook is expected to write afresh, so it is not cleared.
        if (numHookInputs == 2)
            clearSamples (b, chunk);
    }

    const int r = n % chunk;
    // The remainder uses buffers that the last full chunk left ready, or their initial zeros. With
    // n of zero or less, nothing runs here.
    if (r > 0)
        runChunk (n - r, r);

    // One count for the whole block, after the last hook call, because it may switch the mode and
    // run hooks; between chunks that would change the processor in the middle of a block.
    countTemporarySamplesAndSwitch (n);
}

template <typename T>
void AudioProcessor::tailMono (T* in, T* out, int n)
{
    copySamples (out, in, n);
    addTailResponse<T> (1, out, nullptr, n, [this] (T* a, T*, int count) { onProcessMono (a, a, count); });
}

template <typename T>
void AudioProcessor::tailMonoToTwo (bool dual, T* in, T* out1, T* out2, int n)
{
    // Both outputs get the dry input before any response is added. A response added to out1 first
    // would end up in out2 too whenever out1 is the input buffer.
    copySamples (out1, in, n);
    copySamples (out2, in, n);
    // Calls the two-output hook rather than the mono one, so a subclass that makes the two sides
    // differ keeps that difference in its tail. The dual flag only chooses which of the two hooks
    // of this shape runs.
    addTailResponse<T> (1, out1, out2, n, [this, dual] (T* a, T* b, int count) {
        if (dual)
            onProcessMonoToDualMono (a, a, b, count);
        else
            onProcessMonoToStereo (a, a, b, count);
    });
}

template <typename T>
void AudioProcessor::tailTwoToTwo (bool dual, T* in1, T* in2, T* out1, T* out2, int n)
{
    copySamples (out1, in1, n);
    copySamples (out2, in2, n);
    // Both buffers are input and output here, hence the 2, which makes addTailResponse() silence
    // the second one as well between chunks.
    addTailResponse<T> (2, out1, out2, n, [this, dual] (T* a, T* b, int count) {
        if (dual)
            onProcessStereoToDualMono (a, b, a, b, count);
        else
            onProcessStereo (a, b, a, b, count);
    });
}

} // namespace Corvane
