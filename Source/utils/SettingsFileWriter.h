#pragma once

#include <corvane_core/values/Result.h>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** Writes a JUCE properties file (the stand-alone settings: audio set-up and the saved state) through the
    project's replace-by-rename (temporary file, fsync, rename, folder sync) instead of JUCE's own writer,
    in the XML form JUCE reads, so that a crash or a full disk never leaves it torn and a failure is
    reported. The properties file must be made with millisecondsBeforeSaving = -1 (JUCE saves nothing on
    its own); this writer saves delayMilliseconds after the last change, like JUCE would, and whenever
    save() is called. At construction it removes the temporaries that saves killed midway left beside the
    file. Message thread only. */
class SettingsFileWriter : private juce::ChangeListener, private juce::Timer
{
public:
    explicit SettingsFileWriter (juce::PropertiesFile& properties, int delayMilliseconds = 3000);
    ~SettingsFileWriter() override;

    /** Writes the properties now when they changed since the last successful write (always when forced);
        OK when nothing needed writing. After a failure the next call tries again. */
    Corvane::Result save (bool force = false);

    /** The properties in the XML text JUCE stores them as. */
    static juce::String toXmlText (const juce::PropertiesFile& properties);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::PropertiesFile& properties;
    int delay;
};
