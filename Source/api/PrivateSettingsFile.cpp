/*
 * Keeps named values, secrets among them, in an XML file that several processes of one user may
 * share. Construction tightens the folder and the file and then loads; from then on a change made
 * through setValue reaches propertyChanged, which saves the whole set. getOrCreateValue adds a
 * lock file on top, so that processes wanting the same value do not each make their own. A file
 * that exists but cannot be read only sets keepUnreadableCopy at load, and the first save copies
 * it aside before replacing it.
 */
#include "api/PrivateSettingsFile.h"

#include "utils/PrivateFileLock.h"
#include "utils/PrivateFolder.h"

#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/JuceFileConversion.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <vector>

namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** Copies the file to a new file that has mode 0600 from its creation on, whatever the umask; false (and
    nothing changed) when the copy exists already or the file cannot be read. */
bool copyPrivately (const juce::File& from, const juce::File& to)
{
    // O_NONBLOCK keeps a named pipe from stalling the open and O_NOFOLLOW refuses a symbolic link;
    // fstat on the open descriptor then lets only a regular file through.
    const int source = ::open (from.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (source < 0)
        return false;
    struct stat info {};
    if (::fstat (source, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (source);
        return false;
    }
    const auto target = to.getFullPathName();
    const int copy = ::open (target.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (copy < 0)
    {
        ::close (source);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer (1 << 16);
    for (;;)
    {
        auto got = ::read (source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        // write may take only part of the data: of 65536 bytes read, a write of 40000 moves at
        // forward and leaves got at 25536 for the next turn.
        for (const char* at = buffer.data(); got > 0 && ok;)
        {
            const auto put = ::write (copy, at, static_cast<size_t> (got));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            if (ok)
            {
                at += put;
                got -= put;
            }
        }
        if (! ok)
            break;
    }
    ok = ::fsync (copy) == 0 && ok;
    ::close (copy);
    ::close (source);
    // A partial copy has to go, or O_EXCL would take it for a finished one at the next attempt.
    if (! ok)
        ::unlink (target.toRawUTF8());
    return ok;
}
} // namespace

PrivateSettingsFile::PrivateSettingsFile (const juce::File& file_)
    : file (file_)
{
    ensurePrivateFolder (file.getParentDirectory());
    makeFilePrivate (file);
    load();
}

void PrivateSettingsFile::load()
{
    if (! file.existsAsFile())
        return;
    juce::StringPairArray values;
    if (! read (values))
    {
        std::cout << "The settings file " << file.getFullPathName() << " could not be read" << std::endl;
        keepUnreadableCopy = true;
        return;
    }
    // Filling the array directly bypasses propertyChanged, so loading does not write the file
    // back.
    getAllProperties().addArray (values);
}

bool PrivateSettingsFile::read (juce::StringPairArray& values) const
{
    if (! file.existsAsFile())
        return false;
    // Null covers both broken XML and a well-formed document with another root tag.
    const auto document = juce::parseXMLIfTagMatches (file, fileTag);
    if (document == nullptr)
        return false;
    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // A value may be held as a nested element instead of the attribute; it becomes single-line
        // XML text here, and save writes it back as an attribute.
        const auto* child = element->getFirstChildElement();
        values.set (name, child != nullptr
                              ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                              : element->getStringAttribute (valueAttribute));
    }
    return true;
}

juce::String PrivateSettingsFile::getOrCreateValue (const juce::String& key,
                                                    const std::function<bool (const juce::String&)>& acceptable,
                                                    const std::function<juce::String()>& make)
{
    // Held during the wait for the lock file too, so other threads using this set may wait up to
    // lockTimeoutMs.
    const juce::ScopedLock sl (getLock());
    // getValue gives an empty text for a missing key, so acceptable must refuse that if a value is
    // to be made.
    if (const auto value = getValue (key); acceptable (value))
        return value;

    ensurePrivateFolder (file.getParentDirectory());
    const PrivateFileLock lock (file.getSiblingFile (file.getFileName() + ".lock"), lockTimeoutMs);

    juce::StringPairArray stored;
    // Tried even when the lock was not obtained: save replaces the file in one step, so a stored
    // value is whole.
    if (read (stored) && stored.containsKey (key) && acceptable (stored[key]))
    {
        // Another process made it: take it without writing (the file holds it already).
        getAllProperties().set (key, stored[key]);
        return stored[key];
    }
    if (! lock.isLocked())
    {
        // Another process may be making it right now: one made here as well would not be the one kept.
        std::cout << (lock.getProblem().isNotEmpty()
                          ? lock.getProblem()
                          : "The settings file " + file.getFullPathName() + " is locked by another process")
                  << "; the value \"" << key << "\" is not made now" << std::endl;
        return {};
    }
    const auto made = make();
    if (made.isNotEmpty())
        setValue (key, made); // written at once, still under the lock
    return made;
}

bool PrivateSettingsFile::save()
{
    // The lock is re-entrant, so a save reached from getOrCreateValue through setValue does not
    // deadlock.
    const juce::ScopedLock sl (getLock());
    juce::XmlElement document (fileTag);
    const auto& properties = getAllProperties();
    for (int i = 0; i < properties.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, properties.getAllKeys()[i]);
        element->setAttribute (valueAttribute, properties.getAllValues()[i]);
    }

    ensurePrivateFolder (file.getParentDirectory());
    // This must come before the replacement below, after which the unreadable text is no longer
    // under the file's own name.
    if (keepUnreadableCopy)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        if (! copyPrivately (file, aside))
            makeFilePrivate (aside); // one kept by an earlier run stays as it is, but private
        keepUnreadableCopy = false;
    }
    const auto text = document.toString();
    const auto written = Corvane::FileReplacer::replaceWithData (Corvane::File (file), text.toRawUTF8(),
                                                                 static_cast<long long> (text.getNumBytesAsUTF8()),
                                                                 0600);
    if (! written.isOK())
        std::cout << "The settings file " << file.getFullPathName() << " could not be written" << std::endl;
    return written.isOK();
}

void PrivateSettingsFile::propertyChanged()
{
    save();
}
