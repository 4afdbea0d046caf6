#pragma once

#include "QRVVelmoraQJAudioApplication.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

/** Common ground of the window tests: JUCE's GUI started without an application instance and one processor
    set up for stereo at 48 kHz / 256. Derived fixtures build their components after SetUp and drop them
    before calling TearDown, which lets the processor go and the message loop settle before JUCE shuts down. */
class ProcessorWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    }

    void TearDown() override
    {
        processor.reset();
        settle (20);
        initialiser.reset();
    }

    /** Runs the message loop for the given time. */
    static void settle (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    float host (int index) const { return processor->getParameters()[index]->getValue(); }
    void setHost (int index, float value) { processor->getParameters()[index]->setValueNotifyingHost (value); }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
};
