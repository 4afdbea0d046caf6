#pragma once

#include <corvane_audio/application/ApplicationDescriptor.h>
#include <corvane_audio/programs/Program.h>

#include <corvane_core/containers/AbstractComparator.h>
#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/Singleton.h>

namespace Corvane
{

/** A named, ordered collection of presets with a default preset, a prototype that new and loaded
    presets start from, bank-level metadata and a read-only attribute; tied to the application it was
    made for through an application descriptor (not owned, outlives the bank).

    Every preset held carries the bank's reference (bank name and version). Banks compare equal when
    their names are equal ignoring case.

    The default index is kept valid: it names a preset of the bank, or is -1 when the bank has none.
    Stored files cannot break this rule: the index read from JSON is clamped to the presets read.

    Its JSON object, in member order: "Name", "Application" ("Name", "Vendor", "Version"), "Attributes"
    ("Read Only", "Version"), "Metadata" (only when there is some), "Programs", "Default Program". A bank
    whose application name is not exactly this application's internal name is refused.
*/
class ProgramBank
{
public:
    /** Orders presets by name ignoring case. */
    class ProgramComparator : public AbstractComparator<Program*>, public Singleton<ProgramComparator>
    {
    public:
        int compare (Program* const& a, Program* const& b) const override;
        bool equals (Program* const& a, Program* const& b) const override;
    };

    /** A bank holding one preset "Default", copied from a prototype of the descriptor's parameter count
        and internal name; it is the default. */
    ProgramBank (const String& name, const ApplicationDescriptor* descriptor);
    /** The same with a copy of prototype as prototype and as the first preset. */
    ProgramBank (const String& name, const Program& prototype, const ApplicationDescriptor* descriptor);
    ProgramBank (const ProgramBank& other);
    ProgramBank& operator= (const ProgramBank& other);
    virtual ~ProgramBank();

    /** Names equal ignoring case. */
    bool operator== (const ProgramBank& other) const;
    bool operator!= (const ProgramBank& other) const { return ! operator== (other); }

    const String& getName() const { return name; }
    int getVersion() const { return version; }
    int size() const { return programs.size(); }

    /** The preset at index, or null outside the presets. */
    Program* getProgram (int index);
    const Program* getProgram (int index) const;
    /** The preset at index; the prototype for an index outside the presets. */
    Program& operator[] (int index);
    const Program& operator[] (int index) const;

    Program& getPrototypeProgram() { return prototypeProgram; }
    const Program& getPrototypeProgram() const { return prototypeProgram; }
    const ApplicationDescriptor* getApplicationDescriptor() const { return applicationDescriptor; }

    int getDefaultProgramIndex() const { return defaultProgramIndex; }
    /** Accepts -1 or the index of a preset; refuses anything else (false) and keeps the index. */
    bool setDefaultProgramIndex (int index);
    /** The default preset, or null when the bank has none. */
    Program* getDefaultProgram();
    const Program* getDefaultProgram() const;

    bool isReadOnly() const { return readOnly; }
    void setReadOnly (bool shouldBeReadOnly) { readOnly = shouldBeReadOnly; }

    HashMap<String, Variant>& getMetadata() { return metadata; }
    const HashMap<String, Variant>& getMetadata() const { return metadata; }

    /** Nothing on a read-only bank; otherwise renames the bank and every preset's reference. */
    void setName (const String& newName);
    /** Nothing on a read-only bank; otherwise sets the version and every preset's reference. */
    void setVersion (int newVersion);

    /** Replaces the first preset named like program (ignoring case) with a copy carrying the bank's
        reference, or appends the copy; makeDefault makes it the default. The read-only flag is not
        consulted. */
    void addProgram (const Program& program, bool makeDefault);
    /** Removes the preset at index (false outside the presets). The default index follows its preset:
        one down when a preset before it goes, one down (not below 0) when the default itself goes,
        -1 when the bank becomes empty. */
    bool removeProgram (int index);
    /** Removes the default preset; false when there is none. */
    bool removeDefaultProgram();

    /** The first preset whose name equals name ignoring case, or -1 (also for a null name). */
    int getProgramIndex (const String& name) const;
    bool containsProgram (const String& name) const;

    /** Sorts the presets by name ignoring case; the default index follows its preset. */
    void sortProgramsByName();

    void toJSON (Variant& out) const;
    Result fromJSON (const Variant& json, const Program::BackwardCompatibilityHandler* handler);

private:
    void insertCopy (const Program& program);
    void copyFrom (const ProgramBank& other);

    String name;
    int version = 0;
    OwnedPointersArray<Program> programs;
    Program prototypeProgram;
    int defaultProgramIndex = 0;
    HashMap<String, Variant> metadata;
    const ApplicationDescriptor* applicationDescriptor;
    bool readOnly = false;
};

} // namespace Corvane
