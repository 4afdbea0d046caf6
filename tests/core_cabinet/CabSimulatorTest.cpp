#include <core/cabinet/CabSimulator.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <complex>
#include <vector>

using namespace Corvane;

namespace
{
const CabSimulator::CabinetHandler& library() { return Singleton<CabSimulator::CabinetHandler>::getInstance(); }

/** Power of x around fc, averaged over a third of an octave (direct DFT at 9 points): the oracle. */
double bandPowerDb (const std::vector<float>& x, double fc, double rate)
{
    double sum = 0.0;
    const int points = 9;
    for (int p = 0; p < points; ++p)
    {
        const double f = fc * std::pow (2.0, (p - (points - 1) / 2.0) / (3.0 * (points - 1)));
        const double w = 2.0 * M_PI * f / rate;
        std::complex<double> acc = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
            acc += double (x[n]) * std::polar (1.0, -w * double (n));
        sum += std::norm (acc);
    }
    return 10.0 * std::log10 (sum / points + 1e-30);
}

std::vector<float> impulseResponse (AudioProcessor& p, int length)
{
    std::vector<float> in (static_cast<size_t> (length), 0.0f), out (static_cast<size_t> (length), 0.0f);
    in[0] = 1.0f;
    p.resetMemory();
    for (int done = 0; done < length; done += 512)
        p.processMono (in.data() + done, out.data() + done, std::min (512, length - done));
    return out;
}

/** Renders what is pending (in the microphone worker's stead) and runs silence until the crossfade is over. */
template <typename Processor>
void settle (Processor& p)
{
    std::vector<float> silence (512, 0.0f), out (512);
    p.renderPendingChanges();
    for (int i = 0; i < 24; ++i)
        p.processMono (silence.data(), out.data(), 512);
}
} // namespace

TEST (CabSimulator, DefaultMicrophoneTakesOnEveryBuiltInCabinetsMagnitude)
{
    // With the matching filter and the microphone at the library's reference position (X 0.3, Y 0.5,
    // Z 0, W 0), the engine's response follows the cabinet's own (first 2048 samples) within 1.5 dB in
    // every third-octave band from 400 Hz to 12 kHz, and within 5 dB from 100 to 250 Hz, where a 2048-tap
    // filter at 44.1 kHz resolves only a few bins (the bass cabinets ask for the largest low boost there).
    const auto* grid = library().getGrid();
    Talvik4 engine (grid, 44100.0f);
    engine.setBlockSize (512);
    engine.setParameterValue (Talvik4::X, 0.3f);
    engine.setParameterValue (Talvik4::Y, 0.5f);
    settle (engine);
    const double centres[] = { 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 8000, 10000, 12000 };
    for (int i = 0; i < 64; ++i)
    {
        const auto& id = library().getBuiltInIrs().getKeyAt (i);
        const auto* ir = library().getBuiltInIrs().getValueAt (i);
        engine.setPostProcessingFilter (library().getFilter (id), 2048);
        const auto response = impulseResponse (engine, 8192);
        std::vector<float> target (ir->getSamples(), ir->getSamples() + std::min (2048, ir->getLength()));
        double worstLow = 0.0, worst = 0.0;
        for (double fc : centres)
        {
            const double deviation = std::fabs (bandPowerDb (response, fc, 44100.0) - bandPowerDb (target, fc, 44100.0));
            (fc < 400.0 ? worstLow : worst) = std::max (fc < 400.0 ? worstLow : worst, deviation);
        }
        EXPECT_LT (worst, 1.5) << id.toStdString();
        EXPECT_LT (worstLow, 5.0) << id.toStdString();
    }
}

TEST (CabSimulator, MovingTheMicrophoneChangesTheResponse)
{
    CabSimulator sim (44100.0f);
    sim.setBlockSize (512);
    settle (sim);
    const auto before = impulseResponse (sim, 4096);
    sim.setParameterValue (CabSimulator::CabMicX, 0.9f);
    sim.setParameterValue (CabSimulator::CabMicZ, 1.0f);
    settle (sim);
    const auto after = impulseResponse (sim, 4096);
    double difference = 0.0, energy = 0.0;
    for (size_t i = 0; i < before.size(); ++i)
    {
        difference += double (before[i] - after[i]) * (before[i] - after[i]);
        energy += double (before[i]) * before[i];
    }
    EXPECT_GT (energy, 0.0);
    EXPECT_GT (difference / energy, 0.01);
    EXPECT_FLOAT_EQ (sim.getEngine (0, 0).getParameterValue (Talvik4::X), 0.9f);
    EXPECT_FLOAT_EQ (sim.getEngine (0, 1).getParameterValue (Talvik4::Z), 1.0f);
}

