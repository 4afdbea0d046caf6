/*
 * Fills the base descriptor with the product's fixed values and derives the file locations from
 * productPath. Each location is a function-local static, so simultaneous first calls still build
 * it once, and the returned reference stays valid until the process shuts down.
 */
#include <PluginProperties.h>

#include <corvane_audio/application/ApplicationFolders.h>

using Corvane::ApplicationFolders;
using Corvane::File;
using Corvane::String;

namespace
{
const char* const manualFileName = "QRV Velmora Ardmoor User Guide.pdf";
}

PluginProperties::PluginProperties() : Corvane::AudioApplicationDescriptor (false)
{
    setId (packFourCharacterCode ("QVQJ"));
    setName ("QRV Velmora - Ardmoor");
    setDescription ("QRV Velmora - Ardmoor");
    setVendor ("Quarvel");
    setVersionFromString ("2.0.2");
    setInternalId ("165");
    setInternalVersion ("2.0.2");
    setNumInputChannels (2);
    setNumOutputChannels (2);
    setDoublePrecision (false);
    setNumParameters (92);
}

PluginProperties::~PluginProperties() = default;

// The parameter type admits only arrays of five chars, so a literal of any length but four fails
// to compile.
int PluginProperties::packFourCharacterCode (const char (&code)[5])
{
    unsigned int packed = 0;
    // "QVQJ" has the bytes 51 56 51 4A in hexadecimal, so packed grows from 0x51 to 0x5156 and
    // ends as 0x5156514A. The cast to unsigned char keeps a character above 127 from being
    // sign-extended over the bytes already packed.
    for (int i = 0; i < 4; ++i)
        packed = (packed << 8) | static_cast<unsigned char> (code[i]);
    return static_cast<int> (packed);
}

const File& PluginProperties::getProgramBanksFolder() const
{
    static const File folder = ApplicationFolders::getUserDocumentsFile (String (productPath) + "/Banks");
    return folder;
}

const File& PluginProperties::getApplicationManualFile() const
{
    static const File file = ApplicationFolders::getUserDocumentsFile (
        String (productPath) + "/Manual/" + manualFileName);
    return file;
}

const File& PluginProperties::getInstalledManualFile() const
{
    // The first call also initialises the static in getBinaryResourcesFolder(), so that function
    // must not come to depend on this one.
    static const File file = getBinaryResourcesFolder().getChildFile (String ("Manual/") + manualFileName);
    return file;
}

const File& PluginProperties::getBinaryResourcesFolder() const
{
    static const File folder = ApplicationFolders::getSystemResourcesFolder (productPath, "Resources");
    return folder;
}

const File& PluginProperties::getGlobalMidiBindingsFile() const
{
    // The literal ends with the dot because the extension comes without one.
    static const File file = ApplicationFolders::getUserDocumentsFile (String (productPath) + "/GlobalMidiBindings."
                                                                        + getGlobalMidiBindingsFileExtension());
    return file;
}

const File& PluginProperties::getSharedDocumentsFolder() const
{
    static const File folder = ApplicationFolders::getSharedDocumentsFile (productPath);
    return folder;
}

String PluginProperties::getBinaryResourcesExtension() const
{
    return "rsc";
}

String PluginProperties::getGlobalMidiBindingsFileExtension() const
{
    return "dvmb";
}
