#pragma once

#include <corvane_audio/processors/AudioComponent.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace Corvane
{

/** The root of every signal-processing block.

    A processor has fixed channel counts, a tempo, two processing modes (its own and a master mode
    imposed by an owner), a routing mode and a dispatch table. The table holds, per sample precision,
    one entry for multichannel processing and one per routing; it is rebuilt whenever a mode or the
    routing changes, so that processing a block costs a single indirect call into the routine that
    fits the current mode and routing.

    Subclasses process audio by overriding the hooks of the routings they support (onProcessMono and
    its siblings); owners call the public entry points (processMono and its siblings) once per block.

    Threading: the entry points run on the audio thread; mode, routing and tempo setters may run on
    any thread at the same time (the window and preset loads on the message thread, MIDI and the end of
    a temporary mode on the audio thread). The mode and routing setters only publish a request (the
    latest value of each kind, in the order they were made); the requests are applied one at a time by
    whichever thread holds the apply token: the setter's own thread when the token is free, otherwise the
    holder, which looks again before it lets go. Every entry point applies what is left at block start
    and never waits for the token, so the stored modes and the dispatch table always change together and
    no setting is lost to a concurrent one. A setter called from a hook while its thread applies (a hook
    that switches the own mode) is applied at once, as a direct call would be. Every field the audio
    thread reads while another thread writes it is an atomic word, and each entry point reads its
    dispatch entry once.
*/
class AudioProcessor : public AudioComponent
{
public:
    struct ProcessingMode
    {
        enum Value : int
        {
            Active = 10,
            Bypass = 11,
            Mute = 12,
            TemporaryPostMute = 13,
            TemporaryTail = 14
        };
    };

    struct RoutingMode
    {
        enum Value : int
        {
            Mono = 0,
            MonoToDualMono = 1,
            MonoToStereo = 2,
            Stereo = 3,
            StereoToDualMono = 4
        };
    };

    /** The length of a temporary mode unless set otherwise. */
    static constexpr float defaultTemporaryDurationMillis = 250.0f;

    /** Chunk size of the tail routines: their scratch buffers live on the stack. */
    static constexpr int temporaryTailChunkSize = 32;

    AudioProcessor (int numInputChannels, int numOutputChannels, float sampleRate);
    ~AudioProcessor() override;

    AudioProcessor (const AudioProcessor&) = delete;
    AudioProcessor& operator= (const AudioProcessor&) = delete;

    //==============================================================================
    // Entry points, called per block on the audio thread.

    virtual void processMultichannel (float** inputs, float** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (float* in, float* out, int n);
    virtual void processMonoToDualMono (float* in, float* out1, float* out2, int n);
    virtual void processMonoToStereo (float* in, float* outL, float* outR, int n);
    virtual void processStereo (float* inL, float* inR, float* outL, float* outR, int n);
    virtual void processStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n);

    virtual void processMultichannel (double** inputs, double** outputs, int numInputs, int numOutputs, int numSamples);
    virtual void processMono (double* in, double* out, int n);
    virtual void processMonoToDualMono (double* in, double* out1, double* out2, int n);
    virtual void processMonoToStereo (double* in, double* outL, double* outR, int n);
    virtual void processStereo (double* inL, double* inR, double* outL, double* outR, int n);
    virtual void processStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int n);

    //==============================================================================
    virtual bool isRoutingModeSupported (RoutingMode::Value mode) const;

    /** The bypassed latency when the master or the own mode is Bypass, otherwise the active one. */
    virtual float getLatency() const;

    void setSampleRate (float newRate) override;

    int getNumInputChannels() const { return numInputChannels; }
    int getNumOutputChannels() const { return numOutputChannels; }
    float getBpm() const { return bpm.load (std::memory_order_relaxed); }
    ProcessingMode::Value getMasterProcessingMode() const { return masterProcessingMode.load (std::memory_order_relaxed); }
    ProcessingMode::Value getProcessingMode() const { return processingMode.load (std::memory_order_relaxed); }
    RoutingMode::Value getRoutingMode() const { return routingMode.load (std::memory_order_relaxed); }

    /** The mode that decides the dispatch: the master mode unless it is Active, else the own mode. */
    ProcessingMode::Value getEffectiveProcessingMode() const;

    /** Stores the tempo and notifies onBpmChange() when it differs (a NaN always differs). */
    void setBpm (float newBpm);

    /** Without force, a running temporary own mode keeps its routines until it ends. */
    void setMasterProcessingMode (ProcessingMode::Value mode, bool force);
    void setProcessingMode (ProcessingMode::Value mode);
    void setRoutingMode (RoutingMode::Value mode);

    /** Sets the length of the temporary modes and the own mode entered when one ends; restart starts
        the count of a running temporary mode again. Neither mode nor dispatch changes. */
    void setTemporaryProcessingModeSettings (float durationMillis, ProcessingMode::Value afterMode, bool restart);

    int getTemporaryDurationSamples() const { return temporaryDurationSamples.load (std::memory_order_relaxed); }
    int getTemporaryElapsedSamples() const { return temporaryElapsedSamples.load (std::memory_order_relaxed); }
    ProcessingMode::Value getAfterTemporaryProcessingMode() const
    {
        return afterTemporaryProcessingMode.load (std::memory_order_relaxed);
    }

    /** Rebuilds the dispatch table from the current modes and routing. */
    void refreshProcessingMode();

    /** Applies the mode and routing requests that wait, unless another thread is applying them (it then
        applies them itself before it lets go). Never waits; every entry point calls it first. */
    void applyPendingRequests();

protected:
    //==============================================================================
    virtual float onLatencyRequested() const;
    virtual float onLatencyRequestedWhenBypassed() const;
    virtual void onBpmChange (float newBpm);

    virtual void onMasterProcessingModeAboutToChange (ProcessingMode::Value mode, bool force);
    virtual void onMasterProcessingModeChange (ProcessingMode::Value mode);
    virtual void onProcessingModeAboutToChange (ProcessingMode::Value mode);
    virtual void onProcessingModeChange (ProcessingMode::Value mode);
    virtual void onRoutingModeChange (RoutingMode::Value mode);
    virtual void onNumInputChannelsChange (int count);
    virtual void onNumOutputChannelsChange (int count);

    //==============================================================================
    // Processing hooks. The defaults of Mono, Stereo and StereoToDualMono leave the outputs as they
    // are; the two mono-to-two hooks run onProcessMono into the first output and copy it to the second.

    virtual void onProcessMono (float* in, float* out, int n);
    virtual void onProcessMonoToStereo (float* in, float* outL, float* outR, int n);
    virtual void onProcessMonoToDualMono (float* in, float* out1, float* out2, int n);
    virtual void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n);
    virtual void onProcessStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n);

    virtual void onProcessMono (double* in, double* out, int n);
    virtual void onProcessMonoToDualMono (double* in, double* out1, double* out2, int n);
    virtual void onProcessMonoToStereo (double* in, double* outL, double* outR, int n);
    virtual void onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n);
    virtual void onProcessStereoToDualMono (double* in1, double* in2, double* out1, double* out2, int n);

    //==============================================================================
    // Mode routines, reached only through the dispatch table.

