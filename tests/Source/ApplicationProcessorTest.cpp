#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "TestHome.h"
#include "application/NonFiniteGuard.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <support/AllocationCounter.h>
#include <support/ClickFigure.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <regex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>

using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using P = ApplicationParameters;
using ProcessingMode = Corvane::AudioProcessor::ProcessingMode;

namespace
{
juce::File banksFolder()
{
    return juce::File (testBanksFolder());
}

class ApplicationProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Behave as the stand-alone application does (play head, tap tempo).
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        processor.reset();
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& make (int ins = 2, int outs = 2, double rate = 48000.0, int block = 256)
    {
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (ins, outs, rate, block);
        processor->prepareToPlay (rate, block);
        return *processor;
    }

    void setHost (int index, float value) { processor->getParameters()[index]->setValueNotifyingHost (value); }

    /** Runs blocks of constant input and returns the last block. */
    juce::AudioBuffer<float> run (int channels, float left, float right, int blocks = 60, int n = 256)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, left);
                if (channels > 1)
                    buffer.setSample (1, i, right);
            }
            processor->processBlock (buffer, midi);
        }
        return buffer;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
};
} // namespace

TEST_F (ApplicationProcessor, FirstStartWritesTheFactoryBanksLoadsArdmoorAndUpdatesPresets)
{
    banksFolder().deleteRecursively();
    auto& p = make();

    EXPECT_EQ (banksFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 3);
    auto& banks = p.getProgramBanks();
    ASSERT_EQ (banks.size(), 3);
    EXPECT_TRUE (banks.getDefaultProgramBank()->getName().equals ("Ardmoor"));
    EXPECT_TRUE (p.getCurrentProgramObject().getName().equals ("01 QJ Amp 1"));
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ (banks[b].getVersion(), 2020);

    // The second bank names the product's older impulse-response files: they become built-in cabinets.
    const auto& quarvel = banks[banks.getProgramBankIndex ("Quarvel")];
    EXPECT_TRUE (quarvel[0].getMetadataValue (M::Cab1InternalCabinetModel) == Variant ("Cab 19"));
    EXPECT_TRUE (quarvel[12].getMetadataValue (M::Cab1InternalCabinetModel) == Variant ("Cab 30"));
    EXPECT_EQ (quarvel[0].getParameterValue (P::CabModel), 0.0f);
    EXPECT_TRUE (quarvel[0].isReadOnly());
    EXPECT_FALSE (quarvel[0].isModified());

    // Construction order results: amplifiers at 8 x 44100 before the device rate, meters over 200 ms.
    EXPECT_EQ (p.getPrototypeProgram().getNumParameters(), 92);
    EXPECT_NEAR (p.getInputMeterLeft().getCoefficient(), 1.0 - std::exp (-1000.0 / (44100.0 * 200.0)), 1e-7);
    EXPECT_EQ (p.getLegacyIRNames().size(), 12);

    const auto ids = static_cast<QRVVelmoraQJAudioApplication::QRVVelmoraQJVST3ClientExtensions*> (
                         p.getVST3ClientExtensions())
                         ->getCompatibleParameterIds ("any");
    EXPECT_EQ (ids.size(), 92u);
    EXPECT_EQ (ids.at (0), "Input Level");
    EXPECT_EQ (ids.at (91), "Balance");
    EXPECT_EQ (p.getVST3ClientExtensions(), p.getVST3ClientExtensions());

    // Session metadata defaults.
    EXPECT_TRUE (p.getSessionMetadataValue (M::Session::InputLevel) == Variant (0.5));
    EXPECT_TRUE (p.getSessionMetadataValue (M::Session::GUIScalingFactor) == Variant (0.75));
    EXPECT_TRUE (p.getSessionMetadataValue (M::Session::RoutingLocked).isNull());
    EXPECT_TRUE (p.getSessionMetadataValue (M::Session::ActiveView) == Variant ("Amp"));
    EXPECT_FLOAT_EQ (p.getInputGain(), 2.0f);
}

TEST_F (ApplicationProcessor, BankScanRebuildsDamagedFactoryBanksAndReportsUnreadableFiles)
{
    banksFolder().deleteRecursively();
    ASSERT_TRUE (banksFolder().createDirectory());
    banksFolder().getChildFile ("Ardmoor.bank").replaceWithText ("damaged");
    banksFolder().getChildFile ("Mine.bank").replaceWithText ("{ \"Name\" : \"Mine\", ");
    ASSERT_EQ (mkfifo (banksFolder().getChildFile ("Pipe.bank").getFullPathName().toRawUTF8(), 0644), 0);
    {
        auto& first = make();
        (void) first;
    }
    // The damaged factory file is kept as a backup and the bank is rebuilt from the built-in copy; the
    // user's unreadable files stay as they are, out of the list. The player hears about each.
    EXPECT_EQ (banksFolder().getChildFile ("Ardmoor.bank.bak").loadFileAsString(), "damaged");
    auto& banks = processor->getProgramBanks();
    EXPECT_EQ (banks.size(), 3);
    EXPECT_TRUE (banks.getDefaultProgramBank()->getName().equals ("Ardmoor"));
    EXPECT_EQ (banks.getDefaultProgramBank()->size(), 25);
    EXPECT_EQ (banksFolder().getChildFile ("Mine.bank").loadFileAsString(), "{ \"Name\" : \"Mine\", ");
    const juce::StringArray notices = processor->takeFileNotices();
    ASSERT_EQ (notices.size(), 3) << notices.joinIntoString ("|");
    const juce::String all = notices.joinIntoString ("\n");
    EXPECT_TRUE (all.contains ("The factory bank file was damaged and has been rebuilt:\n\n"
                               + banksFolder().getChildFile ("Ardmoor.bank").getFullPathName()));
    for (const char* name : { "Mine.bank", "Pipe.bank" })
        EXPECT_TRUE (all.contains ("The bank file cannot be read and is left out of the bank list:\n\n"
                                   + banksFolder().getChildFile (name).getFullPathName()))
            << name;
    EXPECT_FALSE (processor->hasFileNotices());
    banksFolder().getChildFile ("Mine.bank").deleteFile();
    banksFolder().getChildFile ("Pipe.bank").deleteFile();

    // A damaged state is said.
    const char garbage[] = "{ not a state }";
    processor->setStateInformation (garbage, static_cast<int> (sizeof (garbage) - 1));
    EXPECT_TRUE (processor->takeFileNotices().joinIntoString ("").startsWith ("The saved settings could not be read"));

    // Only names ending exactly in ".bank" are read.
    const juce::String quarvel = banksFolder().getChildFile ("Quarvel.bank").loadFileAsString();
    banksFolder().getChildFile ("Extra.BANK").replaceWithText (quarvel.replace ("\"Quarvel\"", "\"Extra\""));
    banksFolder().getChildFile ("Extra").replaceWithText (quarvel.replace ("\"Quarvel\"", "\"Extra\""));
    make();
    EXPECT_LT (processor->getProgramBanks().getProgramBankIndex ("Extra"), 0);
    banksFolder().deleteRecursively();
}

