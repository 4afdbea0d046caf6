#include "StandaloneWindowFixture.h"
#include "StandalonePluginWrapper.h"

#include <utility>

namespace
{
/** The application with the test processor and a scripted answer to the save prompt. */
class ScriptedWrapper : public StandalonePluginWrapper
{
public:
    explicit ScriptedWrapper (SaveChoice answer) : answer (answer) {}

    StandalonePluginEditor* createWindow() override
    {
        return createWindowWith ([] { return new StandaloneTestProcessor(); });
    }

    int prompts = 0;

    int failedSaves = 0;
    juce::String failureReason;
    bool quitAfterFailure = false;

protected:
    SaveChoice askToSaveSettings() override
    {
        ++prompts;
        return answer;
    }

    bool askToQuitAfterFailedSave (const juce::String& reason) override
    {
        ++failedSaves;
        failureReason = reason;
        return quitAfterFailure;
    }

private:
    SaveChoice answer;
};

using StandaloneApplication = StandaloneWindowFixture;
} // namespace

TEST_F (StandaloneApplication, SavePromptDecidesOnlyTheProcessorStateWhileWindowDeviceAndMuteAreAlwaysStored)
{
    const auto previousState = StandaloneTestProcessor::stored ("state of the last saved run");
    struct Case
    {
        StandalonePluginWrapper::SaveChoice answer;
        bool quits;
        juce::String storedState;
    };
    const Case cases[] = {
        { StandalonePluginWrapper::saveChoice, true, StandaloneTestProcessor::stored (StandaloneTestProcessor::currentState) },
        { StandalonePluginWrapper::dontSaveChoice, true, previousState },
        { StandalonePluginWrapper::cancelChoice, false, previousState },
    };
    for (const auto& c : cases)
    {
        // A fresh message manager for each case: a quit request stays with the one it was sent to.
        initialiser.reset();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

        juce::File settingsFile;
        {
            ScriptedWrapper app (c.answer);
            auto* settings = app.getApplicationProperties().getUserSettings();
            settingsFile = settings->getFile();
            settings->clear();
            settings->setValue ("filterState", previousState);
            settings->setValue ("shouldMuteInput", true);
            settings->setValue ("windowX", -100);
            settings->setValue ("windowY", -100);
            settings->saveIfNeeded();

            app.initialise ({});
            ASSERT_NE (app.getMainWindow(), nullptr);
            // The window's holder: three configurations sorted to 1 in / 1 out first, a dialog of 1-2 channels.
            auto& holder = app.getMainWindow()->getPluginHolder();
            ASSERT_EQ (holder.getChannelConfiguration().size(), 3);
            EXPECT_EQ (holder.getNumInputChannels(), 1);
            EXPECT_EQ (holder.getNumOutputChannels(), 1);
            const auto limits = holder.getSettingsDialogChannelLimits();
            EXPECT_EQ (std::make_pair (limits.minInputs, limits.maxInputs), std::make_pair (1, 2));
            EXPECT_EQ (std::make_pair (limits.minOutputs, limits.maxOutputs), std::make_pair (1, 2));
            EXPECT_EQ (holder.getSettings(), settings);
            app.getMainWindow()->setTopLeftPosition (170, 90);
            app.getMainWindow()->getPluginHolder().getShouldMuteInput() = false;

            app.systemRequestedQuit();
            EXPECT_EQ (app.prompts, 1);
            EXPECT_EQ (juce::MessageManager::getInstance()->hasStopMessageBeenSent(), c.quits) << c.answer;
            if (! c.quits)
            {
                // "Cancel": everything runs on as it was.
                EXPECT_NE (app.getMainWindow(), nullptr);
                EXPECT_EQ (settings->getValue ("filterState"), previousState);
                EXPECT_EQ (settings->getIntValue ("windowX"), -100);
            }
            app.shutdown();
        }

        // What the next start reads from the settings file.
        juce::PropertiesFile reread (settingsFile, {});
        EXPECT_EQ (reread.getValue ("filterState"), c.storedState) << c.answer;
        EXPECT_EQ (reread.getIntValue ("windowX"), 170) << c.answer;
        EXPECT_EQ (reread.getIntValue ("windowY"), 90) << c.answer;
        EXPECT_FALSE (reread.getBoolValue ("shouldMuteInput", true)) << c.answer;
        EXPECT_TRUE (reread.containsKey ("audioSetup")) << c.answer;
    }
}

// "Save" on quit whose write fails says so and asks before quitting; the settings file is written through
// the replace-by-rename, so it is never torn and no temporary stays.
TEST_F (StandaloneApplication, AFailedSaveOnQuitIsReportedAndQuitsOnlyWhenConfirmed)
{
    for (const bool confirm : { false, true })
    {
        initialiser.reset();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        ScriptedWrapper app (StandalonePluginWrapper::saveChoice);
        app.quitAfterFailure = confirm;
        auto* settings = app.getApplicationProperties().getUserSettings();
        const juce::File settingsFile = settings->getFile();
        app.initialise ({});
        ASSERT_NE (app.getMainWindow(), nullptr);

        // A folder with something inside where the file belongs: the rename over it fails.
        settingsFile.deleteRecursively();
        ASSERT_TRUE (settingsFile.getChildFile ("inside").create().wasOk());
        app.systemRequestedQuit();
        EXPECT_EQ (app.failedSaves, 1);
        EXPECT_TRUE (app.failureReason.isNotEmpty());
        EXPECT_EQ (juce::MessageManager::getInstance()->hasStopMessageBeenSent(), confirm);

        // Once the way is free the save works and the file reads back.
        settingsFile.deleteRecursively();
        app.getMainWindow()->getPluginHolder().savePluginState();
        app.shutdown();
        juce::PropertiesFile reread (settingsFile, {});
        EXPECT_TRUE (reread.containsKey ("filterState"));
        EXPECT_EQ (settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                     "." + settingsFile.getFileName() + ".*").size(), 0);
    }
}
