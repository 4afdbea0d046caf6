#pragma once

#include <corvane_audio/programs/ProgramBank.h>
#include <corvane_core/containers/DefaultHashGenerator.h>
#include <corvane_core/containers/HashMap.h>

/** Brings presets written by older versions to the current parameter layout.

    Version 1299 and older: the amplifier and cabinet model parameters are re-quantised onto the longer
    model lists. Version 1399 and older: cabinet slots move onto built-in cabinets (impulse-response
    files of the product's older releases recognised by their bare file name), and the cabinet parameters
    those presets lacked get their defaults. Newer presets are left alone. */
class PresetVersionUpdater
{
public:
    using LegacyNames = Corvane::HashMap<Corvane::String, Corvane::String, Corvane::DefaultHashGenerator>;

    /** Adds the known legacy impulse-response file names: "QRV Cab IR 01.wav" .. "QRV Cab IR 12.wav"
        name the built-in cabinets "Cab 19" .. "Cab 30". */
    static void fillLegacyImpulseResponseNames (LegacyNames& names);

    /** Updates one program; a read-only program stays read-only and, when it was not modified, stays
        unmodified with the updated values as its defaults. */
    static void updateProgram (Corvane::Program& program, const LegacyNames& legacyNames, int currentVersion);

    /** Updates every program of the bank and stamps the bank with currentVersion (read-only kept). */
    static void updateBank (Corvane::ProgramBank& bank, const LegacyNames& legacyNames, int currentVersion);
};