// A damaged factory bank found while another instance holds the banks past the wait is not rebuilt, and
// the player hears that the banks are in use, not that the file cannot be read.
TEST_F (ApplicationProcessor, ADamagedFactoryBankWhileAnotherProcessHoldsTheBanksIsSaidToBeInUse)
{
    banksFolder().deleteRecursively();
    ASSERT_TRUE (banksFolder().createDirectory());
    const juce::File ardmoor = banksFolder().getChildFile ("Ardmoor.bank");
    ardmoor.replaceWithText ("damaged");
    const std::string lockPath = banksFolder().getChildFile (".banks.lock").getFullPathName().toStdString();

    // The other instance: a process that holds the lock until the pipe closes.
    int held[2], release[2];
    ASSERT_EQ (pipe (held), 0);
    ASSERT_EQ (pipe (release), 0);
    const pid_t other = fork();
    ASSERT_GE (other, 0);
    if (other == 0)
    {
        ::close (release[1]);
        const int descriptor = ::open (lockPath.c_str(), O_RDWR | O_CREAT, 0644);
        char byte = descriptor >= 0 && flock (descriptor, LOCK_EX) == 0 ? 'y' : 'n';
        (void) ! ::write (held[1], &byte, 1);
        (void) ! ::read (release[0], &byte, 1);
        _exit (0);
    }
    ::close (held[1]);
    ::close (release[0]);
    char locked = 0;
    ASSERT_EQ (::read (held[0], &locked, 1), 1);
    ASSERT_EQ (locked, 'y');
    make();
    ::close (release[1]);
    ::close (held[0]);
    int status = 0;
    ASSERT_EQ (waitpid (other, &status, 0), other);

    const juce::String notices = processor->takeFileNotices().joinIntoString ("\n");
    EXPECT_TRUE (notices.contains ("The factory bank file is damaged and cannot be rebuilt now: the banks are in use by "
                                   "another instance of the application. It is left out of the bank list for now:\n\n"
                                   + ardmoor.getFullPathName()))
        << notices;
    EXPECT_FALSE (notices.contains ("cannot be read")) << notices;
    EXPECT_EQ (ardmoor.loadFileAsString(), "damaged");
    EXPECT_FALSE (banksFolder().getChildFile ("Ardmoor.bank.bak").exists());
    EXPECT_LT (processor->getProgramBanks().getProgramBankIndex ("Ardmoor"), 0);
}

TEST_F (ApplicationProcessor, BankScanLeavesOutAndKeepsFilesBeyondTheBoundsOfABank)
{
    // A factory bank's file grown beyond the bounds is not taken for damaged: it is neither rebuilt nor
    // backed up, only left out and named; so is a user's bank with more presets than a bank can hold.
    banksFolder().deleteRecursively();
    ASSERT_TRUE (banksFolder().createDirectory());
    const std::string padded = "{" + std::string (static_cast<size_t> (Corvane::BankFileLimits::maximumBytes), ' ') + "}";
    ASSERT_TRUE (banksFolder().getChildFile ("Quarvel.bank").replaceWithData (padded.data(), padded.size()));
    juce::String many = "{ \"Name\" : \"Many\", \"Programs\" : [ ";
    for (int i = 0; i <= Corvane::BankFileLimits::maximumPrograms; ++i)
        many << (i > 0 ? ", " : "") << "{ \"Name\" : \"P" << i << "\" }";
    many << " ] }";
    banksFolder().getChildFile ("Many.bank").replaceWithText (many);
    make();

    auto& banks = processor->getProgramBanks();
    EXPECT_LT (banks.getProgramBankIndex ("Quarvel"), 0);
    EXPECT_LT (banks.getProgramBankIndex ("Many"), 0);
    EXPECT_GE (banks.getProgramBankIndex ("Ardmoor"), 0);
    EXPECT_EQ (banksFolder().getChildFile ("Quarvel.bank").getSize(), static_cast<juce::int64> (padded.size()));
    EXPECT_FALSE (banksFolder().getChildFile ("Quarvel.bank.bak").exists());
    const juce::String all = processor->takeFileNotices().joinIntoString ("\n");
    for (const char* name : { "Quarvel.bank", "Many.bank" })
        EXPECT_TRUE (all.contains ("The bank file cannot be loaded and is left out of the bank list:\n\n"
                                   + banksFolder().getChildFile (name).getFullPathName() + "\n\nThe file "))
            << all;
    banksFolder().deleteRecursively();
}