TEST (CabSimulator, UnknownCabinetIdsAreRefusedAndKeepTheFilter)
{
    CabSimulator sim (44100.0f);
    ASSERT_TRUE (sim.setMetadataValue ("InternalCabinet", Variant (String ("Cab 64"))).isOK());
    for (const char* id : { "Cab 65", "cab 1", "" })
    {
        const Result r = sim.setMetadataValue ("InternalCabinet2", Variant (String (id)));
        EXPECT_FALSE (r.isOK());
        EXPECT_EQ (r.getMessage().toStdString(), std::string ("Cabinet named '") + id + "' does not exist");
    }
    EXPECT_EQ (sim.getMetadataValue ("InternalCabinet2").stringValue().toStdString(), "Cab 1");
    EXPECT_EQ (sim.getMetadataValue ("InternalCabinet").stringValue().toStdString(), "Cab 64");
    EXPECT_TRUE (sim.setMetadataValue ("AmpLock", Variant (true)).isOK());
}

TEST (CabSimulator, BalanceStatusAndLevelRouteTheSlots)
{
    CabSimulator sim (44100.0f);
    sim.setBlockSize (512);
    auto& merger = sim.getMerger (0);
    EXPECT_FALSE (merger.isMerging());
    EXPECT_EQ (merger.getSoloIndex(), 0);
    sim.setParameterValue (CabSimulator::Balance, 1.0f);
    EXPECT_EQ (sim.getMerger (1).getSoloIndex(), 1);
    sim.setParameterValue (CabSimulator::Balance, 0.5f);
    EXPECT_TRUE (merger.isMerging());
    EXPECT_FLOAT_EQ (merger.getGain (0), 0.5f);

    sim.setParameterValue (CabSimulator::CabModel, 0.5f);
    EXPECT_EQ (sim.getSource (0, 0).getChosen(), &sim.getConvolver (0, 0));
    sim.setParameterValue (CabSimulator::CabModel, 0.49f);
    EXPECT_EQ (sim.getSource (0, 0).getChosen(), &sim.getEngine (0, 0));

    // Level 0.5: engine at -18 dB (its range -36..0), convolver input at 0 dB.
    EXPECT_FLOAT_EQ (sim.getEngine (0, 0).getParameterValueInRange (Talvik4::Level), -18.0f);
    EXPECT_FLOAT_EQ (sim.getConvolver (0, 0).getParameterValueInRange (Sorvan::InputLevel), 0.0f);
    EXPECT_NEAR (sim.getEngine (0, 0).getActiveCore().getRadialProcessor().getCabinet().getOutputGain(),
                 std::pow (10.0f, -18.0f / 20.0f), 1e-6f);

    sim.setParameterValue (CabSimulator::CabStatus, 0.4f);
    std::vector<float> left (256, 0.25f), right (256, -0.5f);
    sim.processStereo (left.data(), right.data(), left.data(), right.data(), 256);
    EXPECT_EQ (left[100], 0.25f);
    EXPECT_EQ (right[200], -0.5f);
}

