/*
 * Provides the fixture the component tests share: a message manager environment, a way to pump the
 * message queue, and a complete small application with known parameters, banks and hook counters.
 * One descriptor and one prototype feed both the program banks and the registered parameters, so
 * indices and names agree everywhere. Tests act on a TestApplication, run the message loop where
 * work is posted, then read the counters or the current program. The message loop can be run only
 * while the environment's JUCE initialiser is alive.
 */
#pragma once

#include <corvane_components/AudioApplication.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <gtest/gtest.h>

#include <vector>

namespace Corvane
{
namespace Testing
{

/** The message manager every test of this binary runs under (the test's own thread is the message thread). */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    // Released here rather than at static destruction, so JUCE shuts down while the program is
    // still running normally.
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

/** Runs the posted calls of the message queue. */
inline void runMessageLoop (int millis = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (millis);
}

inline const ApplicationDescriptor& testDescriptor()
{
    // A function-local static, so the address handed to the base class and to the banks stays
    // valid for the whole run. The four parameters set here must match the indices 0 to 3 that
    // makePrototype registers.
    static const ApplicationDescriptor descriptor = [] {
        ApplicationDescriptor d (false);
        d.setName ("Test Application");
        d.setNumParameters (4);
        d.setVersion (1000);
        return d;
    }();
    return descriptor;
}

/** Four parameters: "Gain" (-60..12 dB, 2 decimals), "Mode" (4 labels), "Level" (0..10, no unit, 0
    decimals), "Switch" (0..1); metadata "MIDI Bindings" (null) and "Colour" (string). */
inline Program makePrototype()
{
    Program p ("Default", 4, "Test Model");
    p.registerParameter (0, "Gain", 0.5f,
                         ParametricComponent::Parameter::Descriptor::Builder::continuous (-60.0f, 12.0f, ScaleType::linear, "dB", 2));
    ParametricComponent::Parameter::Descriptor mode;
    mode.kind = 2;
    mode.unit = "mode";
    for (auto* label : { "A", "B", "C", "D" })
        mode.labels.add (label);
    p.registerParameter (1, "Mode", 0.0f, mode);
    p.registerParameter (2, "Level", 0.25f,
                         ParametricComponent::Parameter::Descriptor::Builder::continuous (0.0f, 10.0f, ScaleType::linear, "", 0));
    p.registerParameter (3, "Switch", 0.0f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerMetadata ("MIDI Bindings", Variant());
    p.registerMetadata ("Colour", Variant ("red"));
    // Comes after all registrations so that the values given above, such as 0.5 for "Gain", become
    // the defaults.
    p.setCurrentParametersAsDefaultValue();
    return p;
}

/** A small application: banks "Factory" (Clean, Default, Lead) and "User" (Mine), hook counters, and a block
    processing that hands its MIDI to the dispatch. */
class TestApplication : public juce_ext::AudioApplication
{
public:
    // Builds the banks first, then the parameters and the optional MIDI learn handler, and only
    // then loads the current program. Pass false for withHandler to get an application with no
    // handler registered.
    explicit TestApplication (bool withHandler = true, File bindingsFile = File())
        : AudioApplication (&testDescriptor()), prototype (makePrototype())
    {
        ProgramBank factory ("Factory", prototype, &testDescriptor());
        // A new bank already holds one program made from the prototype, so index 0 can be renamed
        // instead of added.
        factory[0].setName ("Default");
        for (auto* name : { "Clean", "Lead" })
        {
            Program program = Program::buildFromPrototype (name, prototype);
            factory.addProgram (program, false);
        }
        factory.sortProgramsByName();
        // Set after sorting, because sorting moves programs: index 0 is now "Clean", whereas
        // before it was "Default".
        factory.setDefaultProgramIndex (0);
        getProgramBanks().addProgramBank (factory, true);

        ProgramBank user ("User", prototype, &testDescriptor());
        user[0].setName ("Mine");
        getProgramBanks().addProgramBank (user, false);

        registerParameters (prototype);
        if (withHandler)
        {
            // Without a path of its own the handler gets a fixed name in the temp directory. The
            // file is only named here, not created.
            if (bindingsFile.getFullPath().isNull())
                bindingsFile = File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("corvane-test-bindings-none.json"));
            auto handler = std::make_unique<MidiLearnHandler> (prototype, bindingsFile, "MIDI Bindings");
            registerMidiLearnHandler (handler);
        }
        reloadCurrentProgram();
        // Last, so hook calls made while the application is being set up do not count and tests
        // start from zero.
        resetCounters();
    }

    ~TestApplication() override = default;

    const ApplicationDescriptor* getProperties() const override { return &testDescriptor(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    void onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        // Despite the name this is the peak magnitude of the second channel, not a sum. -1 means
        // the buffer has no second channel, which a silent one, giving 0, cannot be mistaken for.
        lastChannel1Sum = buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, buffer.getNumSamples()) : -1.0f;
        handleIncomingMidi (midi);
    }

    void onParameterValueChanged (int, float) override { ++parameterChanges; }
    void onCurrentProgramChange() override { ++programChanges; }
    Result onMetadataValueChangeRequested (const String& key, const Variant& value) override
    {
        // One value is refused and others pass, so a test can follow both outcomes with the same
        // key.
        if (key.equals ("Colour") && value.isString() && value.stringValue().equals ("forbidden"))
            return Result (false, "Colour refused", 0);
        return Result::OK;
    }
    void onMetadataValueChanged (const String&, const Variant&) override { ++metadataChanges; }
    Result onSessionMetadataValueChangeRequested (const String& key, const Variant&) override
    {
        // Here the key alone decides: "Locked" is refused whatever the value.
        if (key.equals ("Locked"))
            return Result (false, "Locked refused", 0);
        return Result::OK;
    }

    void resetCounters()
    {
        // Leaves lastChannel1Sum alone; it keeps the value of the latest block.
        parameterChanges = programChanges = metadataChanges = blocks = 0;
    }

    // The value as a plugin host sees it, which JUCE normalises to 0..1, and not in units such as
    // dB. The index is not checked.
    float hostValue (int index) { return getParameters()[index]->getValue(); }
    Program& current() { return getCurrentProgramObject(); }
    const String& currentBankName() { return getProgramBanks().getDefaultProgramBank()->getName(); }

    Program prototype;
    int parameterChanges = 0;
    int programChanges = 0;
    int metadataChanges = 0;
    int blocks = 0;
    float lastChannel1Sum = 0.0f;
};

// Copies the saved state into a vector so that two states can be compared with ==.
inline std::vector<char> stateOf (juce_ext::AudioApplication& app)
{
    juce::MemoryBlock block;
    app.getStateInformation (block);
    return std::vector<char> (static_cast<const char*> (block.getData()),
                              static_cast<const char*> (block.getData()) + block.getSize());
}

} // namespace Testing
} // namespace Corvane