TEST_F (ApplicationProcessor, StateStoresAndRestoresEveryAmplifierSettingIntoBothBlocks)
{
    // Application parameters 17 to 67 are the amplifier block's 0 to 50 ("OD Model" has one choice and is
    // not forwarded). Distinct values, away from the defaults.
    auto valueOf = [] (int k) { return 0.013f * static_cast<float> (k + 1); };
    juce::MemoryBlock state;
    {
        auto& p = make();
        for (int k = 0; k < 51; ++k)
            setHost (P::OdStatus + k, valueOf (k));
        run (2, 0.0f, 0.0f, 1);
        p.getStateInformation (state);
    }
    auto& p = make();
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (p.setMetadataValue (M::Routing, Variant ("Stereo")).isOK()); // both blocks run
    run (2, 0.0f, 0.0f, 1); // the blocks take the values up at their next block
    for (int k = 0; k < 51; ++k)
    {
        if (P::OdStatus + k == P::OdModel)
            continue;
        EXPECT_FLOAT_EQ (p.getParameters()[P::OdStatus + k]->getValue(), valueOf (k)) << "block index " << k;
        for (int i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ (p.getAmpSimulator (i).getParameterValue (k), valueOf (k)) << "block " << i << " index " << k;
    }
    // ... and the models themselves: "Amp2 Gain" (block index 15) is the JCM800's row 2.
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ (p.getAmpSimulator (i).getAmplifierModel (1).getModel().getParameterValue (2), valueOf (15));
}

TEST_F (ApplicationProcessor, RoadsApplyTheInputAndOutputGains)
{
    const float inGain = 2.0f * std::pow (10.0f, 12.0f / 20.0f); // "InputLevel" 1.0
    const float outGain = 0.5f;                                  // "Output Level" 0.25
    const struct
    {
        int channels;
        const char* routing;
        float expectedRight; // factor of the right input; < 0: a copy of the left output
    } cases[] = { { 2, "Mono", -1.0f }, { 2, "Mono/Stereo", -1.0f }, { 2, "Stereo", 1.0f }, { 1, "Stereo", 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.routing + std::string (" ") + std::to_string (c.channels));
        auto& p = make (c.channels, c.channels);
        ASSERT_TRUE (p.setSessionMetadataValue (M::Session::InputLevel, Variant (1.0)).isOK());
        setHost (P::OutputLevel, 0.25f);
        ASSERT_TRUE (p.setMetadataValue (M::Routing, Variant (c.routing)).isOK());
        // Effects off: the gains alone shape a steady signal.
        setHost (P::NoiseGateThreshold, 0.0f);
        setHost (P::DelayStatus, 0.0f);
        setHost (P::ReverbStatus, 0.0f);
        setHost (P::CabStatus, 0.0f);
        setHost (P::AmpStatus, 0.0f); // amplifier bypassed: no equaliser, model or trim
        EXPECT_NEAR (p.getInputGain(), inGain, 1e-5);
        EXPECT_FLOAT_EQ (p.getOutputGain(), outGain);

        const auto out = run (c.channels, 0.01f, 0.02f);
        const int last = out.getNumSamples() - 1;
        EXPECT_NEAR (out.getSample (0, last), 0.01f * inGain * outGain, 1e-4);
        if (c.channels == 2)
        {
            if (c.expectedRight < 0.0f)
                for (int i = 0; i <= last; ++i)
                    ASSERT_EQ (out.getSample (1, i), out.getSample (0, i));
            else
                EXPECT_NEAR (out.getSample (1, last), 0.02f * inGain * outGain, 1e-4);
        }
        // The peak holder follows the left input only.
        EXPECT_FLOAT_EQ (p.getInputPeakHolder().get(), 0.01f);
        if (std::string (c.routing) == "Mono" && c.channels == 2)
        {
            EXPECT_EQ (p.getInputMeterRight().getMemory(), 0.0f);
            EXPECT_EQ (p.getOutputMeterRight().getMemory(), p.getOutputMeterLeft().getMemory());
        }
    }
}

TEST_F (ApplicationProcessor, GuardSilencesOnlyBadSamplesAndResetsTheChainOnce)
{
    auto& p = make();
    p.setMetadataValue (M::Routing, Variant ("Stereo"));
    QRVVelmoraQJAudioApplication twin;
    twin.setPlayConfigDetails (2, 2, 48000.0, 256);
    twin.prepareToPlay (48000.0, 256);
    twin.setMetadataValue (M::Routing, Variant ("Stereo"));
    // The cabinet's block convolution would spread a bad sample over its whole block: keep the chain causal.
    // The amplifier models take a non-finite input as silence, so the bad samples only reach the guard
    // with the amplifier off.
    for (int index : { P::CabStatus, P::AmpStatus })
    {
        setHost (index, 0.0f);
        twin.getParameters()[index]->setValueNotifyingHost (0.0f);
    }

    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            a.setSample (ch, i, 0.1f * std::sin (0.05f * static_cast<float> (i + ch)));
    b.makeCopyOf (a);
    a.setSample (0, 200, std::numeric_limits<float>::infinity());
    a.setSample (1, 220, std::numeric_limits<float>::quiet_NaN());

    juce::MidiBuffer midi;
    p.processBlock (a, midi);
    twin.processBlock (b, midi);

    // The reset cleared the peak holder that this very block had raised; the twin's stays up.
    EXPECT_EQ (p.getInputPeakHolder().get(), 0.0f);
    EXPECT_GT (twin.getInputPeakHolder().get(), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << ch << " " << i;
            if (i < 200)
            {
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
            }
        }
}

TEST (NonFiniteGuard, OnlyInfinitiesAndNaNsOfABadChannelChange)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const struct
    {
        std::vector<float> in, out;
        bool bad;
    } cases[] = {
        { { 0.5f, -0.25f, 1.0f }, { 0.5f, -0.25f, 1.0f }, false },
        { { 0.5f, inf, 1.0f }, { 0.5f, 0.0f, 1.0f }, true },
        { { nan, -0.25f, -inf }, { 0.0f, -0.25f, 0.0f }, true },
        { { big, big, 1.0f }, { big, big, 1.0f }, true }, // only the sum overflowed
    };
    for (const auto& c : cases)
    {
        std::vector<float> samples = c.in;
        EXPECT_EQ (NonFiniteGuard::silenceNonFinite (samples.data(), static_cast<int> (samples.size())), c.bad);
        EXPECT_EQ (samples, c.out);
    }
}

TEST_F (ApplicationProcessor, SteadyStateProcessingAllocatesNothing)
{
    for (const char* routing : { "Mono", "Mono/Stereo", "Stereo" })
    {
        auto& p = make();
        p.setMetadataValue (M::Routing, Variant (routing));
        run (2, 0.1f, 0.1f, 4);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        Corvane::Testing::AllocationCounter counter;
        for (int b = 0; b < 20; ++b)
        {
            buffer.clear();
            buffer.setSample (0, 3, 0.5f);
            processor->processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.heapOperations(), 0u) << routing;
    }
}

TEST_F (ApplicationProcessor, WarmUpOnPrepareLeavesWhatIsHeardBitIdentical)
{
    // The same preset prepared with and without the warm-up must play the same samples from the first
    // block on, at two rates and two block sizes, for presets of every routing and with effects on.
    banksFolder().deleteRecursively();
    auto render = [] (bool warmUp, int bank, int program, double rate, int n) {
        QRVVelmoraQJAudioApplication p;
        p.setWarmUpOnPrepare (warmUp);
        p.setPlayConfigDetails (2, 2, rate, n);
        p.setCurrentBank (p.getProgramBanks()[bank].getName(), false);
        p.setCurrentProgram (program, true);
        p.prepareToPlay (rate, n);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int b = 0; b < 24; ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = b < 20 ? 0.3f * std::sin (0.05f * float (b * n + i)) : 0.0f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, -0.5f * x);
            }
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    };
    // The first factory preset of each routing, and one with the delay or reverb on.
    struct Case
    {
        int bank = -1, program = -1;
        double rate;
        int n;
    } cases[4] = { { -1, -1, 48000.0, 64 }, { -1, -1, 44100.0, 256 }, { -1, -1, 96000.0, 128 }, { -1, -1, 48000.0, 64 } };
    {
        auto& p = make();
        auto& banks = p.getProgramBanks();
        for (int b = 0; b < banks.size(); ++b)
            for (int i = 0; i < banks[b].size(); ++i)
            {
                p.setCurrentBank (banks[b].getName(), false);
                p.setCurrentProgram (i, true);
                const auto& program = p.getCurrentProgramObject();
                const bool effects = program.getParameterValue (P::DelayStatus) >= 0.5f || program.getParameterValue (P::ReverbStatus) >= 0.5f;
                for (int k : { p.getRouting(), effects ? 3 : -1 })
                    if (k >= 0 && cases[k].bank < 0)
                        cases[k].bank = b, cases[k].program = i;
            }
    }
    processor.reset();
    for (const auto& c : cases)
    {
        ASSERT_GE (c.bank, 0);
        SCOPED_TRACE (testing::Message() << "bank " << c.bank << " program " << c.program << " rate " << c.rate << " n " << c.n);
        const auto cold = render (false, c.bank, c.program, c.rate, c.n);
        const auto warm = render (true, c.bank, c.program, c.rate, c.n);
        ASSERT_EQ (cold.size(), warm.size());
        size_t differing = 0, first = cold.size();
        for (size_t i = 0; i < cold.size(); ++i)
            if (std::memcmp (&cold[i], &warm[i], sizeof (float)) != 0)
                first = std::min (first, i), ++differing;
        EXPECT_EQ (differing, 0u) << "first at " << first;
    }
}

