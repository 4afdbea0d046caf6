#pragma once

// The application's editor in a window that records repaint requests (RepaintRecordingWindow), with a
// processor playing a tone between idle passes the way the 30 Hz timer meets the audio: what the idle-pass
// test and benchmark share. Header only, for targets that link the application core. Message thread only.

#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"

#include <support/RepaintRecordingWindow.h>

#include <cmath>
#include <memory>

namespace Corvane
{
namespace Testing
{
class EditorIdleRig
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int blocksPerPass = 6; // about 1/30 s of audio between two idle passes

    EditorIdleRig()
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        editor = std::make_unique<QRVVelmoraQJAudioApplicationEditor> (processor);
        window.open (*editor);
    }

    ~EditorIdleRig()
    {
        window.removeFromDesktop();
        editor.reset();
    }

    /** 1/30 s of a tone around G3 (196 Hz) whose level swells and fades three times a second and whose
        pitch wavers by 20 cents twice a second, so the meters and the tuner keep moving. */
    void play()
    {
        constexpr double twoPi = 2.0 * 3.14159265358979323846;
        for (int b = 0; b < blocksPerPass; ++b, sample += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const double t = double (sample + i) / sampleRate;
                phase += twoPi * 196.0 * std::pow (2.0, 0.2 / 12.0 * std::sin (twoPi * 2.0 * t)) / sampleRate;
                const float x = float (0.3 * (0.6 + 0.4 * std::sin (twoPi * 3.0 * t)) * std::sin (phase));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
        }
    }

    /** Audio, then one idle pass, then whatever the pass left to the message loop, n times. */
    void passes (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            play();
            editor->idle (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    /** The footer button with that title (its tooltip), or null. */
    juce::Button* footerButton (const juce::String& title)
    {
        for (auto* child : editor->getFooter().getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTitle() == title)
                return button;
        return nullptr;
    }

    QRVVelmoraQJAudioApplication processor;
    std::unique_ptr<QRVVelmoraQJAudioApplicationEditor> editor;
    RepaintRecordingWindow window;

private:
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::int64 sample = 0;
    double phase = 0.0;
};
} // namespace Testing
} // namespace Corvane
