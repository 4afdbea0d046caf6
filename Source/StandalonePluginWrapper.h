#pragma once

#include "StandalonePluginEditor.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** The stand-alone application: one instance, one main window, the settings file, and the
    save prompt on quitting. */
class StandalonePluginWrapper : public juce::JUCEApplication
{
public:
    StandalonePluginWrapper();
    ~StandalonePluginWrapper() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    StandalonePluginEditor* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::ApplicationProperties& getApplicationProperties() noexcept { return appProperties; }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandalonePluginEditor> mainWindow;
};