TEST_F (ApplicationProcessor, MetadataChecksAndTheirMessages)
{
    auto& p = make();
    const struct
    {
        const String& key;
        Variant value;
        const char* message; // null: accepted
    } cases[] = {
        { M::CabsLinkHPF, Variant (3), "CabsLinkHPF metadata value must be a boolean value" },
        { M::CabsLinkLPF, Variant ("x"), "CabsLinkLPF metadata value must be a boolean value" },
        { M::CabsLinkDistance, Variant (1.0), "CabsLinkDistance metadata value must be a boolean value" },
        { M::PresetBPM, Variant ("fast"), "PresetBPM metadata value must be a numeric value" },
        { M::Cab1InternalCabinetModel, Variant (3), "Cab1Model metadata value must be a string or null" },
        { M::Cab2InternalCabinetModel, Variant (true), "Cab2Model metadata value must be a string or null" },
        { M::Cab1InternalCabinetModel, Variant ("Cab 99"), "Cabinet named 'Cab 99' does not exist" },
        { M::CabsLinkHPF, Variant (true), nullptr },
        { M::PresetBPM, Variant (90), nullptr },
        { M::Cab2InternalCabinetModel, Variant ("Cab 12"), nullptr },
    };
    for (const auto& c : cases)
    {
        const auto r = p.setMetadataValue (c.key, c.value);
        EXPECT_EQ (r.isOK(), c.message == nullptr) << c.key.toStdString();
        EXPECT_EQ (r.getMessage().toStdString(), c.message != nullptr ? c.message : "OK");
        EXPECT_EQ (r.getCode(), 0);
    }

    p.setSessionMetadataValue (M::Session::RoutingLocked, Variant ("Mono"));
    const auto locked = p.setMetadataValue (M::Routing, Variant ("Stereo"));
    EXPECT_FALSE (locked.isOK());
    EXPECT_EQ (locked.getMessage().toStdString(), "Routing Locked");
    EXPECT_EQ (p.getRouting(), 0);
    p.setSessionMetadataValue (M::Session::RoutingLocked, Variant());
    EXPECT_TRUE (p.setMetadataValue (M::Routing, Variant ("Stereo")).isOK());
    EXPECT_EQ (p.getRouting(), 2);
}

TEST_F (ApplicationProcessor, SessionValuesAndTempo)
{
    auto& p = make();
    for (auto c : { std::pair<double, float> { 0.5, 2.0f }, { 1.0, 7.9621f }, { 0.0, 0.50238f } })
    {
        p.setSessionMetadataValue (M::Session::InputLevel, Variant (c.first));
        EXPECT_NEAR (p.getInputGain(), c.second, 1e-4);
    }
    p.setSessionMetadataValue (M::Session::InputLevel, Variant ("loud")); // stored, changes nothing
    EXPECT_NEAR (p.getInputGain(), 0.50238f, 1e-4);

    for (auto c : { std::pair<double, double> { 1500.0, 960.0 }, { 1.0, 2.0 }, { 133.0, 133.0 } })
    {
        p.setMetadataValue (M::PresetBPM, Variant (c.first));
        EXPECT_EQ (Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance().getTempo(), c.second);
    }
}

TEST_F (ApplicationProcessor, ParameterRoutingToTheModules)
{
    auto& p = make();
    // The same value again changes nothing and leaves the program unmodified.
    auto& program = p.getCurrentProgramObject();
    p.parameterValueChanged (P::DelayFeedback, program.getParameterValue (P::DelayFeedback));
    EXPECT_FALSE (program.isModified());

    setHost (P::NoiseGateThreshold, 0.0f);
    EXPECT_EQ (p.getGate (0).getParameterValue (0), 0.0f);
    setHost (P::NoiseGateThreshold, 0.2f);
    EXPECT_EQ (p.getGate (1).getParameterValue (0), 1.0f);
    EXPECT_EQ (p.getGate (1).getParameterValue (1), 0.2f);

    setHost (P::DelayStatus, 0.0f);
    setHost (P::DelayPosition, 0.2f);
    setHost (P::DelayStatus, 1.0f);
    EXPECT_EQ (p.getDelay (0).getParameterValue (0), 1.0f);
    EXPECT_EQ (p.getDelay (1).getParameterValue (0), 1.0f);
    EXPECT_EQ (p.getDelay (2).getParameterValue (0), 0.0f);
    // The memory reset waits for the audio thread's next block.
    EXPECT_TRUE (p.isDelayMemoryResetPending());
    run (2, 0.0f, 0.0f, 1);
    EXPECT_FALSE (p.isDelayMemoryResetPending());

    setHost (P::DelayPosition, 0.7f);
    using Mode = Corvane::AudioProcessor::ProcessingMode;
    EXPECT_EQ (p.getDelay (0).getProcessingMode(), Mode::Bypass);
    EXPECT_EQ (p.getDelay (2).getProcessingMode(), Mode::Active);

    setHost (P::StompsStatus, 0.3f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.getReverb (i).getMasterProcessingMode(), Mode::Bypass);
    EXPECT_FALSE (p.getAmpSimulator (0).getStompBoxesStatus());

    setHost (P::AmpModel, 0.3f);
    EXPECT_EQ (p.getAmpSimulator (1).getParameterValue (3), 0.3f);
    setHost (P::CabMicX + 3, 0.4f);
    EXPECT_EQ (p.getCabSimulator().getParameterValue (5), 0.4f);
}

TEST_F (ApplicationProcessor, CabinetLockFollowsTheAmplifierAndMidiChangesSwapOnTheMessageThread)
{
    auto& p = make();
    ASSERT_TRUE (p.setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
    for (auto c : { std::pair<float, const char*> { 0.5f, "Cab 4" }, { 1.0f, "Cab 6" }, { 0.0f, "Cab 1" } })
    {
        setHost (P::AmpModel, c.first);
        EXPECT_TRUE (p.getCabSimulator().getMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel) == Variant (c.second));
        EXPECT_TRUE (p.getCabSimulator().getMetadataValue (CabSimulatorKeys::Cab2InternalCabinetModel) == Variant (c.second));
    }

    // A bound controller on the audio thread moves the amplifier there, but the cabinets are swapped (and
    // the program written) only when the message thread takes the change over from the MIDI queue.
    Variant bindings;
    ASSERT_TRUE (Corvane::JSONParser::parse (R"({ "CC" : [ { "20" : "Amp Model", "Min" : 0, "Max" : 1 } ] })", bindings).isOK());
    ASSERT_TRUE (p.getMidiLearnHandler()->importPresetBindingsFromJSON (bindings).isOK());
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 115), 0);
        p.processBlock (buffer, midi);
    });
    audio.join();
    EXPECT_NEAR (p.getParameters()[P::AmpModel]->getValue(), 115.0f / 127.0f, 1e-6f);
    EXPECT_TRUE (p.getCabSimulator().getMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel) == Variant ("Cab 1"));
    EXPECT_EQ (p.getCurrentProgramObject().getParameterValue (P::AmpModel), 0.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (p.getCabSimulator().getMetadataValue (CabSimulatorKeys::Cab1InternalCabinetModel) == Variant ("Cab 6"));
    EXPECT_NEAR (p.getCurrentProgramObject().getParameterValue (P::AmpModel), 115.0f / 127.0f, 1e-6f);
}

TEST_F (ApplicationProcessor, SampleRatesSetTheOversamplingFactorAndTheAmplifierRate)
{
    const struct
    {
        double rate;
        int factor, effective;
    } cases[] = { { 22050, 8, 8 }, { 32000, 6, 4 }, { 44100, 4, 4 }, { 48000, 4, 4 }, { 64000, 3, 2 }, { 96000, 2, 2 }, { 192000, 1, 1 } };
    for (const auto& c : cases)
    {
        auto& p = make (2, 2, c.rate, 256);
        EXPECT_EQ (p.getOversampler().getOversamplingFactor(), c.factor) << c.rate;
        // The amplifiers are told the rate they really run at.
        EXPECT_FLOAT_EQ (p.getAmpSimulator (0).getSampleRate(), static_cast<float> (c.rate * c.effective)) << c.rate;
    }
}

