/*
 * Runs the processor outside a host: builds it, opens the audio and MIDI devices, feeds device
 * blocks through a player, and keeps the processor's and the device's state in the settings. When
 * the channel counts are known beforehand, the device opens on its own thread while the
 * constructor builds and restores the processor, and finishStarting() later joins that thread and
 * attaches the two. Otherwise the device opens afterwards, through init(). The start state tells
 * which stage has been reached, and functions that hand out the player or the device manager
 * finish the start first. The mute switch reaches the audio callback through an atomic copy.
 */
#include "StandalonePluginHolder.h"

#include <corvane_components/AudioApplication.h>

#include <algorithm>
#include <limits>
#include <system_error>

//==============================================================================
/** The content of the "Audio/MIDI Settings" dialog: the device selector and the input-mute switch. */
class StandalonePluginHolder::SettingsComponent : public juce::Component
{
public:
    // The MIDI parts of the selector follow what the processor accepts and produces, and stay off
    // when the holder has no processor. The component keeps a reference to the holder, which
    // therefore has to outlive the dialog.
    SettingsComponent (StandalonePluginHolder& holderToUse, juce::AudioDeviceManager& manager, int minInputs,
                       int maxInputs, int minOutputs, int maxOutputs)
        : holder (holderToUse)
        , deviceSelector (manager, minInputs, maxInputs, minOutputs, maxOutputs,
                          holderToUse.processor != nullptr && holderToUse.processor->acceptsMidi(),
                          holderToUse.processor != nullptr && holderToUse.processor->producesMidi(), false, false)
        , shouldMuteLabel ("Feedback Loop:", "Feedback Loop:")
        , shouldMuteButton ("Mute audio input")
    {
        setOpaque (true);
        shouldMuteButton.setClickingTogglesState (true);
        // Button and holder share one value: a click reaches the holder's valueChanged(), and a
        // mute setting read from the settings moves the button.
        shouldMuteButton.getToggleStateValue().referTo (holder.shouldMuteInput);

        addAndMakeVisible (deviceSelector);
        // resized() tests the same flag, so the room for the switch is set aside exactly when the
        // switch is shown.
        if (holder.processorHasPotentialFeedbackLoop)
        {
            addAndMakeVisible (shouldMuteButton);
            addAndMakeVisible (shouldMuteLabel);
            shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        auto r = getLocalBounds();
        if (holder.processorHasPotentialFeedbackLoop)
        {
            const int itemHeight = deviceSelector.getItemHeight();
            const int width = r.getWidth();
            // The label is attached to the button's left, in the 35% left free. At a width of 500
            // the button runs from x = 175 to 475. With an item height of 24 it covers y = 12 to
            // 36, and the two strips removed below (24 + 12) start the selector at 36.
            shouldMuteButton.setBounds (width * 35 / 100, itemHeight / 2, width * 60 / 100, itemHeight);
            r.removeFromTop (itemHeight);
            r.removeFromTop (itemHeight / 2);
        }
        deviceSelector.setBounds (r);
    }

private:
    StandalonePluginHolder& holder;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;
};

//==============================================================================
namespace
{
// Holds the holder constructed last. A destroyed holder clears it only if it still points to
// itself, so it does not wipe out a newer one.
StandalonePluginHolder* currentStandaloneHolder = nullptr;
}

StandalonePluginHolder* StandalonePluginHolder::getCurrent() noexcept
{
    return currentStandaloneHolder;
}

bool StandalonePluginHolder::isAnyMidiInputOpen() const
{
    // During a start the opener thread may be working on the device manager, so it is not asked.
    // The answer is then true without a look at the devices.
    if (start != Start::running)
        return true;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (deviceManager.isMidiInputDeviceEnabled (device.identifier))
            return true;
    return false;
}

StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<PluginInOuts>& channels,
                                                bool shouldAutoOpenMidiDevices,
                                                ProcessorFactory processorFactory)
    : settings (settingsToUse, takeOwnershipOfSettings)
    , factory (std::move (processorFactory))
    , channelConfiguration (channels)
    , autoOpenMidiDevices (shouldAutoOpenMidiDevices)
{
    // Set before the processor is built, so getCurrent() already answers inside the factory.
    currentStandaloneHolder = this;
    shouldMuteInput.addListener (this);
    // Muted until the settings say otherwise. JUCE calls Value listeners asynchronously, so
    // muteInput follows from the message loop, not on this line.
    shouldMuteInput = true;

    // The smallest configuration decides the channel counts the device opens with.
    if (channelConfiguration.size() >= 2)
        std::sort (channelConfiguration.begin(), channelConfiguration.end(),
                   [] (const PluginInOuts& a, const PluginInOuts& b) {
                       // Orders by inputs, then by outputs: (2, 2), (1, 2), (1, 1) becomes (1, 1),
                       // (1, 2), (2, 2), and entry 0 is the one read from here on.
                       return a.numIns != b.numIns ? a.numIns < b.numIns : a.numOuts < b.numOuts;
                   });
    // Copied because the opener thread or a permission answer may read the options after the
    // constructor has returned.
    if (preferredSetupOptions != nullptr)
        options = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    // A configuration without inputs never needs the recording permission, so an output-only
    // device can open early even where the platform asks for one.
    auto permissionNeeded = [] (int inputsNeeded) {
        return inputsNeeded > 0 && juce::RuntimePermissions::isRequired (juce::RuntimePermissions::recordAudio)
               && ! juce::RuntimePermissions::isGranted (juce::RuntimePermissions::recordAudio);
    };

    // With the channel counts known before the processor exists, the device opens while it is built.
    if (channelConfiguration.size() > 0 && ! permissionNeeded (channelConfiguration[0].numIns))
        beginOpeningDevice (true, preferredDefaultDeviceName);

    try
    {
        createPlugin();
    }
    catch (...)
    {
        // No destructor runs: let go of the device before the members go.
        waitForDeviceOpener();
        // If the early opening was not begun, neither callback has been added yet and these two
        // removals find nothing to remove.
        deviceManager.removeMidiInputDeviceCallback ({}, &player);
        deviceManager.removeAudioCallback (this);
        shouldMuteInput.removeListener (this);
        currentStandaloneHolder = nullptr;
        throw;
    }
    // The processor takes its saved state before anything prepares it, and before the window asks it what
    // to show.
    reloadPluginState();
    // The early opening was begun, so finishStarting() attaches the processor later. Past this
    // point either no channel configuration was given or the recording permission is still to be
    // asked for.
    if (start == Start::opening)
        return;

    // The device name is captured by copy, since the answer may come after the constructor has
    // returned. A refusal still opens the device, with zero inputs.
    if (permissionNeeded (getNumInputChannels()))
        juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio,
                                           [this, preferredDefaultDeviceName] (bool granted) {
                                               init (granted, preferredDefaultDeviceName);
                                           });
    else
        init (true, preferredDefaultDeviceName);
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    if (currentStandaloneHolder == this)
        currentStandaloneHolder = nullptr;
    // The order matters: the timer stops before the device manager is let go, the opener is joined
    // before the processor it may be running beside is deleted, and the device state is saved
    // while the manager still has its setup.
    stopTimer();
    waitForDeviceOpener();
    // saveAudioDeviceState() below calls finishStarting(), which in the opening state would run
    // attachProcessor() and could start the MIDI timer again.
    start = Start::running; // a start never finished attaches nothing now
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
    shouldMuteInput.removeListener (this);
}

