/*
 * Starts StandalonePluginHolder with different channel configurations and settings stores and
 * checks what reaches the device, the processor and the stored settings. Most tests use a small
 * test processor that records what happened to it; the damaged-state test needs the real
 * application for its banks and notices. For the audio path the real device is closed and the test
 * calls the holder's device callbacks itself, in the order about to start, blocks, stopped. That
 * lets it measure single blocks for their input level and heap use.
 */
#include "QRVVelmoraQJAudioApplication.h"
#include "StandalonePluginHolder.h"
#include "StandaloneTestProcessor.h"
#include "TestHome.h"

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using InOuts = StandalonePluginHolder::PluginInOuts;

namespace
{
// Lets the tables use plain int pairs; the casts are needed because braces do not allow narrowing
// to the short fields.
juce::Array<InOuts> configurations (std::initializer_list<std::pair<int, int>> list)
{
    juce::Array<InOuts> result;
    for (const auto& [ins, outs] : list)
        result.add ({ static_cast<short> (ins), static_cast<short> (outs) });
    return result;
}

/** A device that never runs by itself: the test calls the holder's callbacks as its thread would. */
class SilentTestDevice : public juce::AudioIODevice
{
public:
    SilentTestDevice (int ins, int outs, double rate, int blockSize)
        : juce::AudioIODevice ("test device", "test"), rate (rate), blockSize (blockSize)
    {
        // Marks the first ins and outs channels as active. The holder can ask for these masks to
        // learn the channel counts, whereas the name lists below are fixed at two.
        inputs.setRange (0, ins, true);
        outputs.setRange (0, outs, true);
    }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    // An empty string means success in JUCE, so opening appears to work whatever is asked for.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // Drops the callback, so no audio thread ever runs and the blocks come from the test alone.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int blockSize;
    juce::BigInteger inputs, outputs;
};

class StandaloneHolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // JUCE regards a process as a standalone application when this pointer is set. The
        // function itself returns null because the tests have no application object. It is set
        // before JUCE is initialised.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    // Holders are locals of the test bodies, so they are gone by the time JUCE is shut down here.
    void TearDown() override { initialiser.reset(); }

    static juce::AudioProcessor* makeProcessor() { return new StandaloneTestProcessor(); }

    std::unique_ptr<StandalonePluginHolder> make (juce::PropertySet* settings, const juce::Array<InOuts>& channels)
    {
        return std::make_unique<StandalonePluginHolder> (settings, false, juce::String(), nullptr, channels, false,
                                                         makeProcessor);
    }

    // Valid only for holders whose processor comes from makeProcessor; with another type the cast
    // would give null and be dereferenced.
    static StandaloneTestProcessor& processorOf (StandalonePluginHolder& holder)
    {
        return *dynamic_cast<StandaloneTestProcessor*> (holder.getProcessor());
    }

