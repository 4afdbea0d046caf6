/*
 * Gives each test a JUCE GUI session of its own on a real display, or skips it when DISPLAY is
 * unset, empty or names a display that cannot be opened.
 */
#pragma once

#include "StandaloneTestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

/** Tests that open real windows: they need an X display (CTest runs them under Xvfb) and skip without one. */
class StandaloneWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display";
        /* JUCE takes a non-null createInstance as the sign of a stand-alone application. The
           function itself creates none, as the tests make their own objects. */
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            /* Ends the session at once; TearDown still runs after a skip and then resets an empty
               pointer, which does nothing. */
            initialiser.reset();
            GTEST_SKIP() << "the X display " << display << " cannot be opened";
        }
    }

    void TearDown() override { initialiser.reset(); }

    static juce::AudioProcessor* makeProcessor() { return new StandaloneTestProcessor(); }

    static void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
