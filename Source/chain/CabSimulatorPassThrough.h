#pragma once

#include "PassThroughModule.h"

/** Stand-in for the two-slot cabinet block: its 22 parameters and five metadata keys with the veto on
    built-in cabinet ids ("Cab 1" to "Cab 64"); no impulse responses are rendered or convolved. */
class CabSimulatorPassThrough : public PassThroughModule<float>
{
public:
    struct Metadata
    {
        static const Corvane::String Cab1InternalCabinetModel; ///< "InternalCabinet"
        static const Corvane::String Cab1IRPath;               ///< "IRPath"
        static const Corvane::String AmpLock;                  ///< "AmpLock"
        static const Corvane::String Cab2InternalCabinetModel; ///< "InternalCabinet2"
        static const Corvane::String Cab2IRPath;               ///< "IRPath2"
    };

    explicit CabSimulatorPassThrough (float sampleRate);

protected:
    Corvane::Result onMetadataValueChangeRequested (const Corvane::String& key, const Corvane::Variant& value) override;
};
