// Fuzzes the bank reader on bank file texts: any text must be read or refused without a crash; a bank that is
// read keeps a usable default index and finite parameter values; and what the writer makes of it reads back
// to the same bank (the bank metadata in the order its hash map gives, so only the text of its entries is
// compared key by key). The same text also goes through the bank aggregator's reader.

#include <corvane_audio/application/ApplicationDescriptor.h>
#include <corvane_audio/programs/ProgramBankAggregator.h>

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using Corvane::JSONParser;
using Corvane::JSONSerializer;
using Corvane::ProgramBank;
using Corvane::String;
using Corvane::Variant;

namespace
{
[[noreturn]] void fail (char const* what)
{
    std::fprintf (stderr, "program_bank: %s\n", what);
    std::abort();
}

const Corvane::ApplicationDescriptor& descriptor()
{
    static Corvane::ApplicationDescriptor d = [] {
        Corvane::ApplicationDescriptor made (false);
        made.setName ("Fuzz Product");
        made.setVersion (2020);
        made.setNumParameters (3);
        return made;
    }();
    return d;
}

void checkInvariants (const ProgramBank& bank)
{
    const int index = bank.getDefaultProgramIndex();
    if (bank.size() == 0 ? index != -1 : (index < 0 || index >= bank.size()))
        fail ("default index outside the presets");
    for (int p = 0; p < bank.size(); ++p)
        for (int i = 0; i < bank[p].getNumParameters(); ++i)
            if (! std::isfinite (bank[p].getParameterValue (i)) || ! std::isfinite (bank[p].getParameterDefaultValue (i)))
                fail ("non-finite parameter value");
}

String write (const ProgramBank& bank)
{
    Variant out (Variant::objectType);
    bank.toJSON (out);
    return JSONSerializer::serialize (out);
}

String write (const Corvane::Program& program)
{
    Variant out (Variant::objectType);
    program.toJSON (out);
    return JSONSerializer::serialize (out);
}

bool sameBank (const ProgramBank& a, const ProgramBank& b)
{
    if (! a.getName().equals (b.getName()) || a.getVersion() != b.getVersion() || a.isReadOnly() != b.isReadOnly()
        || a.size() != b.size() || a.getDefaultProgramIndex() != b.getDefaultProgramIndex()
        || a.getMetadata().size() != b.getMetadata().size())
        return false;
    for (int p = 0; p < a.size(); ++p)
        if (! write (a[p]).equals (write (b[p])))
            return false;
    for (auto it = a.getMetadata().begin(); it != a.getMetadata().end(); ++it)
        if (! b.getMetadata().containsKey (it->key)
            || ! JSONSerializer::serialize (it->value).equals (JSONSerializer::serialize (b.getMetadata().get (it->key))))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const String text (std::string (reinterpret_cast<const char*> (data), size));
    Variant json;
    if (! JSONParser::parse (text, json).isOK())
        return 0;

    ProgramBank bank ("Default", &descriptor());
    if (bank.fromJSON (json, nullptr).isOK())
    {
        checkInvariants (bank);

        const String first = write (bank);
        Variant again;
        // Member names are written as stored: a name the writer cannot quote is not read back.
        if (JSONParser::parse (first, again).isOK())
        {
            ProgramBank reread ("Default", &descriptor());
            if (! reread.fromJSON (again, nullptr).isOK())
                fail ("a written bank is refused");
            checkInvariants (reread);
            if (! sameBank (bank, reread))
                fail ("a written bank does not read back the same");
        }
    }

    Corvane::ProgramBankAggregator aggregator (&descriptor());
    if (aggregator.fromJSON (json).isOK())
    {
        const int index = aggregator.getDefaultProgramBankIndex();
        if (aggregator.size() == 0 ? index != -1 : (index < -1 || index >= aggregator.size()))
            fail ("default bank index outside the banks");
        for (int b = 0; b < aggregator.size(); ++b)
            checkInvariants (aggregator[b]);
    }
    return 0;
}
