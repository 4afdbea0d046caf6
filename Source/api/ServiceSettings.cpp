#include "api/ServiceSettings.h"

namespace
{
const char* defaultFor (const juce::String& key)
{
    if (key == ServiceSettings::productionBaseUrlKey)
        return ServiceSettings::defaultProductionBaseUrl;
    if (key == ServiceSettings::usageDatabasePassphraseKey)
        return ServiceSettings::defaultUsageDatabasePassphrase;
    if (key == ServiceSettings::sessionFileKeyKey)
        return ServiceSettings::derivedSessionFileKey;
    return "";
}
} // namespace

juce::PropertiesFile::Options ServiceSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Service";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = ".config/QRV Velmora - Ardmoor"; // below the home folder
   #else
    options.folderName = "QRV Velmora - Ardmoor";
   #endif
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = 0;
    return options;
}

ServiceSettings::ServiceSettings()
    : properties (std::make_shared<juce::PropertiesFile> (fileOptions()))
{
}

ServiceSettings::ServiceSettings (std::shared_ptr<juce::PropertySet> properties_)
    : properties (std::move (properties_))
{
}

juce::String ServiceSettings::get (const char* key) const
{
    return properties->getValue (key, defaultFor (key));
}

void ServiceSettings::set (const char* key, const juce::String& value)
{
    properties->setValue (key, value);
}

void ServiceSettings::remove (const char* key)
{
    properties->removeValue (key);
}
