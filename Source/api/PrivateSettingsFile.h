#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    A property set kept in a settings file that holds secrets. It reads and writes the XML form of
    juce::PropertiesFile (<PROPERTIES><VALUE name=".." val=".."/>...), so files written by either stay readable.

    Every change is written at once, atomically (a private temporary file renamed over the old one, the folder
    synced), with mode 0600 in a folder of mode 0700. Opening tightens an existing folder and file of this user
    that others could read. A file that cannot be parsed is kept aside as "<name>.unreadable" before the
    first write replaces it. Thread-safe (the property set's own lock covers the write).
*/
class PrivateSettingsFile : public juce::PropertySet
{
public:
    explicit PrivateSettingsFile (const juce::File& file);

    const juce::File& getFile() const noexcept { return file; }
    /** Writes every property now; false when the file could not be written. */
    bool save();

protected:
    void propertyChanged() override;

private:
    void load();

    juce::File file;
    bool keepUnreadableCopy = false;
};
