#include "api/PrivateSettingsFile.h"

#include "utils/PrivateFolder.h"

#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/JuceFileConversion.h>

#include <iostream>

namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";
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
    const auto document = juce::parseXMLIfTagMatches (file, fileTag);
    if (document == nullptr)
    {
        std::cout << "The settings file " << file.getFullPathName() << " could not be read" << std::endl;
        keepUnreadableCopy = true;
        return;
    }
    auto& properties = getAllProperties();
    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        const auto* child = element->getFirstChildElement();
        properties.set (name, child != nullptr
                                  ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : element->getStringAttribute (valueAttribute));
    }
}

bool PrivateSettingsFile::save()
{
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
    if (keepUnreadableCopy)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
        if (file.existsAsFile() && ! aside.exists())
            file.copyFileTo (aside);
        makeFilePrivate (aside);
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
