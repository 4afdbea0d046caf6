#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The stand-alone application: one instance, one main window. */
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    StandalonePluginWrapper() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