    // Listed from largest to smallest, so a holder that skipped the sorting would be noticed.
    static juce::Array<InOuts> windowChannels() { return configurations ({ { 2, 2 }, { 1, 2 }, { 1, 1 } }); }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

TEST_F (StandaloneHolder, ChannelConfigurationsDecideTheDeviceTheFeedbackGuardAndTheDialogLimits)
{
    struct Case
    {
        juce::Array<InOuts> given;
        std::vector<std::pair<int, int>> sorted; // empty: the processor's stereo buses decide
        int ins, outs;
        bool feedbackLoop;
        StandalonePluginHolder::ChannelLimits limits;
    };
    // Configurations are sorted by inputs, then outputs, and the first one sets the device
    // channels and the lower dialog limits: { 2, 1 }, { 1, 2 }, { 2, 0 } puts { 1, 2 } first,
    // hence 1 input and 2 outputs. The upper limits are 2 in each row, even where just { 0, 2 }
    // was given, which is the width of the stereo buses. A feedback loop needs both inputs and
    // outputs, so { 0, 2 } has none.
    const Case cases[] = {
        { windowChannels(), { { 1, 1 }, { 1, 2 }, { 2, 2 } }, 1, 1, true, { 1, 2, 1, 2 } },
        { configurations ({ { 2, 1 }, { 1, 2 }, { 2, 0 } }), { { 1, 2 }, { 2, 0 }, { 2, 1 } }, 1, 2, true, { 1, 2, 2, 2 } },
        { configurations ({ { 0, 2 } }), { { 0, 2 } }, 0, 2, false, { 0, 2, 2, 2 } },
        { {}, {}, 2, 2, true, { 2, 2, 2, 2 } },
    };
    for (const auto& c : cases)
    {
        auto holder = make (nullptr, c.given);
        const auto& sorted = holder->getChannelConfiguration();
        // Stops the test on a wrong size, because the loop below indexes the expected list with
        // the holder's count.
        ASSERT_EQ (sorted.size(), static_cast<int> (c.sorted.size()));
        for (int i = 0; i < sorted.size(); ++i)
        {
            EXPECT_EQ (sorted[i].numIns, c.sorted[static_cast<size_t> (i)].first) << i;
            EXPECT_EQ (sorted[i].numOuts, c.sorted[static_cast<size_t> (i)].second) << i;
        }
        EXPECT_EQ (holder->getNumInputChannels(), c.ins);
        EXPECT_EQ (holder->getNumOutputChannels(), c.outs);
        EXPECT_EQ (holder->hasPotentialFeedbackLoop(), c.feedbackLoop);
        const auto limits = holder->getSettingsDialogChannelLimits();
        EXPECT_EQ (limits.minInputs, c.limits.minInputs);
        EXPECT_EQ (limits.maxInputs, c.limits.maxInputs);
        EXPECT_EQ (limits.minOutputs, c.limits.minOutputs);
        EXPECT_EQ (limits.maxOutputs, c.limits.maxOutputs);
        // Whatever device opened took at most the first configuration's channels.
        if (auto* device = holder->getDeviceManager().getCurrentAudioDevice())
        {
            // The machine running the test may have no audio device, so this part is conditional.
            // Fewer channels than requested are accepted, more are not.
            EXPECT_LE (device->getActiveInputChannels().countNumberOfSetBits(), c.ins);
            EXPECT_LE (device->getActiveOutputChannels().countNumberOfSetBits(), c.outs);
        }
    }
}

TEST_F (StandaloneHolder, StartSetsTheProcessorTo44100And512BeforeAnyDeviceAndRestoresTheStoredState)
{
    juce::PropertySet settings;
    settings.setValue ("filterState", StandaloneTestProcessor::stored ("state of the last saved run"));
    settings.setValue ("shouldMuteInput", false);
    {
        auto holder = make (&settings, windowChannels());
        auto& processor = processorOf (*holder);
        EXPECT_EQ (processor.restoredState, "state of the last saved run");
        // The processor noted the rate and block size at the moment its state was restored. They
        // must already be 44100 and 512 then, with no prepare call before it.
        EXPECT_EQ (processor.rateAtRestore, 44100.0);
        EXPECT_EQ (processor.blockSizeAtRestore, 512);
        EXPECT_FALSE (processor.preparedBeforeRestore);
        EXPECT_FALSE (static_cast<bool> (holder->getShouldMuteInput().getValue()));
        // Turned from the stored false to true, so that the check after the holder's deletion can
        // tell a newly written flag from the old one.
        holder->getShouldMuteInput() = true;
    }
    // Deleting the holder stores the device setup and the mute flag, never the processor state.
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
    // The holder must leave this entry exactly as it found it, although it writes other entries
    // into the same store.
    EXPECT_EQ (settings.getValue ("filterState"), StandaloneTestProcessor::stored ("state of the last saved run"));

    // Without a settings store, or with a state that does not decode, nothing is restored and muting is on.
    juce::PropertySet broken;
    broken.setValue ("filterState", "not a state block");
    // The cast gives both list elements the same pointer type; a bare nullptr would keep the
    // loop's list type from being deduced.
    for (auto* store : { static_cast<juce::PropertySet*> (nullptr), &broken })
    {
        auto holder = make (store, windowChannels());
        EXPECT_TRUE (processorOf (*holder).restoredState.isEmpty());
        // The start values of the processor must not depend on a state having been restored.
        EXPECT_EQ (processorOf (*holder).getSampleRate(), 44100.0);
        EXPECT_TRUE (static_cast<bool> (holder->getShouldMuteInput().getValue()));
    }
}

// A stored state text the decoder refuses is a damaged state like one that does not parse: the application
// starts on its banks as they are, says so, and keeps the settings file as a backup as private as the file.
TEST_F (StandaloneHolder, AStoredStateTheDecoderRefusesIsToldAndTheSettingsFileKept)
{
    const char* const refused[] = { "not a state block", "0.AAAA" }; // no size; a size of nothing
    for (const char* stored : refused)
    {
        SCOPED_TRACE (stored);
        const juce::File folder = juce::File (testHome()).getChildFile ("refused state");
        // Clears what an earlier round or run left behind, so that an old backup cannot satisfy
        // the checks below.
        folder.deleteRecursively();
        const juce::File file = folder.getChildFile ("Ardmoor.settings");
        juce::PropertiesFile settings (file, {});
        settings.setValue ("filterState", stored);
        ASSERT_TRUE (settings.save());
        // Gives the file a known mode, readable and writable by its owner alone, against which the
        // backup's mode is compared.
        ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
        // Read before the holder starts, so the backup is compared with the damaged file as it was
        // and not with anything written later.
        const juce::String saved = file.loadFileAsString();

        // Declared after the settings and therefore destroyed before them, which matters because
        // the holder writes into the store when it is deleted.
        StandalonePluginHolder holder (&settings, false, {}, nullptr, windowChannels(), false,
                                       [] () -> juce::AudioProcessor* { return new QRVVelmoraQJAudioApplication(); });
        auto& application = *dynamic_cast<QRVVelmoraQJAudioApplication*> (holder.getProcessor());
        // The banks must be present despite the damaged state; a negative index would mean that
        // the bank is missing.
        EXPECT_GE (application.getProgramBanks().getProgramBankIndex ("Ardmoor"), 0);
        juce::StringArray notices; // of the saved state (the banks of the test's folder may add their own)
        for (const auto& notice : application.takeFileNotices())
            if (notice.startsWith ("The saved settings"))
                notices.add (notice);
        // One notice per damaged state, no more. The assertion also guards the accesses to
        // notices[0] that follow.
        ASSERT_EQ (notices.size(), 1) << notices.joinIntoString ("|");
        const juce::File backup = folder.getChildFile ("Ardmoor.settings.bak");
        EXPECT_TRUE (notices[0].startsWith ("The saved settings could not be read (they are damaged); the banks and "
                                            "the current preset stay as they are."))
            << notices[0];
        EXPECT_TRUE (notices[0].endsWith ("The settings file was kept as " + backup.getFullPathName())) << notices[0];
        EXPECT_EQ (backup.loadFileAsString(), saved);
        struct stat info {};
        ASSERT_EQ (stat (backup.getFullPathName().toRawUTF8(), &info), 0);
        // The mask removes the file type bits from st_mode and keeps the permission and special
        // bits, so an extra right for group or others would fail the test.
        EXPECT_EQ (info.st_mode & 07777, 0600u);
    }
    // Done after the loop, when the last PropertiesFile is destroyed: its destructor saves pending
    // changes and could bring the folder back.
    juce::File (testHome()).getChildFile ("refused state").deleteRecursively();
}

TEST_F (StandaloneHolder, MutedInputReachesTheProcessorAsExactZeroWithoutHeapWork)
{
    auto holder = make (nullptr, windowChannels());
    holder->getDeviceManager().closeAudioDevice(); // nothing but this test calls the holder
    auto& processor = processorOf (*holder);
    SilentTestDevice device (1, 2, 48000.0, 256);
    // The holder must learn the rate, block size and channels before the first block arrives.
    holder->audioDeviceAboutToStart (&device);

    // The fake device announces 256 samples, so blocks of 700 exercise the case where a buffer
    // sized from the announcement would be too short.
    constexpr int maxLength = 700; // the device may deliver more than it announced
    // A constant 0.5 input makes the peak exact: 0.5 when the input passes, 0 when it is muted.
    std::vector<float> input (maxLength, 0.5f), left (maxLength), right (maxLength);
    const float* inputs[] = { input.data() };
    float* outputs[] = { left.data(), right.data() };
    const juce::AudioIODeviceCallbackContext context {};
    // The peak is first set to -1, a value no real peak can have, so a block that never reached
    // the processor is not mistaken for a silent one.
    auto runBlock = [&] (int length) {
        processor.inputPeak = -1.0f;
        holder->audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, length, context);
        return processor.inputPeak.load();
    };
    auto setMuted = [&] (bool muted) {
        holder->getShouldMuteInput() = muted;
        // Without running the message loop the new flag would not have reached its listeners, and
        // the next block would still use the old one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the value's listeners are told asynchronously
    };