// Opens the device on the calling thread, with the processor already built. The start state is not
// "opening" on this path, so the finishStarting() inside reloadAudioDeviceState() returns at once.
void StandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, options.get());
    attachProcessor();
}

void StandalonePluginHolder::beginOpeningDevice (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    deviceManager.addAudioCallback (this);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    // The settings and the mute value are read here on the calling thread. The opener gets the
    // finished XML and members of the holder, nothing from this function's stack.
    savedDeviceState = readSavedDeviceState();
    openInputs = enableAudioInput;
    preferredDeviceName = preferredDefaultDeviceName;
    // Set before the thread exists, and kept if the thread cannot be created: the device is then
    // opened right here, and finishStarting() works the same with nothing to join.
    start = Start::opening;
    try
    {
        deviceOpener = std::thread ([this] {
            juce::Thread::setCurrentThreadName ("Device opener");
            openDevice (openInputs, preferredDeviceName, savedDeviceState.get(), options.get());
        });
    }
    catch (const std::system_error&)
    {
        openDevice (openInputs, preferredDeviceName, savedDeviceState.get(), options.get()); // no thread to be had
    }
}

void StandalonePluginHolder::waitForDeviceOpener()
{
    // The saved state may be freed only after the join, because the opener reads it through a raw
    // pointer. A second call finds no thread and does no harm.
    if (deviceOpener.joinable())
        deviceOpener.join();
    savedDeviceState = nullptr;
}

