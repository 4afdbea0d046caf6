#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/**
    A property set kept in a settings file that holds secrets. It reads and writes the XML form of
    juce::PropertiesFile (<PROPERTIES><VALUE name=".." val=".."/>...), so files written by either stay readable.

    Every change is written at once, atomically (a private temporary file renamed over the old one, the folder
    synced), with mode 0600 in a folder of mode 0700. Opening tightens an existing folder and file of this user
    that others could read. A file that cannot be parsed is kept aside as "<name>.unreadable" (made with mode
    0600, never readable by others) before the first write replaces it. Thread-safe (the property set's own
    lock covers the write).

    Values that must be made only once for every process of the user (secrets) are made with
    getOrCreateValue, under a lock file "<name>.lock" beside the file.
*/
class PrivateSettingsFile : public juce::PropertySet
{
public:
    explicit PrivateSettingsFile (const juce::File& file);

    const juce::File& getFile() const noexcept { return file; }
    /** Writes every property now; false when the file could not be written. */
    bool save();

    /** The value of key that every process of this user agrees on. When the value in this set is not
        acceptable, the file is read again under the lock file (another process may have stored one
        meanwhile); when that is not acceptable either, make() is stored (unless empty) and returned. Waits
        at most lockTimeoutMs for another process. Nothing is made without the lock (another process kept
        it, or the lock file is unusable: the reason is printed, naming it): the answer is then empty. */
    juce::String getOrCreateValue (const juce::String& key, const std::function<bool (const juce::String&)>& acceptable,
                                   const std::function<juce::String()>& make);

    static constexpr int lockTimeoutMs = 2000;

protected:
    void propertyChanged() override;

private:
    void load();
    /** The values stored in the file now; false when it is missing or cannot be parsed. */
    bool read (juce::StringPairArray& values) const;

    juce::File file;
    bool keepUnreadableCopy = false;
};
