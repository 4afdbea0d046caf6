/*
 * Declares the parameters and metadata of the two-slot cabinet block and vets requested metadata
 * changes. The constructor hands the row table to the base class, registers the metadata with
 * their defaults and loads the program last. A later request to change a cabinet name is checked
 * against the built-in names.
 */
#include "CabSimulatorPassThrough.h"

const Corvane::String CabSimulatorPassThrough::Metadata::Cab1InternalCabinetModel ("InternalCabinet");
const Corvane::String CabSimulatorPassThrough::Metadata::Cab1IRPath ("IRPath");
const Corvane::String CabSimulatorPassThrough::Metadata::AmpLock ("AmpLock");
const Corvane::String CabSimulatorPassThrough::Metadata::Cab2InternalCabinetModel ("InternalCabinet2");
const Corvane::String CabSimulatorPassThrough::Metadata::Cab2IRPath ("IRPath2");

namespace
{
// A row's position is the index the cabinet bindings use, so rows must not be reordered. Rows 1 to
// 10 are the first slot and 11 to 20 the second in the same order; 0 and 21 serve both.
const PassThroughModule<float>::Row cabRows[] = {
    { "Cab Status", 0, 1, 1 },      { "Cab Model", 0, 1, 0 },      { "Cab Mic X", 0, 1, 0.3f },
    { "Cab Mic Y", 0, 1, 0.5f },    { "Cab Mic Z", 0, 1, 0 },      { "Cab Mic W", 0, 1, 0 },
    { "Cab HPF", 0, 1, 0 },         { "Cab LPF", 0, 1, 1 },        { "Cab Resonance", 0, 1, 0 },
    { "Cab Phase", 0, 1, 0 },       { "Cab Level", 0, 1, 0.5f },   { "Cab2 Model", 0, 1, 0 },
    { "Cab2 Mic X", 0, 1, 0.3f },   { "Cab2 Mic Y", 0, 1, 0.5f },  { "Cab2 Mic Z", 0, 1, 0 },
    { "Cab2 Mic W", 0, 1, 0 },      { "Cab2 HPF", 0, 1, 0 },       { "Cab2 LPF", 0, 1, 1 },
    { "Cab2 Resonance", 0, 1, 0 },  { "Cab2 Phase", 0, 1, 0 },     { "Cab2 Level", 0, 1, 0.5f },
    { "Balance", 0, 1, 0 },
};

bool isBuiltInCabinetId (const Corvane::String& id)
{
    // Compares whole names, so "Cab 64" passes while "Cab 0", "Cab 65" and "Cab 01" do not.
    for (int n = 1; n <= 64; ++n)
        if (id.equals (Corvane::String ("Cab ") + n))
            return true;
    return false;
}
}

CabSimulatorPassThrough::CabSimulatorPassThrough (float sampleRate)
    : PassThroughModule<float> ("Cab Simulator", cabRows, 22, 2, sampleRate)
{
    registerMetadata (Metadata::Cab1InternalCabinetModel, Corvane::Variant ("Cab 1"));
    registerMetadata (Metadata::Cab1IRPath, Corvane::Variant (""));
    registerMetadata (Metadata::AmpLock, Corvane::Variant (true));
    registerMetadata (Metadata::Cab2InternalCabinetModel, Corvane::Variant ("Cab 1"));
    registerMetadata (Metadata::Cab2IRPath, Corvane::Variant (""));
    reloadProgram();
}

Corvane::Result CabSimulatorPassThrough::onMetadataValueChangeRequested (const Corvane::String& key,
                                                                         const Corvane::Variant& value)
{
    // Only a string under one of the two cabinet keys can be refused; a value of another type, a
    // path or the lock is accepted unchecked.
    if ((key.equals (Metadata::Cab1InternalCabinetModel) || key.equals (Metadata::Cab2InternalCabinetModel))
        && value.isString() && ! isBuiltInCabinetId (value.stringValue()))
        return Corvane::Result (false, Corvane::String ("Cabinet named '") + value.stringValue() + "' does not exist", 0);
    return Corvane::Result (true, "OK", 0);
}
