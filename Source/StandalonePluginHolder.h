#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>

/** Creates the application processor; defined next to the processor. */
juce::AudioProcessor* createPluginFilter();

/** Owns the audio device manager, the processor player and the application processor of the
    stand-alone application, and keeps the device setup, the input-mute flag and the processor
    state in the settings store ("audioSetup", "shouldMuteInput", "filterState").

    While input muting is on, the processor receives silence in place of the device's inputs, so a
    microphone-and-speaker setup cannot howl before the user picks the right device.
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

    /** Connects the device and the processor: callbacks, device setup, processor state, player. */
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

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

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioProcessorPlayer& getPlayer() noexcept { return player; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};
