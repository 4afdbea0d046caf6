/*
 * Lifts old presets in two steps, chosen by the bank version a program carries. The first spreads
 * the model values over longer lists; the second turns each cabinet choice into a switch value
 * plus a cabinet name and fills in the cabinet defaults. The second reads what the first wrote, so
 * their order is fixed, and a program old enough for the first passes through both in one call.
 */
#include "PresetVersionUpdater.h"

#include "ApplicationMetadata.h"
#include "ApplicationParameters.h"

#include <corvane_core/files/File.h>

#include <cstdio>

using Corvane::Program;
using Corvane::String;
using Corvane::Variant;
using P = ApplicationParameters;
using M = ApplicationMetadata;

namespace
{
/** Runs one rule with the program writable; when the program was not modified before, the updated
    values become its defaults so it still reads as not modified. */
template <typename Rule>
void applyRule (Program& program, Rule&& rule)
{
    const bool wasReadOnly = program.isReadOnly();
    // Read before the rule runs, so that the rule's own writes are not taken for a user's edit.
    const bool wasModified = program.isModified();
    program.setReadOnly (false);
    rule();
    if (! wasModified)
        program.setCurrentParametersAsDefaultValue();
    program.setReadOnly (wasReadOnly);
}

float requantiseCabModel (float value)
{
    // Six equal steps over 0..1; only a value of exactly 1 gives 6, which is folded back into the
    // last step.
    int k = static_cast<int> (6.0f * value);
    if (k == 6)
        k = 5;
    // The last of the six old entries becomes the last of seven, which leaves step 5 free.
    if (k == 5)
        k = 6;
    // Returns the middle of the step, away from its edges: 0.9 gives 5, moves to 6 and becomes
    // about 0.929, which reads back as 6 of 7.
    return static_cast<float> (k) * (1.0f / 7.0f) + 1.0f / 14.0f;
}

void moveSlotToBuiltInCabinet (Program& program, int modelIndex, const String& cabinetKey)
{
    int k = static_cast<int> (7.0f * program.getParameterValue (modelIndex));
    if (k == 7)
        k = 6;
    // The last step becomes 1, the file setting that replaceLegacyFile() looks for, and keeps its
    // cabinet name as it was. Any other becomes 0 plus a name: 0.5 gives step 3, hence "Cab 4".
    program.setParameterValue (modelIndex, k == 6 ? 1.0f : 0.0f);
    if (k <= 5)
        program.setMetadataValue (cabinetKey, Variant (String ("Cab ") + (k + 1)));
}

void replaceLegacyFile (Program& program, int modelIndex, const String& cabinetKey, const String& pathKey,
                        const PresetVersionUpdater::LegacyNames& legacyNames)
{
    if (program.getParameterValue (modelIndex) < 0.5f)
        return;
    const Variant& path = program.getMetadataValue (pathKey);
    if (! path.isString())
        return;
    // The folder is dropped, so a preset made on another machine still matches.
    const String fileName = Corvane::File (path.stringValue()).getFileName (true);
    if (! legacyNames.containsKey (fileName))
        return;
    program.setParameterValue (modelIndex, 0.0f);
    program.setMetadataValue (cabinetKey, Variant (legacyNames.get (fileName)));
    program.setMetadataValue (pathKey, Variant (""));
}
}

void PresetVersionUpdater::fillLegacyImpulseResponseNames (LegacyNames& names)
{
    for (int n = 1; n <= 12; ++n)
    {
        char fileName[32];
        std::snprintf (fileName, sizeof (fileName), "QRV Cab IR %02d.wav", n);
        // The brackets matter: without them 18 and n would be appended one after the other, giving
        // "Cab 181" for the first file.
        names.put (String (fileName), String ("Cab ") + (18 + n));
    }
}

void PresetVersionUpdater::updateProgram (Program& program, const LegacyNames& legacyNames, int currentVersion)
{
    if (program.getBankVersion() <= 1299)
    {
        applyRule (program, [&] {
            int k = static_cast<int> (5.0f * program.getParameterValue (P::AmpModel));
            if (k == 5)
                k = 4;
            // Five steps onto six, again at the middle, but here the last entry keeps its number:
            // 1.0 folds to step 4 and becomes 0.75.
            program.setParameterValue (P::AmpModel, static_cast<float> (k) * (1.0f / 6.0f) + 1.0f / 12.0f);
            program.setParameterValue (P::CabModel, requantiseCabModel (program.getParameterValue (P::CabModel)));
            program.setParameterValue (P::Cab2Model, requantiseCabModel (program.getParameterValue (P::Cab2Model)));
            // 1300 is still within the next check, so the second step follows at once.
            program.setBankReference (program.getBankName(), 1300);
        });
    }

    if (program.getBankVersion() <= 1399)
    {
        applyRule (program, [&] {
            moveSlotToBuiltInCabinet (program, P::CabModel, M::Cab1InternalCabinetModel);
            moveSlotToBuiltInCabinet (program, P::Cab2Model, M::Cab2InternalCabinetModel);
            replaceLegacyFile (program, P::CabModel, M::Cab1InternalCabinetModel, M::Cab1IRPath, legacyNames);
            replaceLegacyFile (program, P::Cab2Model, M::Cab2InternalCabinetModel, M::Cab2IRPath, legacyNames);

            // The cabinet layout's defaults, slot 1 (72..80) then slot 2 (82..90) and the balance.
            static const float slotDefaults[9] = { 0.3f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f };
            for (int i = 0; i < 9; ++i)
                program.setParameterValue (P::CabMicX + i, slotDefaults[i]);
            for (int i = 0; i < 9; ++i)
                program.setParameterValue (P::Cab2MicX + i, slotDefaults[i]);
            program.setParameterValue (P::Balance, 0.0f);

            // currentVersion must be above 1399, or another call would convert the converted
            // values again.
            program.setBankReference (program.getBankName(), currentVersion);
        });
    }
}

void PresetVersionUpdater::updateBank (Corvane::ProgramBank& bank, const LegacyNames& legacyNames, int currentVersion)
{
    for (int i = 0; i < bank.size(); ++i)
        updateProgram (bank[i], legacyNames, currentVersion);
    const bool wasReadOnly = bank.isReadOnly();
    bank.setReadOnly (false);
    bank.setVersion (currentVersion);
    bank.setReadOnly (wasReadOnly);
}
