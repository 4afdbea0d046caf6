#include "utils/SettingsFileWriter.h"

#include <corvane_core/files/File.h>
#include <corvane_core/files/FileReplacer.h>

#include <cstring>

SettingsFileWriter::SettingsFileWriter (juce::PropertiesFile& p, int delayMilliseconds)
    : properties (p), delay (delayMilliseconds)
{
    const juce::File file = properties.getFile();
    Corvane::FileReplacer::removeStaleTemporaries (Corvane::File (file.getParentDirectory().getFullPathName().toRawUTF8()),
                                                   Corvane::String (file.getFileName().toRawUTF8()));
    properties.addChangeListener (this);
}

SettingsFileWriter::~SettingsFileWriter()
{
    properties.removeChangeListener (this);
    // What could not be written has been reported; JUCE's writer must not write it behind our back.
    properties.setNeedsToBeSaved (false);
}

juce::String SettingsFileWriter::toXmlText (const juce::PropertiesFile& p)
{
    // The form of JUCE's PropertiesFile::saveAsXml: one VALUE element per key, XML values as children.
    juce::XmlElement doc ("PROPERTIES");
    const auto& all = const_cast<juce::PropertiesFile&> (p).getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", all.getAllKeys()[i]);
        if (auto child = juce::parseXML (all.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", all.getAllValues()[i]);
    }
    return doc.toString();
}

Corvane::Result SettingsFileWriter::save (bool force)
{
    stopTimer();
    if (! force && ! properties.needsToBeSaved())
        return Corvane::Result (true, "OK", 0);
    const juce::String text = toXmlText (properties);
    const char* bytes = text.toRawUTF8();
    const Corvane::Result written = Corvane::FileReplacer::replaceWithData (
        Corvane::File (properties.getFile().getFullPathName().toRawUTF8()), bytes,
        static_cast<long long> (std::strlen (bytes)));
    // After a failure the next save tries again (JUCE's own writer never does: see the destructor).
    properties.setNeedsToBeSaved (! written.isOK());
    return written;
}

void SettingsFileWriter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (delay >= 0 && properties.needsToBeSaved())
        startTimer (delay);
}

void SettingsFileWriter::timerCallback()
{
    stopTimer();
    save();
}
