// The light processor's status dispatch and the wrapper's forwarding to its circuit model.

#include <core/amp/AmpModelFactory.h>
#include <core/amp/CircuitModelWrapper.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The tests drive a wrapper around a small recording model and read back through getModel() what
// got through to it. Because that model doubles its input, the samples alone show whether it ran:
// doubled means processed, unchanged means bypassed. Its counters add what the samples can't show,
// such as how often a hook or a reset arrived. The last test goes through the factory instead and
// looks at row counts, rate and row ids without processing audio.
constexpr int active = AudioProcessorLite<double>::statusActive;
constexpr int bypass = AudioProcessorLite<double>::statusBypass;

/** A model that records what reaches it and doubles its input. */
class RecordingModel : public CorvaneLib::AudioProcessorLite<double>
{
public:
    // The 12 rows match the wrapper's second template argument, so 11 is the last valid index in
    // the parameter test.
    explicit RecordingModel (float rate) : CorvaneLib::AudioProcessorLite<double> (rate, 12) {}

    // Yields -1 if the sampleRate member doesn't yet hold the new rate, so a hook called too early
    // fails the rate test.
    void onSampleRateChange (float rate) override { rateSeenByHook = sampleRate == rate ? rate : -1.0f; }
    void onParameterValueChange (int index, float value) override
    {
        lastIndex = index;
        lastValue = value;
        ++hooks;
    }
    void onMemoryReset() override { ++resets; }

    float rateSeenByHook = 0;
    int lastIndex = -1, hooks = 0, resets = 0, blocks = 0;
    float lastValue = 0;

protected:
    void onProcessMono (double* in, double* out, int n) override
    {
        ++blocks;
        for (int i = 0; i < n; ++i)
            out[i] = 2.0 * in[i];
    }
};

using Wrapper = Corvane::CircuitModelWrapper<RecordingModel, 12>;

// Takes x by value, so an in-place run overwrites this copy and the caller's input stays usable as
// the expected result.
std::vector<double> run (AudioProcessorLite<double>& p, std::vector<double> x, bool inPlace)
{
    // The -9 fill exposes a bypass that writes nothing: in place the input would still be there,
    // but here -9 would come back instead of x.
    std::vector<double> out (x.size(), -9.0);
    double* dst = inPlace ? x.data() : out.data();
    p.processMono (x.data(), dst, (int) x.size());
    return inPlace ? x : out;
}

TEST (LightProcessor, StatusAndMasterStatusChooseProcessingInBothBufferModes)
{
    const std::vector<double> x = {1, -2, 3};
    const std::vector<double> doubled = {2, -4, 6};
    const struct
    {
        int status, master;
        bool runsModel;
    } cases[] = {{active, active, true}, {bypass, active, false}, {active, bypass, false}, {bypass, bypass, false}};
    for (bool inPlace : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.status) + "/" + std::to_string (c.master) + (inPlace ? " in place" : ""));
            // A fresh wrapper for each case keeps the block count at exactly 0 or 1.
            Wrapper w (44100.0f);
            w.setStatus (c.status);
            w.setMasterStatus (c.master);
            EXPECT_EQ (run (w, x, inPlace), c.runsModel ? doubled : x);
            EXPECT_EQ (w.getModel().blocks, c.runsModel ? 1 : 0); // a bypassed wrapper leaves its model alone
        }

    // A status set under a bypassing master is kept and acts when the master returns.
    Wrapper w (44100.0f);
    w.setMasterStatus (bypass);
    w.setStatus (bypass);
    w.setMasterStatus (active);
    EXPECT_EQ (run (w, x, false), x);
    w.setStatus (active);
    EXPECT_EQ (run (w, x, false), doubled);
    EXPECT_EQ (w.getModel().resets, 0); // status changes never reset
}

TEST (LightProcessor, ParameterIndicesOutsideTheTableChangeNothing)
{
    Wrapper w (44100.0f);
    // Just below the table, the first index past its end, and far beyond it.
    for (int index : {-1, 12, 1000})
    {
        w.setParameterValue (index, 0.3f);
        w.onParameterValueChange (index, 0.3f); // straight to the model: bounded by its own rows
    }
    EXPECT_EQ (w.getModel().hooks, 0);

    w.setParameterValue (11, 0.25f);
    w.setParameterValue (11, 0.25f); // unchanged values still reach the model's hook
    EXPECT_EQ (w.getModel().hooks, 2);
    EXPECT_EQ (w.getModel().lastIndex, 11);
    EXPECT_EQ (w.getParameterValue (11), 0.25f);
    EXPECT_EQ (w.getModel().getParameterValue (11), 0.25f);
}

TEST (LightProcessor, WrapperForwardsRateAndResetToItsModel)
{
    Wrapper w (44100.0f);
    w.sampleRate = 96000.0f;
    w.onSampleRateChange (96000.0f);
    EXPECT_EQ (w.getModel().sampleRate, 96000.0f);
    EXPECT_EQ (w.getModel().rateSeenByHook, 96000.0f); // written before the hook runs
    w.onMemoryReset();
    EXPECT_EQ (w.getModel().resets, 1);
}

TEST (LightProcessor, FactoryBuildsEverySlotWithItsModelsRowCount)
{
    // Entry m belongs to factory index m, so a new amplifier model needs its row count added here.
    const int rows[] = {19, 12, 12, 13, 12, 17};
    for (int m = 0; m < Corvane::AmpModelFactory::numAmplifierModels; ++m)
    {
        std::unique_ptr<AudioProcessorLite<double>> w (Corvane::AmpModelFactory::createAmplifier (m, 48000.0f));
        // ASSERT ends the test on null, before the lines below dereference the pointer.
        ASSERT_NE (w, nullptr);
        EXPECT_EQ (w->getNumParameters(), rows[m]);
        EXPECT_EQ (w->sampleRate, 48000.0f);
        for (int r = 0; r < rows[m]; ++r)
            EXPECT_EQ (w->parameters[r].id, -1); // a wrapper never names its rows
    }
    EXPECT_EQ (Corvane::AmpModelFactory::createAmplifier (6, 48000.0f), nullptr);
    std::unique_ptr<AudioProcessorLite<double>> od (Corvane::AmpModelFactory::createKX450 (48000.0f));
    EXPECT_EQ (od->getNumParameters(), 6);
}
} // namespace
