/*
 * Checks the order in which a component reports parameter, metadata and program changes, and which
 * conditions stop a change. Block overrides the hooks and also listens to itself, and both sides
 * append to one log, so comparing that log with a literal list fixes the sequence across them. A
 * plain parameter set is expected to run request, about, store, change and listener, and to end
 * early on a lock, a bad index or value, or a refused request. The log accumulates, so a test
 * clears it before comparing the trace of a later call.
 */
#include <corvane_audio/programs/ProgrammableComponent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Corvane::ParametricComponent;
using Corvane::Program;
using Corvane::ProgrammableComponent;
using Corvane::Range;
using Corvane::Result;
using Corvane::ScaleType;
using Corvane::String;
using Corvane::Variant;
using Log = std::vector<std::string>;

namespace
{
/** A block with four parameters and two metadata records that logs the change road. */
class Block : public ProgrammableComponent, public ProgrammableComponent::ParameterChangeListener
{
public:
    // ChangeRoadInOrder compares the log of a new block without clearing it, so construction has
    // to leave the log empty.
    Block() : ProgrammableComponent ("Block", 4)
    {
        // The member unit is declared last but has a default initializer, so it is ready before
        // this body runs.
        registerParameter (0, "Status", 1.0f, unit);
        registerParameter (1, "Gain", 0.5f, unit);
        registerParameter (2, "Frequency", 0.5f, Range<float> { 20.0f, 20000.0f, ScaleType::linear, 0, 0, true, true });
        registerParameter (3, "Mode", 0.0f, unit);
        registerMetadata ("Cabinet", Variant ("Cab 1"));
        registerMetadata ("Path", Variant (""));
        addParameterChangeListener (this);
    }

    Log log;
    // No parameter has the index -1, so by default nothing is refused.
    int refusedIndex = -1;
    String refusedKey;

protected:
    bool onParameterValueChangeRequested (int index, float value) override
    {
        // Logged before the verdict, so a refused change still leaves its request line.
        log.push_back ("request " + std::to_string (index));
        return index != refusedIndex;
    }
    Result onMetadataValueChangeRequested (const String& key, const Variant& value) override
    {
        log.push_back ("request " + key.toStdString());
        if (key.equals (refusedKey))
            return Result (false, String ("Cabinet named '") + value.stringValue() + "' does not exist", 0);
        return Result::OK;
    }
    void onParameterValueAboutToChange (int index, float) override { log.push_back ("about " + std::to_string (index)); }
    // Appends " stored" only when reading the parameter back gives exactly the notified value, so
    // a notice sent ahead of the store would alter the log text and fail the comparison.
    void onParameterValueChange (int index, float value) override
    {
        // The store has happened before this notice.
        log.push_back ("change " + std::to_string (index) + (getParameterValue (index) == value ? " stored" : ""));
    }
    void onParameterDefaultValueChange (int index, float) override { log.push_back ("default " + std::to_string (index)); }
    void onParameterRangeChange (int index, const Range<float>&) override { log.push_back ("range " + std::to_string (index)); }
    void onCurrentParametersSetAsDefaultValue() override { log.push_back ("defaults"); }
    void onMetadataValueChange (const String& key, const Variant&) override { log.push_back ("change " + key.toStdString()); }

    // Listener lines need their own prefix because hooks and listener are the same object here.
    void parameterChanged (ProgrammableComponent&, int index, float) override
    {
        log.push_back ("listener " + std::to_string (index));
    }
    void metadataChanged (ProgrammableComponent&, const String& key, const Variant&) override
    {
        log.push_back ("listener " + key.toStdString());
    }

private:
    const Range<float> unit { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true };
};
} // namespace

TEST (ProgrammableComponent, ChangeRoadInOrder)
{
    Block b;
    EXPECT_TRUE (b.setParameterValue (1, 0.7f));
    EXPECT_EQ (b.log, (Log { "request 1", "about 1", "change 1 stored", "listener 1" }));
    EXPECT_TRUE (b.getProgram().isModified());

    // The current value still goes the whole road but leaves the program unmodified.
    Block c;
    c.log.clear();
    EXPECT_TRUE (c.setParameterValue (1, 0.5f));
    EXPECT_EQ (c.log, (Log { "request 1", "about 1", "change 1 stored", "listener 1" }));
    EXPECT_FALSE (c.getProgram().isModified());
}

