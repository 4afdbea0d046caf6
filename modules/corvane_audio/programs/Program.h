#pragma once

#include <atomic>

#include <corvane_audio/parameters/ParametricComponent.h>

#include <corvane_core/values/Result.h>

namespace Corvane
{

/** One preset: a parametric component with the preset's name, the model it was made for, its
    attributes and a reference to the bank it belongs to. It tracks unsaved changes.

    Its JSON object, in member order: "Model" (string or null), "Name", "Attributes" ("Read Only",
    "Copyable", "Bank", "Version"), "Parameters" (one single-member object per saved parameter, in index
    order) and, when the program has metadata, "Metadata" (saved records in the metadata map's order).
    Reading a preset makes the stored values its defaults as well as its values.

    Values entering a program must be finite: a NaN or an infinity is refused by the setters and
    skipped when read from JSON, so no stored preset can carry one into the processors.
*/
class Program : public ParametricComponent
{
public:
    /** Names read from files (preset and bank names) are cut to this many characters: a file may hold
        any length, and menus and file names cannot. */
    static constexpr long long maxStoredNameLength = 255;

    /** The name cut to maxStoredNameLength characters. */
    static String boundedName (const String& stored)
    {
        return stored.length() > maxStoredNameLength ? stored.substring (0, maxStoredNameLength) : stored;
    }

    /** Receives what a JSON preset holds that this program has no place for. */
    class BackwardCompatibilityHandler
    {
    public:
        virtual ~BackwardCompatibilityHandler() = default;
        /** parameter holds the name and the value found (value and default both). */
        virtual void onParameterNotFound (Program& program, const Parameter& parameter) const = 0;
        /** metadata holds the key and the value found (value and default both, flags 0). */
        virtual void onMetadataNotFound (Program& program, const Metadata& metadata) const = 0;
    };

    /** numParameters parameters of default 0.5. */
    Program (const String& name, int numParameters, const String& model);
    /** Copies everything; the copy starts not modified. */
    Program (const Program& other);
    Program& operator= (const Program& other);
    ~Program() override;

    /** A writable, copyable, non-temporary copy of prototype named name whose defaults are the
        prototype's current values; not modified. */
    static Program buildFromPrototype (const String& name, const Program& prototype);
    static Program buildFromPrototypeForBank (const String& name, const Program& prototype, const String& bankName,
                                              int bankVersion);

    const String& getName() const { return name; }
    const String& getModel() const { return model; }
    bool isModified() const { return modified.load (std::memory_order_relaxed); }
    bool isReadOnly() const { return readOnly; }
    bool isTemporary() const { return temporary; }
    bool isCopyable() const { return copyable; }
    const String& getBankName() const { return bankName; }
    int getBankVersion() const { return bankVersion; }

    /** Does nothing on a read-only program. */
    void setName (const String& newName);
    void setReadOnly (bool shouldBeReadOnly) { readOnly = shouldBeReadOnly; }
    void setTemporary (bool shouldBeTemporary) { temporary = shouldBeTemporary; }
    void setCopyable (bool shouldBeCopyable) { copyable = shouldBeCopyable; }
    void setBankName (const String& newBankName) { bankName = newBankName; }
    void setBankReference (const String& newBankName, int newBankVersion);
    void markAsModified() { modified.store (true, std::memory_order_relaxed); }

    /** Stores a finite value that differs from the stored one and marks the program modified. Read-only
        programs accept value changes too. False for a bad index, an unknown name or a non-finite value. */
    bool setParameterValue (int index, float value) override;
    bool setParameterValue (const String& name, float value) override;
    /** Nothing on a read-only program; otherwise stores a finite default without marking the program. */
    bool setParameterDefaultValue (int index, float value) override;
    bool setParameterDefaultValue (const String& name, float value) override;
    /** Stores a value unequal to the stored one (two nulls count as unequal) and marks the program. */
    bool setMetadataValue (const String& key, const Variant& value) override;
    bool setMetadataDefaultValue (const String& key, const Variant& value) override;
    void resetParametersToDefaultValue (bool notify) override;
    void setCurrentParametersAsDefaultValue() override;

    /** Values of other's parameters and metadata that this program has (by name and key), through the
        setters; nothing else is copied. */
    void copySettingsFrom (const Program& other);

    /** Fills out, which the caller has made an object, with the program's members. */
    void toJSON (Variant& out) const;
    /** Reads the program in place; on failure the program is partly updated and should be discarded. */
    Result fromJSON (const Variant& json, const BackwardCompatibilityHandler* handler);

private:
    String model;
    String name;
    std::atomic<bool> modified { false }; // parameter values arrive from the message and audio threads
    bool readOnly = false;
    bool temporary = false;
    bool copyable = true;
    String bankName;
    int bankVersion = 0;
};

} // namespace Corvane