TEST_F (ApplicationProcessor, TapTempoAndTunerToggleRunOnTheMessageThread)
{
    auto& p = make();
    const Corvane::MidiBinding tap (Corvane::MidiBinding::Type::Global, 0x10004, Corvane::MidiMessageType::CC, 20, 0.0f,
                                    1.0f, Variant(), false);
    const Corvane::MidiBinding tuner (Corvane::MidiBinding::Type::Global, 0x10003, Corvane::MidiMessageType::CC, 21,
                                      0.0f, 1.0f, Variant(), false);

    // Taps a few milliseconds apart ask for far more than 960 beats per minute: the tempo is held at 960.
    for (int i = 0; i < 3; ++i)
    {
        std::thread audio ([&] { p.onMidiMessageSpecialBinding (tap); });
        audio.join();
        juce::Thread::sleep (5);
    }
    EXPECT_FALSE (p.getMetadataValue (M::PresetBPM) == Variant (960.0)); // nothing happens on the audio thread
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (p.getMetadataValue (M::PresetBPM) == Variant (960.0));
    EXPECT_EQ (Corvane::juce_ext::StandaloneBasicAudioPlayHead::getInstance().getTempo(), 960.0);

    // The tuner toggle reaches the open editor; without one it is lost.
    p.onMidiMessageSpecialBinding (tuner);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* standIn = &dynamic_cast<QRVVelmoraQJAudioApplicationEditor*> (editor.get())->getFooter().getTunerPopup();
    ASSERT_NE (standIn, nullptr);
    EXPECT_FALSE (standIn->isVisible());
    p.onMidiMessageSpecialBinding (tuner);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (standIn->isVisible());
    p.editorBeingDeleted (editor.get());
}

TEST_F (ApplicationProcessor, HostTempoReachesTheDelaysOnlyWithBpmSyncOn)
{
    auto& p = make();
    setHost (P::DelayBpmSync, 1.0f);
    p.setMetadataValue (M::PresetBPM, Variant (100.0));
    run (2, 0.0f, 0.0f, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (p.getDelay (i).getBpm(), 100.0f);

    setHost (P::DelayBpmSync, 0.4f);
    p.setMetadataValue (M::PresetBPM, Variant (90.0));
    run (2, 0.0f, 0.0f, 1);
    EXPECT_EQ (p.getDelay (2).getBpm(), 100.0f);

    setHost (P::DelayBpmSync, 0.5f);
    run (2, 0.0f, 0.0f, 1);
    EXPECT_EQ (p.getDelay (0).getBpm(), 90.0f);
}

TEST_F (ApplicationProcessor, FactoryPresetsPlayWithTheRoutingTheyWereAuthoredWith)
{
    banksFolder().deleteRecursively();
    auto& p = make();
    auto& banks = p.getProgramBanks();
    ASSERT_EQ (banks.size(), 3);
    int routes[3] = {};
    for (int b = 0; b < banks.size(); ++b)
    {
        const auto bankName = banks[b].getName();
        for (int i = 0; i < banks[b].size(); ++i)
        {
            p.setCurrentBank (bankName, false);
            p.setCurrentProgram (i, true);
            const auto& program = p.getCurrentProgramObject();
            SCOPED_TRACE (program.getName().toStdString());
            // The parameter mirrors the routing the preset was authored with: 0 mono, 1/6 mono to stereo, 1/2 stereo.
            const float authored = program.getParameterValue (P::Routing);
            const int expected = authored < 0.1f ? 0 : (authored < 0.3f ? 1 : 2);
            EXPECT_EQ (p.getRouting(), expected);
            ++routes[p.getRouting()];
        }
    }
    EXPECT_GT (routes[1], 0);
    EXPECT_GT (routes[2], 0);
}

TEST_F (ApplicationProcessor, InstallsTheProductLookAndFeelAsTheDefault)
{
    make();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &Corvane::Singleton<DravelLookAndFeel>::getInstance());
}

namespace
{
/** Energy above 4 kHz of a Hann-windowed stretch (direct DFT, every bin from 4 kHz to half the rate):
    the oracle for clicks and dropouts, independent of the chain's own filters. */
double energyAbove4kHz (const float* x, int n, double rate)
{
    std::vector<double> cosine (static_cast<size_t> (n)), sine (static_cast<size_t> (n)), windowed (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        cosine[size_t (i)] = std::cos (2.0 * M_PI * i / n);
        sine[size_t (i)] = std::sin (2.0 * M_PI * i / n);
        windowed[size_t (i)] = (0.5 - 0.5 * cosine[size_t (i)]) * x[i];
    }
    double total = 0.0;
    for (int k = static_cast<int> (std::ceil (4000.0 * n / rate)); k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0, phase = 0; i < n; ++i, phase = (phase + k) % n)
        {
            re += windowed[size_t (i)] * cosine[size_t (phase)];
            im -= windowed[size_t (i)] * sine[size_t (phase)];
        }
        total += re * re + im * im;
    }
    return total / n;
}

/** The largest energy above 4 kHz of 1024-sample windows (hop 512) in [from, to). */
double worstWindow (const std::vector<float>& x, int from, int to)
{
    double worst = 0.0;
    for (int start = std::max (0, from); start + 1024 <= std::min (to, int (x.size())); start += 512)
        worst = std::max (worst, energyAbove4kHz (x.data() + start, 1024, 48000.0));
    return worst;
}
} // namespace