TEST (ProgrammableComponent, LockVetoAndBadValuesStopTheRoad)
{
    Block b;
    b.setParameterFlags (2, ParametricComponent::Flags::locked);
    // Index 3 stays unlocked, so its failures below come from the hook's answer and not from a
    // lock.
    b.refusedIndex = 3;
    b.log.clear();

    EXPECT_FALSE (b.setParameterValue (2, 0.1f)); // locked: not even asked
    EXPECT_TRUE (b.log.empty());
    EXPECT_FALSE (b.refreshParameterValue (2, false, true));
    EXPECT_TRUE (b.log.empty());

    EXPECT_FALSE (b.setParameterValue (3, 0.1f));
    EXPECT_FALSE (b.setParameterValueInRange (3, 0.1f));
    // Setting by normalised value and by range value both ask the same hook, and the refusal ends
    // each before an about line.
    EXPECT_EQ (b.log, (Log { "request 3", "request 3" }));

    b.log.clear();
    // With four parameters the valid indices are 0 to 3, so these are the nearest ones outside.
    for (int index : { -1, 4 })
        EXPECT_FALSE (b.setParameterValue (index, 0.1f));
    // Non-finite values must fail before the hook is asked and leave the stored 0.5 as it was.
    EXPECT_FALSE (b.setParameterValue (1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (b.setParameterValue (1, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE (b.log.empty());
    EXPECT_EQ (b.getParameterValue (1), 0.5f);

    // The lock does not stop an unconditional refresh nor a default change.
    EXPECT_TRUE (b.refreshParameterValue (2, true, false));
    EXPECT_EQ (b.log, (Log { "about 2", "change 2 stored" }));
    b.log.clear();
    EXPECT_TRUE (b.setParameterDefaultValue (2, 0.25f));
    // A default change asks the same hook first, then sends its own notice, with no about or
    // listener line.
    EXPECT_EQ (b.log, (Log { "request 2", "default 2" }));
}

TEST (ProgrammableComponent, DefaultValueMovesThePrototype)
{
    Block b;
    // The new default becomes the prototype's value and the default in the current program, while
    // the current value keeps its 0.5.
    EXPECT_TRUE (b.setParameterDefaultValue (1, 0.3f));
    EXPECT_EQ (b.getParameterDefaultValue (1), 0.3f);
    EXPECT_EQ (b.getPrototypeProgram().getParameterValue (1), 0.3f);
    EXPECT_EQ (b.getProgram().getParameterDefaultValue (1), 0.3f);
    EXPECT_EQ (b.getParameterValue (1), 0.5f);
}

TEST (ProgrammableComponent, MetadataRoad)
{
    Block b;
    b.log.clear();
    const auto ok = b.setMetadataValue ("Path", Variant ("/tmp/a.wav"));
    EXPECT_TRUE (ok.isOK());
    EXPECT_EQ (ok.getMessage(), String ("OK"));
    // Unlike parameters, metadata has no about step between request and change.
    EXPECT_EQ (b.log, (Log { "request Path", "change Path", "listener Path" }));
    EXPECT_EQ (b.getMetadataValue ("Path"), Variant ("/tmp/a.wav"));

    b.refusedKey = "Cabinet";
    b.log.clear();
    const auto refused = b.setMetadataValue ("Cabinet", Variant ("Cab 99"));
    EXPECT_FALSE (refused.isOK());
    EXPECT_EQ (refused.getMessage(), String ("Cabinet named 'Cab 99' does not exist"));
    EXPECT_EQ (b.log, (Log { "request Cabinet" }));

    b.setMetadataFlags ("Path", ParametricComponent::Flags::locked);
    b.log.clear();
    const auto locked = b.setMetadataValue ("Path", Variant ("x"));
    // The lock answers with its own message before the hook is asked, hence the empty log.
    EXPECT_EQ (locked.getMessage(), String ("Metadata locked"));
    EXPECT_EQ (locked.getCode(), 0);
    EXPECT_TRUE (b.log.empty());

    EXPECT_FALSE (b.setMetadataValue ("Unknown", Variant (1)).isOK());
    EXPECT_TRUE (b.log.empty());
}

TEST (ProgrammableComponent, ValueInRangeBothWays)
{
    Block b;
    // The normalised 0.5 maps linearly to 20 + 0.5 * (20000 - 20) = 10010.
    EXPECT_FLOAT_EQ (b.getParameterValueInRange (2), 10010.0f);
    EXPECT_TRUE (b.setParameterValueInRange (2, 20000.0f));
    EXPECT_EQ (b.getParameterValue (2), 1.0f);
    // 5 lies below the minimum of 20; the call still succeeds and stores the clamped end of the
    // range, normalised 0.
    EXPECT_TRUE (b.setParameterValueInRange (2, 5.0f));
    EXPECT_EQ (b.getParameterValue (2), 0.0f);
}

TEST (ProgrammableComponent, ReloadAndSetProgram)
{
    Block b;
    b.log.clear();
    b.reloadProgram();
    // Four parameters in index order, then two metadata records; a reload sends neither request
    // nor listener lines.
    ASSERT_EQ (b.log.size(), 6u);
    EXPECT_EQ (b.log[0], "change 0 stored");
    EXPECT_EQ (b.log[3], "change 3 stored");
    EXPECT_EQ (b.log[4].substr (0, 7), "change ");
    // The order of the metadata records is left open, so either key may come first.
    EXPECT_TRUE (b.log[4] == "change Cabinet" || b.log[4] == "change Path");

    Program p = b.getProgram();
    p.setParameterValue (1, 0.9f);
    p.setMetadataValue ("Cabinet", Variant ("Cab 2"));

    // Without the road: every parameter notified, never asked.
    b.log.clear();
    b.setProgram (p, false);
    EXPECT_EQ (b.log.size(), 6u);
    for (const auto& line : b.log)
        EXPECT_EQ (line.rfind ("request", 0), std::string::npos);
    EXPECT_EQ (b.getParameterValue (1), 0.9f);
    EXPECT_EQ (b.getMetadataValue ("Cabinet"), Variant ("Cab 2"));

    // Through the road: every shared parameter asked, except the locked one.
    b.setParameterFlags (0, ParametricComponent::Flags::locked);
    b.log.clear();
    b.setProgram (b.getPrototypeProgram(), true);
    int requests = 0;
    // "request " has eight characters, so a length of nine selects one-digit parameter indices and
    // leaves out lines such as "request Path".
    for (const auto& line : b.log)
        if (line.rfind ("request ", 0) == 0 && line.size() == 9)
            ++requests;
    // Four parameters less the locked index 0.
    EXPECT_EQ (requests, 3);
    EXPECT_EQ (b.getParameterValue (1), 0.5f);
}

TEST (ProgrammableComponent, CurrentValuesBecomeDefaultsEverywhere)
{
    Block b;
    b.setParameterValue (1, 0.8f);
    b.setMetadataValue ("Path", Variant ("p.wav"));
    b.log.clear();
    b.setCurrentParametersAsDefaultValue();
    // One collective notice replaces the notices for single parameters.
    EXPECT_EQ (b.log, (Log { "defaults" }));
    EXPECT_EQ (b.getParameterDefaultValue (1), 0.8f);
    EXPECT_EQ (b.getProgram().getParameterDefaultValue (1), 0.8f);
    EXPECT_EQ (b.getPrototypeProgram().getParameterValue (1), 0.8f);
    EXPECT_EQ (b.getPrototypeProgram().getMetadataValue ("Path"), Variant ("p.wav"));
    EXPECT_FALSE (b.getProgram().isModified());
    EXPECT_FALSE (b.getPrototypeProgram().isModified());

    b.setParameterValue (1, 0.1f);
    // Returns to 0.8 and not to the registered 0.5, because the prototype took over the values
    // that became defaults.
    b.resetToPrototypeProgram();
    EXPECT_EQ (b.getParameterValue (1), 0.8f);

    b.log.clear();
    b.setParameterRange (2, Range<float> { 0, 10, ScaleType::linear, 0, 0, true, true });
    // A new range is reported alone: the log holds no change line for the parameter's value.
    EXPECT_EQ (b.log, (Log { "range 2" }));
    EXPECT_EQ (b.getProgram().getParameterRange (2).maximum, 10.0f);
}
