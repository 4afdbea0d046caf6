#pragma once

#include <corvane_audio/programs/ProgramBank.h>

#include <corvane_core/json/Convertible.h>

namespace Corvane
{

/** The list of all banks with a default bank. Bank names are unique ignoring case.

    The default index is kept valid: it names a bank of the list, or is -1 when the list is empty
    (also after removals and after reading JSON).

    Its JSON object: "Program Banks" (one bank object per bank, in order) and "Default Program Bank".
*/
class ProgramBankAggregator : public JSON::Convertible
{
public:
    explicit ProgramBankAggregator (const ApplicationDescriptor* descriptor);
    ~ProgramBankAggregator() override;

    int size() const { return banks.size(); }
    /** The bank at index, or null outside the list. */
    ProgramBank* getProgramBank (int index);
    const ProgramBank* getProgramBank (int index) const;
    /** The bank at index, which must name a bank: use getProgramBank() for an index that may not. */
    ProgramBank& operator[] (int index) { return banks[index]; }
    const ProgramBank& operator[] (int index) const { return banks[index]; }

    int getDefaultProgramBankIndex() const { return defaultProgramBankIndex; }
    /** Accepts -1 or the index of a bank; refuses anything else (false) and keeps the index. */
    bool setDefaultProgramBankIndex (int index);
    /** The default bank, or null when there is none. */
    ProgramBank* getDefaultProgramBank();
    const ProgramBank* getDefaultProgramBank() const;

    /** Replaces in place the bank named like bank (ignoring case), or appends a copy. The appended bank
        becomes the default when makeDefault is set or when there was no default. */
    void addProgramBank (const ProgramBank& bank, bool makeDefault);
    /** Removes the bank at index (false outside the list). A bank before the default moves the index
        down; removing the default leaves it on the bank that followed, or on the new last bank. */
    bool removeProgramBank (int index);
    void removeAllProgramBanks();

    int getProgramBankIndex (const String& name) const;
    bool containsProgramBank (const String& name) const;

    void toJSON (Variant& out) const override;
    Result fromJSON (const Variant& json) override;

private:
    void keepDefaultIndexValid();

    Array<ProgramBank> banks;
    int defaultProgramBankIndex = -1;
    const ApplicationDescriptor* applicationDescriptor;
};

} // namespace Corvane