#define CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES(Suffix, T)                                                     \
    virtual void onProcessMono##Suffix (T* in, T* out, int n);                                               \
    virtual void onProcessMonoToDualMono##Suffix (T* in, T* out1, T* out2, int n);                          \
    virtual void onProcessMonoToStereo##Suffix (T* in, T* outL, T* outR, int n);                            \
    virtual void onProcessStereo##Suffix (T* inL, T* inR, T* outL, T* outR, int n);                         \
    virtual void onProcessStereoToDualMono##Suffix (T* in1, T* in2, T* out1, T* out2, int n);

    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (Mute, float)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (TemporaryPostMute, float)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (TemporaryTail, float)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (Bypass, float)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (Mute, double)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (TemporaryPostMute, double)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (TemporaryTail, double)
    CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES (Bypass, double)
#undef CORVANE_AUDIO_PROCESSOR_MODE_ROUTINES

    //==============================================================================
    // Multichannel routines named by the multichannel dispatch entry.

    void onProcessMultichannelMono (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMonoToDualMono (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMonoToStereo (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelStereo (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelStereoToDualMono (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMute (float** inputs, float** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelBypass (float** inputs, float** outputs, int numInputs, int numOutputs, int n);

    void onProcessMultichannelMono (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMonoToDualMono (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMonoToStereo (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelStereo (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelStereoToDualMono (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelMute (double** inputs, double** outputs, int numInputs, int numOutputs, int n);
    void onProcessMultichannelBypass (double** inputs, double** outputs, int numInputs, int numOutputs, int n);

private:
    template <typename T>
    struct DispatchTable
    {
        using Multichannel = void (*) (AudioProcessor&, T**, T**, int, int, int);
        using OneToOne = void (*) (AudioProcessor&, T*, T*, int);
        using OneToTwo = void (*) (AudioProcessor&, T*, T*, T*, int);
        using TwoToTwo = void (*) (AudioProcessor&, T*, T*, T*, T*, int);

        std::atomic<Multichannel> multichannel { nullptr };
        std::atomic<OneToOne> mono { nullptr };
        std::atomic<OneToTwo> monoToDualMono { nullptr };
        std::atomic<OneToTwo> monoToStereo { nullptr };
        std::atomic<TwoToTwo> stereo { nullptr };
        std::atomic<TwoToTwo> stereoToDualMono { nullptr };
    };

    template <typename T>
    DispatchTable<T>& getTable();

    template <typename T>
    void selectRoutines (ProcessingMode::Value effectiveMode);
    template <typename T>
    void selectMultichannelRoutine (RoutingMode::Value routing);
    template <typename T>
    void selectMultichannelModeRoutine (ProcessingMode::Value effectiveMode);

    void runRoutingStep();

    /** The kinds of request a setter publishes; each keeps its latest value. */
    enum RequestKind
    {
        ownModeRequest,
        masterModeRequest,
        forcedMasterModeRequest,
        routingRequest,
        restartRequest,
        refreshRequest,
        numRequestKinds
    };

    /** Publishes a request and applies it unless another thread is applying (see the class note). */
    void request (RequestKind kind, int value);
    bool tryTakeApplyToken();
    void releaseApplyToken();
    /** With the token: applies the waiting requests, in the order they were made, until none waits. */
    void applyRequestsHoldingToken();
    void applyRequest (RequestKind kind, int value);
    /** The setting a kind changes: the two master kinds change the same one. */
    static int requestTarget (RequestKind kind);
    void applyProcessingMode (ProcessingMode::Value mode);
    void applyMasterProcessingMode (ProcessingMode::Value mode, bool force);
    /** With the token: the dispatch table from the stored modes and routing. */
    void rebuildDispatchTable();

    /** End of every temporary routine: counts the block and leaves the mode when its time is up. */
    void countTemporarySamplesAndSwitch (int n);

    template <typename T>
    void multichannelBypass (T** inputs, T** outputs, int numInputs, int numOutputs, int n);
    template <typename T>
    void multichannelMute (T** outputs, int numOutputs, int n);

    /** Runs hook (a, b, count) on silent stack chunks and adds a to out1 and b to out2 (when not null).
        The hook reads its input from a, or from a and b when numHookInputs is 2, and writes its response
        there; the inputs are cleared again after every full chunk. Ends with the temporary count. */
    template <typename T, typename Hook>
    void addTailResponse (int numHookInputs, T* out1, T* out2, int n, Hook&& hook);
    template <typename T>
    void tailMono (T* in, T* out, int n);
    template <typename T>
    void tailMonoToTwo (bool dual, T* in, T* out1, T* out2, int n);
    template <typename T>
    void tailTwoToTwo (bool dual, T* in1, T* in2, T* out1, T* out2, int n);

    template <typename T>
    friend struct AudioProcessorDispatch;

    DispatchTable<float> floatTable;
    DispatchTable<double> doubleTable;
    std::atomic<ProcessingMode::Value> masterProcessingMode { ProcessingMode::Active };
    std::atomic<ProcessingMode::Value> processingMode { ProcessingMode::Active };
    std::atomic<RoutingMode::Value> routingMode { RoutingMode::Mono };
    const int numInputChannels;
    const int numOutputChannels;
    std::atomic<float> bpm { 120.0f };
    std::atomic<int> temporaryElapsedSamples { 0 };
    std::atomic<ProcessingMode::Value> afterTemporaryProcessingMode { ProcessingMode::Active };
    std::atomic<int> temporaryDurationSamples { 0 };
    std::atomic<float> temporaryDurationSampleRate { 0.0f };
    int monoInputChannel = 0;
    int monoOutputChannel = 0;

    std::atomic<std::uint64_t> requests[numRequestKinds] {}; // per kind: (ticket << 32) | value
    std::atomic<std::uint32_t> nextTicket { 0 };
    std::atomic<std::uint32_t> pendingRequests { 0 }; // one bit per kind
    std::atomic<bool> applyToken { false };
    std::uint32_t appliedTicket[numRequestKinds] {}; // per setting, the newest applied; with the token
    bool hasAppliedTicket[numRequestKinds] {};
    ProcessingMode::Value dispatchedMode = ProcessingMode::Active; // what the table runs; with the token
    std::atomic<std::thread::id> applyingThread {};
};

} // namespace Corvane