TEST_F (ApplicationProcessor, PresetChangesUnderASteadySineNeitherDropOutNorClick)
{
    // A host's audio thread runs blocks the way JUCE's player does (under the callback lock, silence while
    // suspended) while the message thread changes presets, reloads the same one and swaps cabinets. Each
    // change must keep the energy above 4 kHz of a steady 110 Hz sine under a bound that a dropout or a
    // reset cabinet exceeds (checked on a copy of steady playing with a 10 ms gap).
    auto& p = make (2, 2, 48000.0, 256);
    // The measure is about the chain's hand-overs, not the amplifier's own harmonics: every preset of the
    // bank plays with the overdrive and the amplifier bypassed, so steady playing stays a clean sine.
    {
        auto& presets = *p.getProgramBanks().getDefaultProgramBank();
        for (int i = 0; i < presets.size(); ++i)
            for (int index : { int (P::OdStatus), int (P::AmpStatus) })
                presets[i].setParameterValue (index, 0.0f);
        p.setCurrentProgram (0, true);
    }
    p.setMetadataValue (M::Routing, Variant ("Mono"));
    const int n = 256, totalBlocks = 1400;
    std::vector<float> out (static_cast<size_t> (n * totalBlocks), 0.0f);
    std::atomic<int> blocksDone { 0 }, blocksAllowed { 360 };
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (int b = 0; b < totalBlocks && ! stop.load(); ++b)
        {
            while (b >= blocksAllowed.load() && ! stop.load())
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            for (int i = 0; i < n; ++i)
                buffer.setSample (0, i, 0.2f * std::sin (2.0f * float (M_PI) * 110.0f * float (b * n + i) / 48000.0f));
            buffer.clear (1, 0, n);
            {
                const juce::ScopedLock lock (p.getCallbackLock());
                if (p.isSuspended())
                    buffer.clear();
                else
                    p.processBlock (buffer, midi);
            }
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + b * n);
            blocksDone.store (b + 1);
            if (b % 4 == 0) // keep the pace near real time so the microphone worker keeps up
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    auto waitFor = [&] (int blocks) {
        while (blocksDone.load() < blocks && blocksDone.load() < totalBlocks)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };

    waitFor (360); // the first preset settles

    std::vector<std::pair<int, int>> changes; // sample spans around each change
    auto& bank = *p.getProgramBanks().getDefaultProgramBank();
    const int programs = std::min (bank.size(), 5);
    const int order[] = { 1, 1, 2, 0, 3, 4, 0 }; // a reload of the same preset included
    for (int target : order)
    {
        const int at = blocksDone.load();
        blocksAllowed.store (at + 120);
        p.setCurrentProgram (target % programs, true);
        changes.emplace_back (at * n, blocksDone.load() * n);
        waitFor (at + 120);
    }
    stop.store (true);
    audio.join();
    // Steady playing gives about 1e-9 here; switching a preset's own effects (a reverb or delay turned
    // off) gives up to about 1e-3; a dropout or a cabinet reset gives 6e-3 and more.
    const int steadyFrom = 300 * n;
    const double bound = 3e-3;
    EXPECT_LT (worstWindow (out, steadyFrom, 360 * n), 1e-6);

    for (size_t c = 0; c < changes.size(); ++c)
    {
        const double worst = worstWindow (out, changes[c].first - 2 * n, changes[c].second + 60 * n);
        EXPECT_LT (worst, bound) << "change " << c;
    }

    // The same measure catches a 10 ms dropout in steady playing.
    std::vector<float> gap (out.begin() + steadyFrom, out.begin() + steadyFrom + 4096);
    std::fill (gap.begin() + 2000, gap.begin() + 2480, 0.0f);
    EXPECT_GT (worstWindow (gap, 0, int (gap.size())), bound);
}

TEST_F (ApplicationProcessor, ModelChangesUnderASteadySineCrossFadeWithoutAClick)
{
    // Every ordered pair of amplifier models, switched under a steady 220 Hz sine at -20 dBFS with the
    // overdrive off: the energy above 4 kHz around a change stays near that of steady playing of the two
    // models (a cut between two models, or a model starting from a stale state, gives +10 to +45 dB).
    auto& p = make (2, 2, 48000.0, 256);
    setHost (P::OdStatus, 0.0f);
    setHost (P::AmpStatus, 1.0f);
    p.setMetadataValue (M::Routing, Variant ("Mono"));
    const int n = 256, segmentBlocks = 48;
    // An Euler circuit of the complete directed graph on the six models: each ordered pair once.
    const int order[] = { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 1, 2, 1, 3, 1, 4, 1, 5, 2, 3, 2, 4, 2, 5, 3, 4, 3, 5, 4, 5, 0 };
    const int segments = int (std::size (order));
    std::vector<float> out (size_t (n * segmentBlocks * segments));
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    for (int s = 0; s < segments; ++s)
    {
        setHost (P::AmpModel, (float (order[s]) + 0.5f) / 6.0f);
        for (int b = 0; b < segmentBlocks; ++b)
        {
            const int at = (s * segmentBlocks + b) * n;
            for (int i = 0; i < n; ++i)
                buffer.setSample (0, i, 0.1f * std::sin (2.0f * float (M_PI) * 220.0f * float (at + i) / 48000.0f));
            buffer.clear (1, 0, n);
            p.processBlock (buffer, midi);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + at);
        }
    }

    const int segment = n * segmentBlocks;
    auto steady = [&] (int s) { return worstWindow (out, (s + 1) * segment - 4096, (s + 1) * segment); };
    for (int s = 1; s < segments; ++s)
    {
        const int from = order[s - 1], to = order[s];
        const double reference = std::max ({ steady (s - 1), steady (s), 1e-12 });
        const double change = worstWindow (out, s * segment - 2 * n, s * segment + 2048);
        const double rise = 10.0 * std::log10 (change / reference);
        EXPECT_LT (rise, 3.0) << "model " << from << " to " << to << ": " << rise << " dB over steady playing";
    }
}

TEST_F (ApplicationProcessor, DelaySwitchedOrMovedInMonoStereoFadesOnBothSides)
{
    // Mono/Stereo: the delay after the amplifier makes the two sides. Switched off, on, or moved before the
    // amplifier and back under a steady 220 Hz sine at -20 dBFS (everything else off), it must fade on both
    // outputs: the energy above 4 kHz of the 5 ms windows from 5 ms before a change to 30 ms after it stays
    // within +3 dB of steady playing before and after (a cut of the delay's side gives +40 dB and more).
    auto& p = make (2, 2, 48000.0, 256);
    for (int index : { P::OdStatus, P::AmpStatus, P::ReverbStatus, P::CabStatus })
        setHost (index, 0.0f);
    setHost (P::StompsStatus, 1.0f);
    setHost (P::DelayPosition, 1.0f);
    setHost (P::DelayStatus, 1.0f);
    p.setMetadataValue (M::Routing, Variant ("Mono/Stereo"));
    struct Change
    {
        const char* what;
        int index;
        float value;
    };
    const Change changes[] = {
        { "delay off", P::DelayStatus, 0.0f },
        { "delay on", P::DelayStatus, 1.0f },
        { "delay moved before the amplifier", P::DelayPosition, 0.0f },
        { "delay moved after the amplifier", P::DelayPosition, 1.0f },
    };
    const int n = 256, segmentBlocks = 94; // half a second each, the first to settle
    const int segments = int (std::size (changes)) + 1;
    std::vector<float> out[2];
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    for (int s = 0; s < segments; ++s)
    {
        if (s > 0)
            setHost (changes[s - 1].index, changes[s - 1].value);
        for (int b = 0; b < segmentBlocks; ++b)
        {
            const int at = (s * segmentBlocks + b) * n;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.1f * std::sin (2.0f * float (M_PI) * 220.0f * float (at + i) / 48000.0f));
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        }
    }

    const size_t window = 240, segment = size_t (segmentBlocks * n) / window; // in 5 ms windows
    for (int c = 0; c < 2; ++c)
    {
        const auto e = Corvane::Testing::windowEnergiesAbove4kHz (out[c], 48000.0);
        auto loudest = [&e] (size_t from, size_t to) { return *std::max_element (e.begin() + long (from), e.begin() + long (to)); };
        for (int s = 1; s < segments; ++s)
        {
            const size_t at = size_t (s * segmentBlocks * n) / window;
            const double steady = std::max ({ loudest (at - 20, at - 1), loudest (at + segment - 20, at + segment - 1), 1e-15 });
            const double rise = 10.0 * std::log10 (loudest (at - 1, at + 7) / steady);
            EXPECT_LT (rise, 3.0) << changes[s - 1].what << ", " << (c == 0 ? "left" : "right") << ": " << rise << " dB";
        }
    }
}

