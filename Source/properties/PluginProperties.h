#pragma once

#include <corvane_audio/application/AudioApplicationDescriptor.h>

#include <corvane_core/memory/Singleton.h>

/** The product's descriptor: the fixed product values and where the product's files live.

    One process-wide instance, reached through Corvane::Singleton<PluginProperties const>::getInstance().
    Every folder and file getter builds its path once, on its first call, and returns the same object
    afterwards; nothing here creates folders or checks that files exist.
*/
class PluginProperties : public Corvane::AudioApplicationDescriptor
{
public:
    PluginProperties();
    ~PluginProperties() override;

    PluginProperties (const PluginProperties&) = delete;
    PluginProperties& operator= (const PluginProperties&) = delete;

    /** The product folder below the platform folders. */
    static constexpr const char* productPath = "/QRV/Velmora/Ardmoor";

    /** documents/QRV/Velmora/Ardmoor/Banks. */
    const Corvane::File& getProgramBanksFolder() const override;
    /** documents/QRV/Velmora/Ardmoor/Manual/QRV Velmora Ardmoor User Guide.pdf. */
    const Corvane::File& getApplicationManualFile() const;
    /** The user manual as installed with the program: Manual/QRV Velmora Ardmoor User Guide.pdf in the
        "Resources" folder below. Copied to getApplicationManualFile() when the manual is opened. */
    const Corvane::File& getInstalledManualFile() const;
    /** The "Resources" folder of the image archives (beside the executable in a build tree, else
        <prefix>/share/QRV/Velmora/Ardmoor/Resources). */
    const Corvane::File& getBinaryResourcesFolder() const;
    /** documents/QRV/Velmora/Ardmoor/GlobalMidiBindings.dvmb. */
    const Corvane::File& getGlobalMidiBindingsFile() const;
    /** The per-user private folder of the service session, usage reports and image cache
        (~/.local/share/QRV/Velmora/Ardmoor); its users create it with mode 0700. */
    const Corvane::File& getSharedDocumentsFolder() const;

    /** "rsc", without the dot. */
    Corvane::String getBinaryResourcesExtension() const;
    /** "dvmb", without the dot. */
    Corvane::String getGlobalMidiBindingsFileExtension() const;

    /** The id: the four characters packed into an int, the first in the highest byte. */
    static int packFourCharacterCode (const char (&code)[5]);
};
