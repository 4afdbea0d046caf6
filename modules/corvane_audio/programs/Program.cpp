/*
 * Holds a preset's values and identity, tracks whether it has unsaved changes, and converts it to
 * and from JSON. Edits go through the overriding setters, which filter the input and raise the
 * modified flag when something really changes. Loading and building from a prototype call the
 * ParametricComponent versions directly instead, to get past the read-only check and the flag, and
 * then clear the flag. The flag is atomic but relaxed: it orders no other data between threads.
 */
#include <corvane_audio/programs/Program.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane
{

namespace
{
Result failure (const char* message)
{
    return Result (false, String (message), 0);
}

/** The object held by a variant, or an empty one when it holds none. */
NamedVariantSet objectOf (const Variant& v)
{
    return v.isObject() ? v.objectValue() : NamedVariantSet();
}
} // namespace

Program::Program (const String& programName, int numParameters, const String& programModel)
    : ParametricComponent (numParameters, 0.5f)
    , model (programModel)
    , name (programName)
    , bankName ("")
{
}

// Written out because an atomic member cannot be copied by default. A new field must be added both
// here and in operator=.
Program::Program (const Program& other)
    : ParametricComponent (other)
    , model (other.model)
    , name (other.name)
    , modified (false)
    , readOnly (other.readOnly)
    , temporary (other.temporary)
    , copyable (other.copyable)
    , bankName (other.bankName)
    , bankVersion (other.bankVersion)
{
}

Program& Program::operator= (const Program& other)
{
    // Without this test, assigning a program to itself would clear its modified flag and lose the
    // record of unsaved edits.
    if (&other != this)
    {
        ParametricComponent::operator= (other);
        model = other.model;
        name = other.name;
        modified.store (false, std::memory_order_relaxed);
        readOnly = other.readOnly;
        temporary = other.temporary;
        copyable = other.copyable;
        bankName = other.bankName;
        bankVersion = other.bankVersion;
    }
    return *this;
}

Program::~Program() = default;

Program Program::buildFromPrototype (const String& newName, const Program& prototype)
{
    Program p (prototype);
    p.readOnly = false;
    p.temporary = false;
    p.copyable = true;
    p.name = newName;
    // The base version is named explicitly, so the copied values become defaults without passing
    // through Program's override.
    p.ParametricComponent::setCurrentParametersAsDefaultValue();
    p.modified.store (false, std::memory_order_relaxed);
    return p;
}

Program Program::buildFromPrototypeForBank (const String& newName, const Program& prototype,
                                            const String& newBankName, int newBankVersion)
{
    Program p = buildFromPrototype (newName, prototype);
    p.setBankReference (newBankName, newBankVersion);
    return p;
}

void Program::setName (const String& newName)
{
    // A refused rename is silent; a caller that needs to know must ask isReadOnly() first.
    if (! readOnly)
        name = newName;
}

void Program::setBankReference (const String& newBankName, int newBankVersion)
{
    bankName = newBankName;
    bankVersion = newBankVersion;
}

//==============================================================================
bool Program::setParameterValue (int index, float value)
{
    // The index is checked before the stored value is read with it.
    if (! isValidParameterIndex (index) || ! std::isfinite (value))
        return false;

    const float stored = getParameterValue (index);
    // Sending 0.5 to a parameter already at 0.5 returns true but leaves the modified flag alone,
    // so true means accepted, not changed.
    if (value != stored || std::isnan (stored))
    {
        ParametricComponent::setParameterValue (index, value);
        modified.store (true, std::memory_order_relaxed);
    }
    return true;
}

bool Program::setParameterValue (const String& parameterName, float value)
{
    const int index = getParameterIndex (parameterName);
    // A negative index means the name is unknown; otherwise the index overload applies its own
    // checks.
    return index >= 0 && setParameterValue (index, value);
}

bool Program::setParameterDefaultValue (int index, float value)
{
    if (readOnly || ! std::isfinite (value))
        return false;
    return ParametricComponent::setParameterDefaultValue (index, value);
}

bool Program::setParameterDefaultValue (const String& parameterName, float value)
{
    const int index = getParameterIndex (parameterName);
    return index >= 0 && setParameterDefaultValue (index, value);
}

bool Program::setMetadataValue (const String& key, const Variant& value)
{
    // An unknown key is refused, so this setter changes existing metadata but adds none.
    if (! containsMetadata (key))
        return false;

    if (! (value == getMetadataValue (key)))
    {
        ParametricComponent::setMetadataValue (key, value);
        modified.store (true, std::memory_order_relaxed);
    }
    return true;
}

bool Program::setMetadataDefaultValue (const String& key, const Variant& value)
{
    if (readOnly)
        return false;
    return ParametricComponent::setMetadataDefaultValue (key, value);
}

void Program::resetParametersToDefaultValue (bool notify)
{
    ParametricComponent::resetParametersToDefaultValue (notify);
    // Cleared after the reset, so a mark made while the values were being restored does not
    // remain.
    modified.store (false, std::memory_order_relaxed);
}

void Program::setCurrentParametersAsDefaultValue()
{
    // A read-only program keeps both its defaults and its modified flag.
    if (readOnly)
        return;
    ParametricComponent::setCurrentParametersAsDefaultValue();
    modified.store (false, std::memory_order_relaxed);
}

void Program::copySettingsFrom (const Program& other)
{
    // Matching is by name, so the two programs may order their parameters differently. This
    // program becomes modified only if a setter finds a difference, and being read-only does not
    // stop the copy.
    for (int i = 0; i < other.getNumParameters(); ++i)
    {
        const String& parameterName = other.getParameterName (i);
        if (getParameterIndex (parameterName) >= 0)
            setParameterValue (parameterName, other.getParameterValue (i));
    }

    other.forEachMetadata ([this] (const Metadata& m) {
        if (containsMetadata (m.name))
            setMetadataValue (m.name, m.value);
    });
}

//==============================================================================
void Program::toJSON (Variant& out) const
{
    // Starts from the object already in out, so members under other names are kept.
    NamedVariantSet object = objectOf (out);

    object.set ("Model", model.isNull() ? Variant() : Variant (model));
    object.set ("Name", Variant (name));

    NamedVariantSet attributes;
    attributes.set ("Read Only", Variant (readOnly));
    attributes.set ("Copyable", Variant (copyable));
    attributes.set ("Bank", Variant (bankName));
    attributes.set ("Version", Variant (bankVersion));
    object.set ("Attributes", Variant (attributes));

    Array<Variant> parameterList;
    for (int i = 0; i < getNumParameters(); ++i)
    {
        // A parameter left out here is absent from the file, so reading it back leaves that
        // parameter as it was.
        if ((getParameterFlags (i) & Flags::notSaved) != 0)
            continue;
        // Each entry has a single member, the form fromJSON expects when it reads only the first
        // one. Widening float to double is exact.
        NamedVariantSet entry;
        entry.set (getParameterName (i), Variant (static_cast<double> (getParameterValue (i))));
        parameterList.insertLast (Variant (entry));
    }
    Variant parametersVariant;
    parametersVariant = parameterList;
    object.set ("Parameters", parametersVariant);

    // The test counts all records, saved or not: if every one is flagged notSaved, an empty
    // "Metadata" object is written, which fromJSON accepts.
    if (getMetadata().size() > 0)
    {
        NamedVariantSet metadataObject;
        forEachMetadata ([&metadataObject] (const Metadata& m) {
            if ((m.flags & Flags::notSaved) == 0)
                metadataObject.set (m.name, m.value);
        });
        object.set ("Metadata", Variant (metadataObject));
    }

    out = Variant (object);
}

Result Program::fromJSON (const Variant& json, const BackwardCompatibilityHandler* handler)
{
    if (! json.isObject())
        return failure ("JSON root is not an Object.");

    // These references point into json, which must stay alive and unchanged until the read ends.
    const NamedVariantSet& object = json.objectValue();
    const Variant& nameValue = object.get ("Name");
    if (! nameValue.isString())
        return failure ("Program Name not valid.");

    const Variant& modelValue = object.get ("Model");
    // A null or missing model keeps the one given at construction.
    if (modelValue.isString())
        model = modelValue.stringValue();

    const Variant& attributesValue = object.get ("Attributes");
    // Without an attributes object all four fields keep their values. With one, a missing or
    // mistyped flag or version falls back to false, true or 0, while a missing bank name leaves
    // the old one.
    if (attributesValue.isObject())
    {
        const NamedVariantSet& attributes = attributesValue.objectValue();
        const Variant& readOnlyValue = attributes.get ("Read Only");
        readOnly = readOnlyValue.isBoolean() ? readOnlyValue.boolValue() : false;
        const Variant& copyableValue = attributes.get ("Copyable");
        copyable = copyableValue.isBoolean() ? copyableValue.boolValue() : true;
        const Variant& bankValue = attributes.get ("Bank");
        if (bankValue.isString())
            bankName = boundedName (bankValue.stringValue());
        const Variant& versionValue = attributes.get ("Version");
        bankVersion = versionValue.isInteger() ? versionValue.intValue() : 0;
    }

    const Variant& parametersValue = object.get ("Parameters");
    if (! parametersValue.isArray())
        return failure ("Parameters array not valid.");

    // The name is stored only once the parameter array is known to be there, though the model and
    // attributes have already changed by then.
    name = boundedName (nameValue.stringValue());

    const Array<Variant>& entries = parametersValue.arrayValue();
    for (int e = 0; e < entries.size(); ++e)
    {
        const Variant& entry = entries[e];
        // A malformed entry is passed over and the rest still load; only a missing array fails the
        // whole read.
        if (! entry.isObject() || entry.objectValue().size() == 0)
            continue;

        const String& parameterName = entry.objectValue().getNameAt (0);
        const Variant& value = entry.objectValue().getVariantAt (0);
        if (! value.isNumeric())
            continue;

        const double d = value.numericValue<double>();
        // NaN has to be caught before the limiting below, since its comparisons are all false and
        // min and max would let it through.
        if (std::isnan (d))
            continue;

        const int index = getParameterIndex (parameterName);
        if (index >= 0)
        {
            // Stored values are normalised; a hand-edited or damaged file may hold anything else, even a number
            // beyond the float range (the JSON reader gives the largest double for one beyond its own).
            const float limited = static_cast<float> (std::min (std::max (d, 0.0), 1.0));
            // Program's own setters would mark the program modified and refuse the default when
            // "Read Only" was just read as true. A stored 1.7 becomes 1 and -0.2 becomes 0, for
            // value and default alike.
            ParametricComponent::setParameterValue (index, limited);
            ParametricComponent::setParameterDefaultValue (index, limited);
        }
        else if (handler != nullptr && std::fabs (d) <= static_cast<double> (std::numeric_limits<float>::max()))
        {
            // A value outside the float range would become an infinity: never handed on.
            handler->onParameterNotFound (*this, Parameter (parameterName, static_cast<float> (d),
                                                             Parameter::Descriptor(), String(), false, 1));
        }
    }

    const Variant& metadataValue = object.get ("Metadata");
    // Metadata is optional, but any other non-object fails the read after the parameters have
    // already been stored.
    if (! metadataValue.isNull())
    {
        if (! metadataValue.isObject())
            return failure ("Metadata object not valid.");

        const NamedVariantSet& members = metadataValue.objectValue();
        for (int m = 0; m < members.size(); ++m)
        {
            const String& key = members.getNameAt (m);
            const Variant& value = members.getVariantAt (m);
            if (containsMetadata (key))
            {
                // The base versions again, so metadata of a read-only preset loads with its
                // defaults.
                ParametricComponent::setMetadataValue (key, value);
                ParametricComponent::setMetadataDefaultValue (key, value);
            }
            else if (handler != nullptr)
            {
                handler->onMetadataNotFound (*this, Metadata { key, value, value, 0 });
            }
        }
    }

    // Cleared last, so changes a handler makes through the setters count as part of the loaded
    // state.
    modified.store (false, std::memory_order_relaxed);
    return Result::OK;
}

} // namespace Corvane
