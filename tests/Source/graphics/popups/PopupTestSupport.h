#pragma once

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

#include <corvane_core/json/JSONParser.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace PopupTesting
{
/** A processor behind a GUI message manager and the product's look and feel, as the window has them.
    Every test starts without global MIDI bindings. */
class PopupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::LookAndFeel::setDefaultLookAndFeel (&Corvane::Singleton<DravelLookAndFeel>::getInstance());
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, rate, block);
        processor->prepareToPlay (rate, block);
        importBindings (R"({ "CC" : [ ] })", false);
        processor->getMidiLearnHandler()->clearPresetBindings();
    }

    void TearDown() override
    {
        processor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        initialiser.reset();
    }

    QRVVelmoraQJAudioApplication& app() { return *processor; }
    Corvane::MidiLearnHandler& handler() { return *processor->getMidiLearnHandler(); }

    void importBindings (const char* document, bool preset)
    {
        Corvane::Variant root;
        ASSERT_TRUE (Corvane::JSONParser::parse (Corvane::String (document), root).isOK()) << document;
        ASSERT_TRUE (processor->getMidiLearnHandler()->importBindingsFromJSON (root, preset).isOK()) << document;
    }

    /** The registered name of parameter i, as binding documents name their targets. */
    juce::String parameterName (int i) const { return processor->getPrototypeProgram().getParameterName (i).toJuceString(); }

    /** Runs blocks of a sine of the given frequency (amplitude 0.5) on both inputs. */
    void playTone (double hertz, int blocks, double amplitude = 0.5)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto v = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hertz * phase / rate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
                ++phase;
            }
            processor->processBlock (buffer, midi);
        }
    }

    /** Sends one MIDI message through the processor's block processing, as the device delivers it. */
    void sendMidi (const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        processor->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    static constexpr double rate = 48000.0;
    static constexpr int block = 256;
    long long phase = 0;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
};

/** A stand-in for the main editor: an audio-processor editor holding a footer-sized area that owns the
    panels, as the window does. */
class HostEditor : public juce::AudioProcessorEditor
{
public:
    HostEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p)
    {
        footer.setBounds (0, 0, w, h);
        addAndMakeVisible (footer);
        underneath.setBounds (10, 10, 60, 30);
        footer.addAndMakeVisible (underneath);
        setSize (w, h);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    juce::Component footer;
    juce::TextButton underneath { "underneath" };
};

/** The number of pixels whose colour differs clearly from the background colour. */
inline int inkPixels (const juce::Image& image, juce::Colour background)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                    + std::abs (c.getBlue() - background.getBlue())
                > 120)
                ++n;
        }
    return n;
}

/** Writes a snapshot into <build>/snapshots (the screenshot script copies them into docs). */
inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (juce::String (CORVANE_BINARY_DIR) + "/snapshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}
} // namespace PopupTesting
