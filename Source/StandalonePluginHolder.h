#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

/** Creates the application processor; defined next to the processor. */
juce::AudioProcessor* createPluginFilter();

/** Owns the audio device manager, the processor player and the application processor of the
    stand-alone application, and keeps the device setup, the input-mute flag and the processor
    state in the settings store ("audioSetup", "shouldMuteInput", "filterState").

    While input muting is on, the processor receives silence in place of the device's inputs, so a
    microphone-and-speaker setup cannot howl before the user picks the right device.

    Opening the device (a JACK client takes a few hundred milliseconds) runs on a worker thread while the
    constructor builds the processor and restores its state, and while the window builds its editor;
    finishStarting() waits for it and attaches the processor to the player. Until then nothing but that
    worker touches the device manager or the player: every member that reaches them finishes the start
    first, and the message loop does not run in between (the window finishes the start in its
    constructor, or right after its first paint, before the loop runs), so none of the device's own
    messages can run on the message thread while it opens.
*/
class StandalonePluginHolder : private juce::AudioIODeviceCallback,
                               private juce::Timer,
                               private juce::Value::Listener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    /** Channel counts the "Audio/MIDI Settings" dialog lets the user choose from. */
    struct ChannelLimits
    {
        int minInputs, maxInputs, minOutputs, maxOutputs;
    };

    /** Makes a new processor; the application's is createPluginFilter(). */
    using ProcessorFactory = std::function<juce::AudioProcessor*()>;

    StandalonePluginHolder (juce::PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                            const juce::Array<PluginInOuts>& channels,
                            bool shouldAutoOpenMidiDevices,
                            ProcessorFactory processorFactory = createPluginFilter);
    ~StandalonePluginHolder() override;

    /** Connects the device and the processor at once: callbacks, device setup, player. */
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    /** Waits for the device the constructor began to open, then attaches the processor to the player
        (preparing it at the device's rate) and starts the MIDI auto-open timer. Does nothing once the
        holder runs, or while it waits for the permission to record. Message thread. */
    void finishStarting();
    /** Whether the start has finished (the processor attached to the player). Message thread. */
    bool hasFinishedStarting() const noexcept { return start == Start::running; }

    using Clock = std::chrono::steady_clock;
    /** When the device finished opening, and when the device first ran a block through the attached
        processor; Clock::time_point{} while that has not happened yet. For start-up measurements. */
    Clock::time_point getDeviceOpenedTime() const noexcept { return deviceOpenedAt; }
    Clock::time_point getFirstBlockTime() const noexcept;

    virtual void createPlugin();
    virtual void deletePlugin();

    void reloadPluginState();
    void savePluginState();
    void reloadAudioDeviceState (bool enableAudioInput,
                                 const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void saveAudioDeviceState();

    /** Opens the "Audio/MIDI Settings" dialog and returns at once. */
    void showAudioSettingsDialog();
    /** The dialog's channel limits: the first configuration widened by the processor's main buses. */
    ChannelLimits getSettingsDialogChannelLimits() const;

    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    /** The holder of this process's window while one exists; null in a plug-in host. Message thread. */
    static StandalonePluginHolder* getCurrent() noexcept;
    /** Whether any MIDI input is open (so a MIDI control can reach the processor); true until the start has
        finished. Message thread. */
    bool isAnyMidiInputOpen() const;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    /** The player and the device manager; asking for either finishes the start first. */
    juce::AudioProcessorPlayer& getPlayer();
    juce::AudioDeviceManager& getDeviceManager();
    juce::PropertySet* getSettings() const noexcept { return settings.get(); }
    juce::Value& getShouldMuteInput() noexcept { return shouldMuteInput; }
    bool hasPotentialFeedbackLoop() const noexcept { return processorHasPotentialFeedbackLoop; }
    const juce::Array<PluginInOuts>& getChannelConfiguration() const noexcept { return channelConfiguration; }

    /** Runs one device block as the device thread would: used by the device and by tests. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    class SettingsComponent;

    void timerCallback() override;
    void valueChanged (juce::Value& value) override;
    /** Registers the callbacks, reads the saved setup and the mute flag, and opens the device with them on
        a worker thread (at once on this one when no thread can be had). */
    void beginOpeningDevice (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    /** The saved "audioSetup" (null when none); also restores the mute flag from "shouldMuteInput". */
    std::unique_ptr<juce::XmlElement> readSavedDeviceState();
    void openDevice (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                     const juce::XmlElement* savedState,
                     const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void waitForDeviceOpener();
    void attachProcessor();
    void processSlice (const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
                       int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context);

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    ProcessorFactory factory;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player { false };
    juce::Array<PluginInOuts> channelConfiguration;

    bool processorHasPotentialFeedbackLoop = true;
    juce::Value shouldMuteInput;
    std::atomic<bool> muteInput { true }; // what the device thread reads; mirrors shouldMuteInput
    juce::AudioBuffer<float> emptyBuffer;
    int maximumBlockSize = 0;
    bool autoOpenMidiDevices = false;

    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> options;
    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;

    enum class Start
    {
        waiting, // for the permission to record, or for init()
        opening, // the device opens on deviceOpener
        running
    };
    Start start = Start::waiting;
    std::thread deviceOpener;
    std::unique_ptr<juce::XmlElement> savedDeviceState; // what deviceOpener opens
    juce::String preferredDeviceName;
    bool openInputs = true;
    Clock::time_point deviceOpenedAt {};
    std::atomic<bool> processorAttached { false };
    std::atomic<Clock::rep> firstBlockTicks { 0 }; // the device thread's note of its first block with the processor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};