void StandalonePluginHolder::finishStarting()
{
    // Makes repeated calls cheap: the first one in the opening state blocks until the device has
    // opened, later ones return here.
    if (start != Start::opening)
        return;
    waitForDeviceOpener();
    attachProcessor();
}

void StandalonePluginHolder::attachProcessor()
{
    // If the device is already running, the player prepares the processor in this call. The flag
    // is raised after it, so the first-block time is not taken from blocks played without a
    // processor.
    player.setProcessor (processor.get());
    processorAttached.store (processor != nullptr);
    start = Start::running;
    if (autoOpenMidiDevices)
        startTimer (500);
}

juce::AudioProcessorPlayer& StandalonePluginHolder::getPlayer()
{
    // May block until the opener is done, so that a caller never shares the player with a
    // half-finished start.
    finishStarting();
    return player;
}

juce::AudioDeviceManager& StandalonePluginHolder::getDeviceManager()
{
    finishStarting();
    return deviceManager;
}

StandalonePluginHolder::Clock::time_point StandalonePluginHolder::getFirstBlockTime() const noexcept
{
    // Gives the clock's epoch as long as no block has been played with a processor attached, since
    // zero ticks stand for "not yet".
    return Clock::time_point (Clock::duration (firstBlockTicks.load()));
}

void StandalonePluginHolder::createPlugin()
{
    // The processor's constructor reads this type to learn which wrapper it runs in, so it has to
    // be set before the factory runs.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created (factory());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // The player lets go of the old processor before the assignment below destroys it.
    player.setProcessor (nullptr);
    processor = std::move (created);
    processor->disableNonMainBuses();
    // Provisional values, replaced when the player prepares the processor for the real device.
    processor->setRateAndBufferSizeDetails (44100, 512);
    // Computed last because without a configuration the counts come from the new processor's main
    // buses. Input and output are both needed for a loop.
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // Undoes attachProcessor() in reverse: the flag falls first, then the player lets go, and only
    // then is the processor destroyed.
    processorAttached.store (false);
    player.setProcessor (nullptr);
    processor = nullptr;
}