TEST_F (ApplicationProcessor, TheRightAmplifierKeepsUpWithItsKnobsWhileTheChainPlaysMono)
{
    // The right channel's amplifier does not run in mono; a preset's knob changes still reach it block by
    // block, so the first stereo block has nothing piled up to recompute.
    auto& p = make (2, 2, 48000.0, 256);
    p.setMetadataValue (M::Routing, Variant ("Mono"));
    run (2, 0.1f, 0.1f, 4);
    const int jcm800Gain = P::FirstAmpParameter + 15, uberschallGain = P::FirstAmpParameter + 8;
    for (int index = P::FirstAmpParameter + 7; index <= P::LastAmpParameter; ++index)
        setHost (index, 0.3f);
    setHost (jcm800Gain, 0.9f);
    setHost (uberschallGain, 0.8f);
    setHost (P::AmpModel, 3.5f / 6.0f);
    run (2, 0.1f, 0.1f, 8);
    auto& right = p.getAmpSimulator (1);
    EXPECT_FALSE (right.hasDeferredChanges());
    EXPECT_FALSE (right.isFadingBetweenModels());
    EXPECT_EQ (right.getCurrentAmplifierModelNumber(), 3);
    EXPECT_EQ (right.getAmplifierModel (1).getParameterValue (2), 0.9f);
    EXPECT_EQ (right.getAmplifierModel (0).getParameterValue (8), 0.8f);
}

//==============================================================================
// Skipping the chain on silence

namespace
{
std::unique_ptr<QRVVelmoraQJAudioApplication> preparedProcessor (double rate = 48000.0, int block = 256)
{
    auto p = std::make_unique<QRVVelmoraQJAudioApplication>();
    p->setPlayConfigDetails (2, 2, rate, block);
    p->prepareToPlay (rate, block);
    return p;
}

/** A plucked note: a decaying 196 Hz tone on the left input (and the right, a fifth up, for stereo). */
float note (int channel, int sample)
{
    const double t = double (sample) / 48000.0;
    const double f = channel == 0 ? 196.0 : 293.7;
    return float (0.3 * std::exp (-4.0 * t) * std::sin (2.0 * M_PI * f * t));
}

struct Take
{
    std::vector<float> out[2];
    int firstSkippedBlock = -1; // in the silence between the notes
    int skippedBlocks = 0;
};

/** Plays a 0.5 s note, silence, then the note again for 1.5 s, in blocks of 256. */
Take play (QRVVelmoraQJAudioApplication& p, int silenceBlocks)
{
    constexpr int n = 256, noteBlocks = 94, secondNoteBlocks = 282;
    const int total = noteBlocks + silenceBlocks + secondNoteBlocks;
    Take take;
    for (auto& o : take.out)
        o.reserve (size_t (total * n));
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    for (int b = 0; b < total; ++b)
    {
        const bool second = b >= noteBlocks + silenceBlocks;
        const bool playing = b < noteBlocks || second;
        const int start = (second ? b - noteBlocks - silenceBlocks : b) * n;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, playing ? note (c, start + i) : 0.0f);
        p.processBlock (buffer, midi);
        if (p.isSkippingChain())
        {
            take.skippedBlocks++;
            if (take.firstSkippedBlock < 0)
                take.firstSkippedBlock = b;
        }
        for (int c = 0; c < 2; ++c)
            take.out[c].insert (take.out[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
    }
    return take;
}
} // namespace

TEST_F (ApplicationProcessor, SkippingTheDecayedChainChangesNothingHeard)
{
    // Against the chain run throughout: the tails play out whole, the skip starts only once the output
    // has long been below the quiet level, and the note after the silence sounds the same, modulated
    // reverb included (its modulation keeps time while skipped).
    struct Case
    {
        const char* routing;
        bool longSyncedDelay; // a synced echo more than a second after the note
        int silenceBlocks;
    };
    const Case cases[] = { { "Mono", false, 1700 }, { "Stereo", false, 1700 }, { "Mono/Stereo", true, 2800 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.routing);
        std::unique_ptr<QRVVelmoraQJAudioApplication> runs[2];
        for (int r = 0; r < 2; ++r)
        {
            runs[r] = preparedProcessor();
            auto& p = *runs[r];
            p.setIdleSkipEnabled (r == 0);
            p.setMetadataValue (M::Routing, Variant (c.routing));
            auto set = [&p] (int index, float value) { p.getParameters()[index]->setValueNotifyingHost (value); };
            set (P::StompsStatus, 1.0f);
            set (P::DelayStatus, 1.0f);
            set (P::DelayMix, 0.5f);
            set (P::ReverbStatus, 1.0f);
            set (P::ReverbWetLevel, 0.6f);
            set (P::ReverbTime, 0.2f); // a small plate: the test need not wait long for its tail
            if (c.longSyncedDelay)
            {
                set (P::DelayBpmSync, 1.0f);
                set (P::DelayTempo, 13.5f / 21.0f); // a half note: 2 s at 60 bpm
                set (P::DelayFeedback, 0.0f);
                set (P::DelayPosition, 1.0f); // the stereo ping-pong after the cabinet
                p.setMetadataValue (M::PresetBPM, Variant (60.0));
            }
            else
            {
                set (P::DelayTime, 0.3f);
                set (P::DelayFeedback, 0.1f);
            }
            for (int i = 0; i < 3; ++i)
                p.getReverb (i).setParameterValue (ChainReverb::modulationParameter, 1.0f);
            // The delay glides to a new time: it gets there before the note.
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < 200; ++b)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            }
        }
        const Take skipping = play (*runs[0], c.silenceBlocks);
        const Take reference = play (*runs[1], c.silenceBlocks);
        auto active = [] (const Corvane::AudioProcessor& a, const Corvane::AudioProcessor& c) {
            return a.getEffectiveProcessingMode() == ProcessingMode::Active || c.getEffectiveProcessingMode() == ProcessingMode::Active;
        };
        EXPECT_TRUE (active (runs[0]->getDelay (0), runs[0]->getDelay (2)));
        EXPECT_TRUE (active (runs[0]->getReverb (0), runs[0]->getReverb (2)));
        if (c.longSyncedDelay)
        {
            EXPECT_EQ (runs[0]->getDelay (2).getAppliedDelaySamples(), 96000);
        }

        ASSERT_GT (skipping.skippedBlocks, 0) << "the chain was never skipped";
        EXPECT_EQ (reference.skippedBlocks, 0);
        // Skipping starts after the last sound of the reference and a quiet second.
        const size_t skipFrom = size_t (skipping.firstSkippedBlock) * 256;
        size_t lastLoud = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < skipFrom; ++i)
                if (std::abs (reference.out[ch][i]) >= 2.0f * QRVVelmoraQJAudioApplication::quietPeak)
                    lastLoud = std::max (lastLoud, i);
        EXPECT_GE (skipFrom, lastLoud + 48000);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& a = skipping.out[ch];
            const auto& b = reference.out[ch];
            ASSERT_EQ (a.size(), b.size());
            float worst = 0.0f, loudest = 0.0f;
            for (size_t i = 0; i < a.size(); ++i)
            {
                worst = std::max (worst, std::abs (a[i] - b[i]));
                loudest = std::max (loudest, std::abs (b[i]));
            }
            EXPECT_LT (worst, 1e-6f) << "channel " << ch;
            EXPECT_GT (loudest, 0.01f) << "channel " << ch; // the takes are not silent
        }
    }
}

