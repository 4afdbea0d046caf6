/*
 * Maps the special target ids to their names and back through one fixed table, and builds bindings
 * from their parts.
 */
#include <corvane_audio/midi/MidiBinding.h>

namespace Corvane
{

namespace
{
const String& specialName (int offset)
{
    // Indexed by id minus first: 0x10000 reads entry 0 and 0x10004 entry 4, so a changed range of
    // ids needs this table changed in the same order.
    static const String names[] = { "Preset - Next", "Preset - Previous", "Preset - User selected",
                                    "Tuner - Show/Hide", "Tap Tempo" };
    return names[offset];
}
} // namespace

int MidiBinding::SpecialParameterId::getIndex (const String& name)
{
    if (name.isNull())
        return -1;
    for (int id = first; id <= last; ++id)
        if (specialName (id - first).equals (name))
            return id;
    return -1;
}

const String& MidiBinding::SpecialParameterId::getName (int id)
{
    return isSpecial (id) ? specialName (id - first) : String::null;
}

MidiBinding::MidiBinding() = default;

MidiBinding::MidiBinding (Type::Value t, int index, MidiMessageType::Value mt, int number, float mn, float mx,
                          const Variant& d, bool isTap)
    : type (t), parameterIndex (index), messageType (mt), messageNumber (number), minValue (mn), maxValue (mx),
      data (d), tap (isTap)
{
}

} // namespace Corvane