int StandalonePluginHolder::getNumInputChannels() const
{
    // The configuration wins over the processor: with (1, 2) this gives 1 even for a stereo main
    // input. It also keeps the opener thread, which asks for these counts, away from the processor
    // being built at that moment.
    if (channelConfiguration.size() > 0)
        return channelConfiguration[0].numIns;
    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (channelConfiguration.size() > 0)
        return channelConfiguration[0].numOuts;
    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    // A state the file holds but nobody can read is kept with the file as a backup.
    auto* application = dynamic_cast<Corvane::juce_ext::AudioApplication*> (processor.get());
    // The processor learns of the file before it gets any state, so the file is known when a state
    // turns out to be unusable.
    auto* file = dynamic_cast<juce::PropertiesFile*> (settings.get());
    if (application != nullptr && file != nullptr)
        application->setStateFile (Corvane::File (Corvane::String (file->getFile().getFullPathName().toRawUTF8())));
    // Three outcomes: text that decodes to at least one byte is applied, other text that is not
    // empty is reported as unusable, and with nothing stored the processor keeps its defaults.
    const juce::String stored = settings->getValue ("filterState");
    if (data.fromBase64Encoding (stored) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    else if (stored.isNotEmpty() && application != nullptr)
        application->reportUnusableState(); // a stored text the decoder refuses is a damaged state too
}

void StandalonePluginHolder::savePluginState()
{
    // The destructor saves the device state but not this one, so the owner has to call this while
    // the processor still exists.
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue ("filterState", data.toBase64Encoding());
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput,
                                                     const juce::String& preferredDefaultDeviceName,
                                                     const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    // Joins a running opener first, so that two threads never initialise the device manager at
    // once.
    finishStarting();
    const auto savedState = readSavedDeviceState();
    openDevice (enableAudioInput, preferredDefaultDeviceName, savedState.get(), preferredSetupOptions);
}

std::unique_ptr<juce::XmlElement> StandalonePluginHolder::readSavedDeviceState()
{
    if (settings == nullptr)
        return nullptr;
    // A side effect beyond reading the XML: the mute switch takes its saved value, or true when
    // none was saved.
    shouldMuteInput.setValue (settings->getBoolValue ("shouldMuteInput", true));
    return settings->getXmlValue ("audioSetup");
}

void StandalonePluginHolder::openDevice (bool enableAudioInput, const juce::String& preferredDefaultDeviceName,
                                         const juce::XmlElement* savedState,
                                         const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    // A device that cannot be opened leaves the application running without one, as the device manager
    // decides; the settings dialog shows what there is.
    deviceManager.initialise (enableAudioInput ? getNumInputChannels() : 0, getNumOutputChannels(), savedState, true,
                              preferredDefaultDeviceName, preferredSetupOptions);
    // Taken when the attempt ends, whether or not a device opened.
    deviceOpenedAt = Clock::now();
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;
    finishStarting();
    // The device manager gives no XML until a setup has been chosen explicitly. The null then
    // stores an empty value, and the next start picks default devices.
    auto xml = deviceManager.createStateXml();
    settings->setValue ("audioSetup", xml.get());
    settings->setValue ("shouldMuteInput", static_cast<bool> (shouldMuteInput.getValue()));
}

StandalonePluginHolder::ChannelLimits StandalonePluginHolder::getSettingsDialogChannelLimits() const
{
    int minInputs = std::numeric_limits<int>::max(), maxInputs = 0;
    int minOutputs = std::numeric_limits<int>::max(), maxOutputs = 0;
    // The low end starts at the largest int, so the first count replaces it. A configured input
    // count of 1 and a default stereo bus give 1 for the low end and 2 for the high end.
    auto widen = [] (int& lo, int& hi, int count) {
        lo = std::max (0, std::min (lo, count));
        hi = std::max (0, std::max (hi, count));
    };
    if (channelConfiguration.size() > 0)
    {
        widen (minInputs, maxInputs, channelConfiguration[0].numIns);
        widen (minOutputs, maxOutputs, channelConfiguration[0].numOuts);
    }
    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus (true, 0))
            widen (minInputs, maxInputs, bus->getDefaultLayout().size());
        if (auto* bus = processor->getBus (false, 0))
            widen (minOutputs, maxOutputs, bus->getDefaultLayout().size());
    }
    // Where nothing was counted, the low end is still the largest int and the high end 0, and the
    // minimum turns that into 0 to 0.
    return { std::min (minInputs, maxInputs), maxInputs, std::min (minOutputs, maxOutputs), maxOutputs };
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    finishStarting();
    const auto limits = getSettingsDialogChannelLimits();
    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, limits.minInputs, limits.maxInputs,
                                                        limits.minOutputs, limits.maxOutputs);
    content->setSize (500, 550);

    juce::DialogWindow::LaunchOptions o;
    o.dialogTitle = TRANS ("Audio/MIDI Settings");
    // Read before the content is released to the launch options on the next line, which leaves the
    // pointer null.
    o.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.content.setOwned (content.release());
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.launchAsync();
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    // The audio thread reads this atomic copy and never touches the juce::Value itself.
    muteInput.store (static_cast<bool> (value.getValue()));
}