TEST_F (ApplicationProcessor, AnyChangeOrInputRunsTheChainAgainInTheSameBlock)
{
    auto& p = make();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto silentBlocks = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    };
    const int secondOfBlocks = 48000 / 256;

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "parameter", [&] { setHost (P::ReverbWetLevel, 0.3f); } },
        { "preset", [&] { p.setCurrentProgram (1, true); } },
        { "routing", [&] { p.setMetadataValue (M::Routing, Variant ("Stereo")); } },
        { "input level", [&] { p.setSessionMetadataValue (M::Session::InputLevel, Variant (0.7)); } },
        { "memory reset", [&] { p.resetMemory(); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        silentBlocks (30 * secondOfBlocks);
        ASSERT_TRUE (p.isSkippingChain());
        change.apply();
        silentBlocks (1);
        EXPECT_FALSE (p.isSkippingChain());
        silentBlocks (secondOfBlocks - 2);
        EXPECT_FALSE (p.isSkippingChain()) << "a quiet second must pass after a change";
    }

    // Input that is not exactly silent, however small, runs the chain in its own block; skipping and
    // coming back allocate nothing.
    silentBlocks (30 * secondOfBlocks);
    ASSERT_TRUE (p.isSkippingChain());
    Corvane::Testing::AllocationCounter counter;
    silentBlocks (20);
    buffer.clear();
    buffer.setSample (0, 100, 1.0e-30f);
    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.isSkippingChain());
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST_F (ApplicationProcessor, EveryKindOfMidiBindingAllocatesNothingOnTheAudioThread)
{
    // A controller and a program change on parameters, a tap binding on a parameter, and every special
    // target (the preset actions, "Tuner - Show/Hide", "Tap Tempo"): the audio thread only queues their
    // work, the message thread does it.
    auto& p = make (2, 2, 48000.0, 128);
    Variant bindings;
    ASSERT_TRUE (Corvane::JSONParser::parse (
                     R"({ "CC" : [ { "20" : "Output Level", "Min" : 0.3, "Max" : 0.7 },
                                   { "21" : "Delay Delay Time", "Min" : 100, "Max" : 2100, "Tap" : true },
                                   { "22" : "Preset - Next", "Min" : 0, "Max" : 1 },
                                   { "23" : "Preset - Previous", "Min" : 0, "Max" : 1 },
                                   { "24" : "Preset - User selected", "Min" : 0, "Max" : 1,
                                     "Data" : { "Bank" : "Ardmoor", "Preset" : "01 QJ Amp 1" } },
                                   { "25" : "Tuner - Show/Hide", "Min" : 0, "Max" : 1 },
                                   { "26" : "Tap Tempo", "Min" : 0, "Max" : 1, "Tap" : true } ],
                          "PC" : [ { "5" : "Delay Status", "Min" : 0, "Max" : 1 } ] })",
                     bindings)
                     .isOK());
    ASSERT_TRUE (p.getMidiLearnHandler()->importBindingsFromJSON (bindings, false).isOK());
    ASSERT_EQ (p.getMidiLearnHandler()->getAllBindings (false).size(), 8);

    std::size_t heapOperations = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; block < 12; ++block)
        {
            midi.clear();
            for (int cc = 20; cc <= 26; ++cc)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 100), cc - 20);
            midi.addEvent (juce::MidiMessage::programChange (1, 5), 8);
            for (int i = 0; i < 128; ++i)
                buffer.setSample (0, i, 0.1f * std::sin (0.05f * float (block * 128 + i)));
            buffer.clear (1, 0, 128);
            Corvane::Testing::AllocationCounter counter;
            p.processBlock (buffer, midi);
            if (block > 0) // the first block warms the chain up
                heapOperations += counter.heapOperations();
            juce::Thread::sleep (2); // taps a few milliseconds apart
        }
    });
    audio.join();
    EXPECT_EQ (heapOperations, 0u);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (p.getLostMidiWorkCount(), 0);
    EXPECT_EQ (p.performPendingMidiWork(), 0); // the signal drained the queue
    // The taps came far faster than 960 beats per minute: the tempo was set on the message thread.
    EXPECT_TRUE (p.getMetadataValue (M::PresetBPM) == Variant (960.0));
}

namespace
{
/** The JSON text with every parameter value (an object of one member: a name and a number) replaced. */
std::string withEveryParameterAt (const std::string& json, const std::string& value)
{
    static const std::regex member (R"((\{\s*"[^"]*"\s*:\s*)[-+0-9.eE]+(\s*\}))");
    // The cabinet stays on with both slots on the microphone engine, so its positions are used.
    static const std::regex engine (R"re((\{\s*"(Cab Status|Cab Model|Cab2 Model)"\s*:\s*)[^ }]+)re");
    const std::string replaced = std::regex_replace (json, member, "$1" + value + "$2");
    return std::regex_replace (std::regex_replace (replaced, engine, "$1" "0"), std::regex (R"(("Cab Status"\s*:\s*)0)"),
                               "$1" "1");
}
} // namespace

// Hand-edited or damaged files can hold any number where a normalised value belongs. A bank and a state
// carrying one value on every parameter load, play and give finite output.
TEST_F (ApplicationProcessor, AbsurdStoredValuesNeitherCrashNorReachTheOutput)
{
    const char* values[] = { "1e999", "-1e999", "1e30", "-1e30", "3e38", "-2", "2", "-3" };
    for (const char* value : values)
    {
        SCOPED_TRACE (value);
        banksFolder().deleteRecursively();
        {
            // A bank of one preset built from the prototype (every parameter listed), with a bad default index.
            QRVVelmoraQJAudioApplication maker;
            Corvane::ProgramBank bank ("Bad", Corvane::Program::buildFromPrototype ("Bad 1", maker.getPrototypeProgram()),
                                       maker.getProperties());
            Variant json (Variant::objectType);
            bank.toJSON (json);
            std::string text = Corvane::JSONSerializer::serialize (json).toStdString();
            text = withEveryParameterAt (text, value);
            text = std::regex_replace (text, std::regex (R"(("Default Program"\s*:\s*)-?[0-9]+)"), "$1-7");
            ASSERT_NE (text.find ("-7"), std::string::npos);
            ASSERT_TRUE (banksFolder().getChildFile ("Bad.bank").replaceWithText (text));
        }
        auto& p = make();
        if (p.getProgramBanks().getProgramBankIndex ("Bad") < 0)
        {
            // A number beyond the double range ("1e999") is no JSON the reader takes: the file is left out
            // and reported, and the state is refused like any damaged one.
            EXPECT_TRUE (p.takeFileNotices().joinIntoString ("").contains ("Bad.bank"));
            continue;
        }
        p.setCurrentBank ("Bad", false);
        p.setCurrentProgram (0, true);
        for (int round = 0; round < 2; ++round)
        {
            // The microphone positions render on their own thread: give it time, then play on.
            run (2, 0.1f, -0.1f, 4);
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            const auto out = run (2, 0.1f, -0.1f, 8);
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << "round " << round;
            if (round == 1)
                break;
            // The same values in the saved state.
            juce::MemoryBlock state;
            p.getStateInformation (state);
            std::string block (static_cast<const char*> (state.getData()), state.getSize() - 1);
            block = withEveryParameterAt (block, value);
            block.push_back ('\0');
            auto& restored = make();
            restored.setStateInformation (block.data(), static_cast<int> (block.size()));
        }
    }
    banksFolder().deleteRecursively();
}
