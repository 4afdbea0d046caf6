/*
 * Connects the application's cabinet parameters and metadata to those of the cabinet block, by
 * index and by key.
 */
#include "CabSimParameterBindings.h"

#include "application/ApplicationMetadata.h"
#include "chain/ChainModules.h"

CabSimParameterBindings::CabSimParameterBindings()
{
    addBinding (68, 0); // "Cab Status"
    addBinding (69, 1); // "Cab Model"
    // Application indices 70 and 71 are the routing and the output level, which are not bound
    // here, so the shift grows from 68 to 70: 72 goes to 2 and 91 to 21.
    for (int applicationIndex = 72; applicationIndex <= 91; ++applicationIndex) // "Cab Mic X" .. "Balance"
        addBinding (applicationIndex, applicationIndex - 70);

    addMetadataBinding (ApplicationMetadata::Cab1InternalCabinetModel, CabSimulatorKeys::Cab1InternalCabinetModel);
    addMetadataBinding (ApplicationMetadata::Cab1IRPath, CabSimulatorKeys::Cab1IRPath);
    addMetadataBinding (ApplicationMetadata::AmpCabinetLocked, CabSimulatorKeys::AmpLock);
    addMetadataBinding (ApplicationMetadata::Cab2InternalCabinetModel, CabSimulatorKeys::Cab2InternalCabinetModel);
    addMetadataBinding (ApplicationMetadata::Cab2IRPath, CabSimulatorKeys::Cab2IRPath);
}