void StandalonePluginHolder::timerCallback()
{
    // Opens newly connected MIDI inputs when the holder was asked to do so.
    const auto devices = juce::MidiInput::getAvailableDevices();
    // The list starts empty, so the first tick enables the inputs already connected. After that an
    // input the user switched off stays off until it disappears from one tick's list and returns
    // in a later one.
    if (devices == lastMidiDevices)
        return;
    for (const auto& device : devices)
        if (! lastMidiDevices.contains (device))
            deviceManager.setMidiInputDeviceEnabled (device.identifier, true);
    lastMidiDevices = devices;
}

//==============================================================================
void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    maximumBlockSize = device->getCurrentBufferSizeSamples();
    // Allocated here, with one channel per active input, so that muting needs no allocation in the
    // audio callback.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), maximumBlockSize);
    emptyBuffer.clear();
    player.audioDeviceAboutToStart (device);
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
    // With zero here the callback passes a block on whole instead of slicing it.
    maximumBlockSize = 0;
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                               int numInputChannels,
                                                               float* const* outputChannelData,
                                                               int numOutputChannels,
                                                               int numSamples,
                                                               const juce::AudioIODeviceCallbackContext& context)
{
    if (processorAttached.load (std::memory_order_relaxed) && firstBlockTicks.load (std::memory_order_relaxed) == 0)
        firstBlockTicks.store (Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    // Some devices deliver more samples than they announced: never hand the processor (or the
    // silent input) a block longer than what was prepared.
    const int slice = maximumBlockSize > 0 ? maximumBlockSize : numSamples;
    constexpr int maxChannels = 64;
    const float* inputs[maxChannels];
    float* outputs[maxChannels];
    const int ins = std::min (numInputChannels, maxChannels), outs = std::min (numOutputChannels, maxChannels);
    // With 512 samples prepared, a block of 1200 is played as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += slice)
    {
        const int length = std::min (slice, numSamples - start);
        for (int c = 0; c < ins; ++c)
            inputs[c] = inputChannelData[c] + start;
        for (int c = 0; c < outs; ++c)
            outputs[c] = outputChannelData[c] + start;
        processSlice (inputs, ins, outputs, outs, length, context);
    }
}

void StandalonePluginHolder::processSlice (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context)
{
    // While muted the processor still runs, on silence, so its MIDI input and sounding tails go
    // on. The silent buffer must cover the slice: prepared for 2 channels of 512 samples, it
    // serves 1 input of 300 samples but not 4 inputs.
    if (muteInput.load (std::memory_order_relaxed) && emptyBuffer.getNumChannels() >= numInputChannels
        && emptyBuffer.getNumSamples() >= numSamples)
    {
        emptyBuffer.clear(); // free while it is still clear from the last block
        // Read pointers leave the buffer marked as clear, which is what makes the next clear()
        // cost nothing.
        player.audioDeviceIOCallbackWithContext (emptyBuffer.getArrayOfReadPointers(), numInputChannels,
                                                 outputChannelData, numOutputChannels, numSamples, context);
        return;
    }
    if (muteInput.load (std::memory_order_relaxed))
    {
        // Muted, but the device never announced this shape: play nothing rather than the input.
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);
        return;
    }
    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                             numSamples, context);
}
