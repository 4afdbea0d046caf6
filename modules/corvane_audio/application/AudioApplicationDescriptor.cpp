/*
 * Adds channel counts, sample precision and the bank location to the application descriptor. The
 * setters only store; the bank folder is checked when it is asked for, not when it is set.
 */
#include <corvane_audio/application/AudioApplicationDescriptor.h>

namespace Corvane
{

AudioApplicationDescriptor::AudioApplicationDescriptor (bool twoDigitFields)
    : ApplicationDescriptor (twoDigitFields)
    , programBanksExtension ("json")
{
}

AudioApplicationDescriptor::~AudioApplicationDescriptor() = default;

const File& AudioApplicationDescriptor::getProgramBanksFolder() const
{
    // Tested on each call, so a folder created or removed later changes the answer without another
    // setProgramBanksFolder.
    if (programBanksFolder.existsAsDirectory())
        return programBanksFolder;

    // Built from the first descriptor that needs it and never rebuilt.
    static const File fallback (String ("${documents}/") + getVendor() + "/" + getName() + "/Banks");
    // Later changes of vendor or name do not move this path, and other descriptors in the process
    // share it.
    return fallback;
}

void AudioApplicationDescriptor::setNumInputChannels (int count)
{
    numInputChannels = count;
}

void AudioApplicationDescriptor::setNumOutputChannels (int count)
{
    numOutputChannels = count;
}

void AudioApplicationDescriptor::setDoublePrecision (bool shouldBeDouble)
{
    doublePrecision = shouldBeDouble;
}

void AudioApplicationDescriptor::setProgramBanksFolder (const File& folder)
{
    programBanksFolder = folder;
}

void AudioApplicationDescriptor::setProgramBanksExtension (const String& extension)
{
    programBanksExtension = extension;
}

} // namespace Corvane
