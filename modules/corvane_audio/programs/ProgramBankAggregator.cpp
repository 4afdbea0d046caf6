/*
 * Holds banks by value in one list, finds them by name ignoring case and reads or writes the whole
 * list as JSON. Adding a bank whose name is already present overwrites that bank in its place.
 * Removing or reloading banks ends by bringing the default index back into range, so that it can
 * be used for a lookup directly.
 */
#include <corvane_audio/programs/ProgramBankAggregator.h>

#include <corvane_core/values/NamedVariantSet.h>

namespace Corvane
{

ProgramBankAggregator::ProgramBankAggregator (const ApplicationDescriptor* descriptor)
    : applicationDescriptor (descriptor)
{
}

ProgramBankAggregator::~ProgramBankAggregator() = default;

ProgramBank* ProgramBankAggregator::getProgramBank (int index)
{
    return index >= 0 && index < banks.size() ? &banks[index] : nullptr;
}

const ProgramBank* ProgramBankAggregator::getProgramBank (int index) const
{
    return index >= 0 && index < banks.size() ? &banks[index] : nullptr;
}

bool ProgramBankAggregator::setDefaultProgramBankIndex (int index)
{
    if (index < -1 || index >= banks.size())
        return false;
    defaultProgramBankIndex = index;
    return true;
}

ProgramBank* ProgramBankAggregator::getDefaultProgramBank()
{
    return getProgramBank (defaultProgramBankIndex);
}

const ProgramBank* ProgramBankAggregator::getDefaultProgramBank() const
{
    return getProgramBank (defaultProgramBankIndex);
}

// Corrects the index against the present size: with 3 banks, 9 becomes 2 and -5 becomes 0, while
// -1 stays, as it stands for no default.
void ProgramBankAggregator::keepDefaultIndexValid()
{
    if (banks.size() == 0)
        defaultProgramBankIndex = -1;
    else if (defaultProgramBankIndex >= banks.size())
        defaultProgramBankIndex = banks.size() - 1;
    else if (defaultProgramBankIndex < -1)
        defaultProgramBankIndex = 0;
}

void ProgramBankAggregator::addProgramBank (const ProgramBank& bank, bool makeDefault)
{
    const int existing = getProgramBankIndex (bank.getName());
    if (existing >= 0)
    {
        banks[existing] = bank;
        if (makeDefault)
            defaultProgramBankIndex = existing;
        return;
    }

    banks.insertLast (bank);
    // An index of -1 may also have been set on purpose while banks were present; the next appended
    // bank becomes the default all the same.
    if (makeDefault || defaultProgramBankIndex == -1)
        defaultProgramBankIndex = banks.size() - 1;
}

bool ProgramBankAggregator::removeProgramBank (int index)
{
    if (index < 0 || index >= banks.size())
        return false;

    banks.remove (index);
    // With 3 banks and default 2, removing bank 0 gives 1, still the same bank. Removing bank 2
    // skips the decrement, and keepDefaultIndexValid() then brings 2 down to 1.
    if (index < defaultProgramBankIndex)
        --defaultProgramBankIndex;
    keepDefaultIndexValid();
    return true;
}

void ProgramBankAggregator::removeAllProgramBanks()
{
    banks.clear();
    defaultProgramBankIndex = -1;
}

int ProgramBankAggregator::getProgramBankIndex (const String& name) const
{
    if (name.isNull())
        return -1;
    for (int i = 0; i < banks.size(); ++i)
        if (banks[i].getName().equalsIgnoreCase (name))
            return i;
    return -1;
}

bool ProgramBankAggregator::containsProgramBank (const String& name) const
{
    return getProgramBankIndex (name) >= 0;
}

void ProgramBankAggregator::toJSON (Variant& out) const
{
    NamedVariantSet object = out.isObject() ? out.objectValue() : NamedVariantSet();

    Array<Variant> bankList;
    for (int i = 0; i < banks.size(); ++i)
    {
        Variant bankObject (Variant::objectType);
        banks[i].toJSON (bankObject);
        bankList.insertLast (bankObject);
    }
    object.set ("Program Banks", Variant (bankList));
    object.set ("Default Program Bank", Variant (defaultProgramBankIndex));

    out = Variant (object);
}

Result ProgramBankAggregator::fromJSON (const Variant& json)
{
    if (! json.isObject())
        return Result (false, "JSON root is not an Object.", 0);

    const Variant& banksValue = json.objectValue().get ("Program Banks");
    // Checked before the list is emptied, so a refused root leaves the present banks in place.
    if (! banksValue.isArray())
        return Result (false, "Program Banks not found.", 0);

    removeAllProgramBanks();

    const Array<Variant>& entries = banksValue.arrayValue();
    for (int i = 0; i < entries.size(); ++i)
    {
        const Variant& entry = entries[i];
        if (! entry.isObject() || ! entry.objectValue().contains ("Name"))
            continue;

        // Built with the aggregator's descriptor, because the bank compares the stored application
        // name with it. Banks of another application fail there and are skipped, and the overall
        // result is still OK.
        ProgramBank bank ("Default", applicationDescriptor);
        if (! bank.fromJSON (entry, nullptr).isOK())
            continue;
        // The first bank of a name wins here, whereas addProgramBank() would let a later one
        // replace it.
        if (! containsProgramBank (bank.getName()))
            banks.insertLast (bank);
    }

    const Variant& defaultValue = json.objectValue().get ("Default Program Bank");
    // Has to follow the loop, because the index is checked against the banks really kept. A
    // missing one counts as 0, which becomes -1 for an empty list.
    defaultProgramBankIndex = defaultValue.isInteger() ? defaultValue.intValue() : 0;
    keepDefaultIndexValid();
    return Result::OK;
}

} // namespace Corvane
