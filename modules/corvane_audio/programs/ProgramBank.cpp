/*
 * Keeps a bank's presets as owned heap copies and moves them to and from JSON. A preset enters the
 * list as a copy stamped with the bank's name and version, so both must be set before presets are
 * inserted, and a rename or version change stamps the whole list again. The default is held as an
 * index, so code that reorders, removes or reloads presets also has to correct it. Loading checks
 * the application name before it takes over anything, then rebuilds the presets from copies of the
 * prototype.
 */
#include <corvane_audio/programs/ProgramBank.h>

#include <corvane_core/values/NamedVariantSet.h>

namespace Corvane
{

namespace
{
Result failure (const char* message)
{
    return Result (false, String (message), 0);
}

// A bank may be built without a descriptor: this and the next two helpers then return 0 or an
// empty string instead of dereferencing null. On such a bank fromJSON() refuses every object.
int versionOf (const ApplicationDescriptor* d)
{
    return d != nullptr ? d->getVersion() : 0;
}

int numParametersOf (const ApplicationDescriptor* d)
{
    return d != nullptr ? d->getNumParameters() : 0;
}

String internalNameOf (const ApplicationDescriptor* d)
{
    return d != nullptr ? d->getInternalName() : String();
}
} // namespace

//==============================================================================
int ProgramBank::ProgramComparator::compare (Program* const& a, Program* const& b) const
{
    return a->getName().compareToIgnoreCase (b->getName());
}

bool ProgramBank::ProgramComparator::equals (Program* const& a, Program* const& b) const
{
    return a->getName().equalsIgnoreCase (b->getName());
}

//==============================================================================
ProgramBank::ProgramBank (const String& bankName, const ApplicationDescriptor* descriptor)
    : ProgramBank (bankName, Program ("Default", numParametersOf (descriptor), internalNameOf (descriptor)), descriptor)
{
}

ProgramBank::ProgramBank (const String& bankName, const Program& prototype, const ApplicationDescriptor* descriptor)
    : name (bankName)
    , version (versionOf (descriptor))
    , prototypeProgram (prototype)
    , defaultProgramIndex (0)
    , applicationDescriptor (descriptor)
{
    // The first preset is a second copy, so editing it leaves the prototype alone, and its
    // insertion makes default index 0 valid.
    insertCopy (prototypeProgram);
}

ProgramBank::ProgramBank (const ProgramBank& other)
    : name (other.name)
    , version (other.version)
    , prototypeProgram (other.prototypeProgram)
    , defaultProgramIndex (other.defaultProgramIndex)
    , metadata (other.metadata)
    , applicationDescriptor (other.applicationDescriptor)
    , readOnly (other.readOnly)
{
    // The list owns its presets, so each is cloned; with shared pointers two banks would delete
    // the same preset.
    for (int i = 0; i < other.programs.size(); ++i)
        insertCopy (*other.programs[i]);
}

ProgramBank& ProgramBank::operator= (const ProgramBank& other)
{
    // Without this check a self-assignment would clear the very presets and metadata it is about
    // to copy.
    if (&other == this)
        return *this;

    metadata.clear();
    programs.clear();

    name = other.name;
    version = other.version;
    prototypeProgram = other.prototypeProgram;
    defaultProgramIndex = other.defaultProgramIndex;
    metadata = other.metadata;
    applicationDescriptor = other.applicationDescriptor;
    readOnly = other.readOnly;
    for (int i = 0; i < other.programs.size(); ++i)
        insertCopy (*other.programs[i]);
    return *this;
}

ProgramBank::~ProgramBank() = default;

bool ProgramBank::operator== (const ProgramBank& other) const
{
    return name.equalsIgnoreCase (other.name);
}

// No search for an equal name is made here, so copying or loading a bank keeps presets that share
// a name, unlike addProgram().
void ProgramBank::insertCopy (const Program& program)
{
    auto* copy = new Program (program);
    copy->setBankReference (name, version);
    programs.insertLast (copy);
}

//==============================================================================
Program* ProgramBank::getProgram (int index)
{
    return index >= 0 && index < programs.size() ? programs[index] : nullptr;
}

const Program* ProgramBank::getProgram (int index) const
{
    return index >= 0 && index < programs.size() ? programs[index] : nullptr;
}

// An index outside the presets yields the prototype itself, not a copy. A write through the
// returned reference then changes what presets read later by fromJSON() start from.
Program& ProgramBank::operator[] (int index)
{
    auto* p = getProgram (index);
    return p != nullptr ? *p : prototypeProgram;
}

const Program& ProgramBank::operator[] (int index) const
{
    const auto* p = getProgram (index);
    return p != nullptr ? *p : prototypeProgram;
}

bool ProgramBank::setDefaultProgramIndex (int index)
{
    if (index < -1 || index >= programs.size())
        return false;
    defaultProgramIndex = index;
    return true;
}

Program* ProgramBank::getDefaultProgram()
{
    return getProgram (defaultProgramIndex);
}

const Program* ProgramBank::getDefaultProgram() const
{
    return getProgram (defaultProgramIndex);
}

void ProgramBank::setName (const String& newName)
{
    if (readOnly)
        return;
    name = newName;
    for (int i = 0; i < programs.size(); ++i)
        programs[i]->setBankReference (name, version);
}

void ProgramBank::setVersion (int newVersion)
{
    if (readOnly)
        return;
    version = newVersion;
    for (int i = 0; i < programs.size(); ++i)
        programs[i]->setBankReference (name, version);
}

//==============================================================================
void ProgramBank::addProgram (const Program& program, bool makeDefault)
{
    // The copy is made before anything is replaced, because program may refer to the very preset
    // that set() destroys below.
    auto* copy = new Program (program);
    copy->setBankReference (name, version);

    // A replaced preset keeps its position, so the default index needs no correction. In an empty
    // bank an appended preset becomes the default only with makeDefault.
    const int existing = getProgramIndex (program.getName());
    if (existing >= 0)
    {
        programs.set (existing, copy); // destroys the replaced preset
        if (makeDefault)
            defaultProgramIndex = existing;
        return;
    }

    programs.insertLast (copy);
    if (makeDefault)
        defaultProgramIndex = programs.size() - 1;
}

bool ProgramBank::removeProgram (int index)
{
    if (index < 0 || index >= programs.size())
        return false;

    programs.remove (index);

    // With presets A, B, C and default 2, removing index 0 moves the default to 1, still C;
    // removing index 2 moves it to 1, now B. With default 0, removing index 0 leaves 0, which then
    // names B.
    if (index == defaultProgramIndex)
    {
        if (defaultProgramIndex > 0)
            --defaultProgramIndex;
    }
    else if (index < defaultProgramIndex)
    {
        --defaultProgramIndex;
    }

    // Removing the only preset leaves the index at 0 above, which would point past the empty list.
    if (programs.size() == 0)
        defaultProgramIndex = -1;
    return true;
}

bool ProgramBank::removeDefaultProgram()
{
    if (defaultProgramIndex < 0 || defaultProgramIndex >= programs.size())
        return false;
    return removeProgram (defaultProgramIndex);
}

int ProgramBank::getProgramIndex (const String& programName) const
{
    if (programName.isNull())
        return -1;
    for (int i = 0; i < programs.size(); ++i)
        if (programs[i]->getName().equalsIgnoreCase (programName))
            return i;
    return -1;
}

bool ProgramBank::containsProgram (const String& programName) const
{
    return getProgramIndex (programName) >= 0;
}

void ProgramBank::sortProgramsByName()
{
    // The pointer identifies the default across the sort, which moves the pointers and not the
    // presets behind them. With C, A, B and default 0, the order becomes A, B, C and the default
    // 2.
    Program* defaultProgram = getDefaultProgram();

    programs.sort (ProgramComparator::getInstance(), true);

    defaultProgramIndex = defaultProgram != nullptr ? programs.indexOf (defaultProgram) : -1;
}

//==============================================================================
void ProgramBank::toJSON (Variant& out) const
{
    // Members already in out are kept unless they share a name with one written here; a value that
    // is not an object is replaced.
    NamedVariantSet object = out.isObject() ? out.objectValue() : NamedVariantSet();

    object.set ("Name", Variant (name));

    NamedVariantSet application;
    application.set ("Name", Variant (internalNameOf (applicationDescriptor)));
    application.set ("Vendor", Variant (applicationDescriptor != nullptr ? applicationDescriptor->getVendor()
                                                                          : String()));
    application.set ("Version", Variant (applicationDescriptor != nullptr
                                             ? applicationDescriptor->getVersionAsString (false)
                                             : String()));
    object.set ("Application", Variant (application));

    NamedVariantSet attributes;
    attributes.set ("Read Only", Variant (readOnly));
    attributes.set ("Version", Variant (version));
    object.set ("Attributes", Variant (attributes));

    if (metadata.size() > 0)
    {
        NamedVariantSet metadataObject;
        for (auto it = metadata.begin(); it != metadata.end(); ++it)
        {
            Variant value (it->value);
            metadataObject.appendMoving (it->key, value); // the keys of a map are distinct
        }
        object.set ("Metadata", Variant (metadataObject));
    }

    Array<Variant> programList;
    for (int i = 0; i < programs.size(); ++i)
    {
        Variant programObject (Variant::objectType);
        programs[i]->toJSON (programObject);
        programList.insertLast (programObject);
    }
    object.set ("Programs", Variant (programList));
    object.set ("Default Program", Variant (defaultProgramIndex));

    out = Variant (object);
}

Result ProgramBank::fromJSON (const Variant& json, const Program::BackwardCompatibilityHandler* handler)
{
    if (! json.isObject())
        return failure ("JSON root is not an Object.");

    const NamedVariantSet& object = json.objectValue();
    const Variant& nameValue = object.get ("Name");
    if (! nameValue.isString())
        return failure ("Program Bank Name not valid.");

    const Variant& applicationValue = object.get ("Application");
    if (! applicationValue.isObject())
        return failure ("Application object not present.");

    const Variant& applicationName = applicationValue.objectValue().get ("Name");
    if (! applicationName.isString())
        return failure ("Application name not valid.");

    // Another product's bank is refused before anything changes.
    if (applicationDescriptor == nullptr || ! applicationName.stringValue().equals (applicationDescriptor->getInternalName()))
        return failure ("Application name doesn't match.");

    // Held in a local until the last check that can refuse the object has passed. It stays 0 when
    // the attributes or an integer version are absent.
    int versionToAdopt = 0;
    const Variant& attributesValue = object.get ("Attributes");
    if (attributesValue.isObject())
    {
        // Only a boolean changes the flag; a missing or mistyped value keeps the present one. The
        // flag does not stop the load itself.
        const Variant& readOnlyValue = attributesValue.objectValue().get ("Read Only");
        if (readOnlyValue.isBoolean())
            readOnly = readOnlyValue.boolValue();
        const Variant& versionValue = attributesValue.objectValue().get ("Version");
        versionToAdopt = versionValue.isInteger() ? versionValue.intValue() : 0;
    }

    const Variant& metadataValue = object.get ("Metadata");
    if (! metadataValue.isNull())
    {
        if (! metadataValue.isObject())
            return failure ("Metadata object not valid.");
        // The names of an object are distinct: into an empty map each is linked without searching its chain,
        // so a file whose names all share one hash reads no slower than another.
        const NamedVariantSet& members = metadataValue.objectValue();
        // Taken once before the loop, since the first entry makes the map non-empty. Metadata
        // already in the bank is merged with, not cleared, so there put() has to deal with a key
        // that may exist.
        const bool noneBefore = metadata.isEmpty();
        for (int i = 0; i < members.size(); ++i)
        {
            const String& key = members.getNameAt (i);
            if (noneBefore)
                metadata.addEntry (key, members.getVariantAt (i), metadata.indexFor (key, metadata.getBucketCount()));
            else
                metadata.put (key, members.getVariantAt (i));
        }
    }

    // A missing array is accepted and yields an empty bank; a value of another type is refused
    // while the present presets still stand.
    const Variant& programsValue = object.get ("Programs");
    if (! programsValue.isNull() && ! programsValue.isArray())
        return failure ("Error parsing programs array.");

    // From here on nothing refuses the object. Name and version are set before the loop so that
    // insertCopy() stamps the new ones.
    name = Program::boundedName (nameValue.stringValue());
    version = versionToAdopt;
    programs.clear();

    if (programsValue.isArray())
    {
        const Array<Variant>& entries = programsValue.arrayValue();
        for (int i = 0; i < entries.size(); ++i)
        {
            const Variant& entry = entries[i];
            if (! entry.isObject() || ! entry.objectValue().contains ("Name"))
                continue;

            // Each entry gets a fresh copy of the prototype, so values read for one preset cannot
            // carry over into the next. An entry that fails to read is skipped and the rest are
            // still tried.
            Program program (prototypeProgram);
            if (program.fromJSON (entry, handler).isOK())
                insertCopy (program);
        }
    }

    if (programs.size() == 0)
    {
        // Nothing read: no index that a later preset load or step could overrun.
        defaultProgramIndex = -1;
        return Result::OK;
    }

    // A missing or non-integer index counts as 0, and the result is clamped to the presets read:
    // with 3 presets, 7 becomes 2 and -1 becomes 0.
    const Variant& defaultValue = object.get ("Default Program");
    const int stored = defaultValue.isInteger() ? defaultValue.intValue() : 0;
    defaultProgramIndex = stored < 0 ? 0 : (stored >= programs.size() ? programs.size() - 1 : stored);
    return Result::OK;
}

} // namespace Corvane
