/*
 * Takes the plug-in's place in the shell and records how it is driven. The audio callback leaves
 * its peak and counters in atomics, because a device may run it on another thread than the one the
 * test reads from. Restoring a state keeps the text together with the sample rate, the block size
 * and whether preparation came first, so a test can check the order of those calls. The state is
 * the bare bytes of a text without a terminator, and its base64 form can be compared directly with
 * a settings value.
 */
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <cstring>

/** A small processor for driving the stand-alone shell: stereo main buses that also accept mono, MIDI in,
    a 400 x 300 editor, a state block that is a plain text, and a record of what reached it. */
class StandaloneTestProcessor : public juce::AudioProcessor
{
public:
    StandaloneTestProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    /** The text getStateInformation hands out. */
    static constexpr const char* currentState = "state of this run";

    const juce::String getName() const override { return "Stand-alone test processor"; }
    void prepareToPlay (double, int) override { ++prepareCalls; }
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        /* No input at all is accepted too, but at least one output is required: 0 in / 2 out
           passes, 2 in / 0 out does not. */
        const int ins = layout.getMainInputChannels(), outs = layout.getMainOutputChannels();
        return ins >= 0 && ins <= 2 && outs >= 1 && outs <= 2;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        float peak = 0.0f;
        /* Only input channels count: the buffer also has room for the outputs, so with 1 in / 2
           out its second channel is no input. The samples are left as they are. */
        for (int c = 0; c < getTotalNumInputChannels(); ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        /* Holds the peak of the latest block alone, and 0 when there are no inputs, whereas the
           two counters below add up over all blocks. */
        inputPeak.store (peak);
        samples += buffer.getNumSamples();
        ++blocks;
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
        struct Editor : juce::AudioProcessorEditor
        {
            /* JUCE expects an editor to have its size by the end of its constructor. */
            explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 300); }
        };
        return new Editor (*this);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        /* Appends, so the block holds exactly this text only if it arrives empty. */
        destination.append (currentState, std::strlen (currentState));
    }

    void setStateInformation (const void* data, int size) override
    {
        restoredState = juce::String::fromUTF8 (static_cast<const char*> (data), size);
        rateAtRestore = getSampleRate();
        blockSizeAtRestore = getBlockSize();
        preparedBeforeRestore = prepareCalls > 0;
    }

    /** The settings text of a state block holding `text`. */
    static juce::String stored (const char* text) { return juce::MemoryBlock (text, std::strlen (text)).toBase64Encoding(); }

    /* A magnitude is never negative, so -1 means that no block has been processed yet. */
    std::atomic<float> inputPeak { -1.0f };
    std::atomic<int> blocks { 0 };
    std::atomic<long> samples { 0 };
    int prepareCalls = 0;
    juce::String restoredState;
    double rateAtRestore = 0.0;
    int blockSizeAtRestore = 0;
    bool preparedBeforeRestore = false;
};