    struct Step
    {
        bool muted;
        int length;
        float peak;
    };
    // Goes from muted to open and back, with blocks shorter than, equal to and longer than the
    // announced 256 samples, so left-over input from an unmuted block would show up in the muted
    // one after it.
    const Step steps[] = { { true, 256, 0.0f }, { true, 700, 0.0f }, { false, 256, 0.5f },
                           { false, 700, 0.5f }, { true, 256, 0.0f }, { true, 100, 0.0f } };
    for (const auto& step : steps)
    {
        setMuted (step.muted);
        runBlock (step.length); // the first block after a change may allocate in the player
        // Taken after the warm-up block, so the difference below covers the measured block alone.
        // It must equal the full length, whether the samples arrive in one call or several.
        const long before = processor.samples;
        // Created after the warm-up block, so heap use while settling into a new length or mute
        // state is not counted. The repeated block must then run with no heap operation.
        Corvane::Testing::AllocationCounter counter;
        EXPECT_EQ (runBlock (step.length), step.peak) << step.muted << " " << step.length;
        EXPECT_EQ (counter.heapOperations(), 0u) << step.muted << " " << step.length;
        EXPECT_EQ (processor.samples - before, step.length);
    }
    // The device is declared after the holder and so is destroyed first; the holder is told that
    // it has stopped while it still exists.
    holder->audioDeviceStopped();
}