TEST (CabSimulator, SteadyStateAndSlotSwitchesAllocateNothing)
{
    CabSimulator sim (44100.0f);
    sim.setSampleRate (48000.0f);
    sim.setBlockSize (512);
    sim.setParameterValue (CabSimulator::Balance, 0.5f);
    std::vector<float> left (512), right (512);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = std::sin (0.05f * float (i));
    for (int i = 0; i < 30; ++i)
        sim.processStereo (left.data(), right.data(), left.data(), right.data(), 512);

    Corvane::Testing::AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
    {
        if (i % 10 == 5) // a MIDI-driven source switch between blocks, on the audio thread
            sim.setParameterValue (CabSimulator::Cab2Model, (i / 10) % 2 == 0 ? 1.0f : 0.0f);
        sim.processStereo (left.data(), right.data(), left.data(), right.data(), 512);
        sim.processMono (left.data(), left.data(), 512);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (std::isfinite (left[100]));
}

TEST (CabSimulator, KnobMovesOnTheAudioThreadAllocateNothing)
{
    // MIDI-driven changes arrive between blocks on the audio thread: filters, level, resonance, phase,
    // balance and source switches are single writes or prepared objects.
    CabSimulator sim (44100.0f);
    sim.setBlockSize (256);
    std::vector<float> left (256, 0.1f), right (256, 0.1f);
    for (int i = 0; i < 4; ++i)
        sim.processStereo (left.data(), right.data(), left.data(), right.data(), 256);
    const int knobs[] = { CabSimulator::CabHPF,   CabSimulator::CabLPF,   CabSimulator::CabResonance, CabSimulator::CabPhase,
                          CabSimulator::CabLevel, CabSimulator::Balance,  CabSimulator::Cab2HPF,      CabSimulator::Cab2Level,
                          CabSimulator::CabModel, CabSimulator::Cab2Model };
    Corvane::Testing::AllocationCounter counter;
    for (int i = 0; i < 40; ++i)
    {
        sim.setParameterValue (knobs[i % 10], float ((i * 7) % 11) / 10.0f);
        sim.processStereo (left.data(), right.data(), left.data(), right.data(), 256);
    }
    EXPECT_EQ (counter.heapOperations(), 0u);
}

TEST (CabSimulator, MicrophoneMovesAllocateNothingOnTheAudioThreadAtEveryRate)
{
    // A microphone change only stores the position on the calling thread; the rendering (with the rate
    // conversion at rates other than the package's) happens off the audio thread, here on the test's own
    // thread outside the counted blocks, and the audio thread only takes the ready kernel at block start.
    for (float rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f })
    {
        CabSimulator sim (44100.0f);
        sim.setSampleRate (rate);
        sim.setBlockSize (256);
        sim.setParameterValue (CabSimulator::Balance, 0.5f);
        std::vector<float> left (256, 0.1f), right (256, 0.1f);
        for (int i = 0; i < 4; ++i)
            sim.processStereo (left.data(), right.data(), left.data(), right.data(), 256);
        std::size_t heapOperations = 0;
        for (int move = 0; move < 3; ++move)
        {
            {
                Corvane::Testing::AllocationCounter counter; // a controller moving the microphones
                sim.setParameterValue (CabSimulator::CabMicX, 0.5f + 0.1f * float (move));
                sim.setParameterValue (CabSimulator::Cab2MicZ, 0.3f * float (move));
                heapOperations += counter.heapOperations();
            }
            sim.renderPendingChanges();
            for (int i = 0; i < 100; ++i) // the warm-up and the crossfade (250 ms) at every rate
            {
                Corvane::Testing::AllocationCounter counter;
                sim.processStereo (left.data(), right.data(), left.data(), right.data(), 256);
                heapOperations += counter.heapOperations();
            }
        }
        EXPECT_EQ (heapOperations, 0u) << rate;
        EXPECT_FALSE (sim.getEngine (0, 0).getCores().isCrossfading()) << rate;
        EXPECT_FLOAT_EQ (sim.getEngine (0, 0).getActiveCore().getParameterValue (Talvik4::X), 0.7f);
        EXPECT_FLOAT_EQ (sim.getEngine (1, 1).getActiveCore().getParameterValue (Talvik4::Z), 0.6f);
        EXPECT_TRUE (std::isfinite (left[100])) << rate;
    }
}

TEST (CabSimulator, AnUnchangedCabinetIsLeftAloneAndANewOneFadesIn)
{
    // Choosing the cabinet a slot already has renders nothing and starts no crossfade; another cabinet is
    // rendered off the audio thread and faded in, and once faded in the slot sounds like that cabinet
    // set directly (oracle: a block built with it from the start).
    CabSimulator sim (44100.0f);
    sim.setBlockSize (512);
    settle (sim);
    struct Case
    {
        const char* cabinet;
        bool fades;
    };
    const Case cases[] = { { "Cab 1", false }, { "Cab 7", true }, { "Cab 7", false }, { "Cab 40", true } };
    std::vector<float> silence (512, 0.0f), out (512);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (sim.setMetadataValue ("InternalCabinet", Variant (String (c.cabinet))).isOK());
        sim.renderPendingChanges();
        EXPECT_EQ (sim.getEngine (0, 0).isRenderingReady(), c.fades) << c.cabinet;
        sim.processMono (silence.data(), out.data(), 512);
        EXPECT_EQ (sim.getEngine (0, 0).getCores().isCrossfading(), c.fades) << c.cabinet;
        settle (sim);
    }
    CabSimulator direct (44100.0f);
    direct.setBlockSize (512);
    ASSERT_TRUE (direct.setMetadataValue ("InternalCabinet", Variant (String ("Cab 40"))).isOK());
    settle (direct);
    const auto faded = impulseResponse (sim, 4096);
    const auto reference = impulseResponse (direct, 4096);
    for (size_t i = 0; i < faded.size(); i += 97)
        EXPECT_NEAR (faded[i], reference[i], 1e-5f) << i;
}
