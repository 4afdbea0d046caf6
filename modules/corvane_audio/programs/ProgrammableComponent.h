#pragma once

#include <corvane_audio/programs/Program.h>

namespace Corvane
{

/** Gives a processing block a preset-shaped set of settings with change control.

    It holds two programs of the same shape: the prototype, which defines names, ranges, flags and
    defaults, and the current program, which holds the values in force. Every value change passes the
    same road, in this order: the locked flag, the veto hook (onParameterValueChangeRequested), the
    about-to-change notice, the store, the change notice and the listeners.

    Hooks run synchronously on the caller's thread; no lock is taken.
*/
class ProgrammableComponent
{
public:
    class ParameterChangeListener
    {
    public:
        virtual ~ParameterChangeListener() = default;
        virtual void parameterChanged (ProgrammableComponent& component, int index, float value) = 0;
        virtual void metadataChanged (ProgrammableComponent& component, const String& key, const Variant& value) = 0;
    };

    /** Both programs are Program ("Default", numParameters, name): parameters "Parameter 0" ... of
        default 0.5. Subclasses then register their parameters and metadata. */
    ProgrammableComponent (const String& name, int numParameters);
    virtual ~ProgrammableComponent();

    ProgrammableComponent (const ProgrammableComponent&) = delete;
    ProgrammableComponent& operator= (const ProgrammableComponent&) = delete;

    //==============================================================================
    /** The change road. False, with nothing changed or notified, when the index is outside the
        parameters, the value is not finite, the parameter is locked or the veto refuses. Setting the
        current value still notifies, without marking the program modified. */
    virtual bool setParameterValue (int index, float value);

    /** Pushes the value in force through the hooks again; unless unconditional, the lock and the veto are
        asked first. Listeners only when notifyListeners. */
    virtual bool refreshParameterValue (int index, bool unconditional, bool notifyListeners);

    /** Maps a value in range units through the prototype's range, then setParameterValue(). */
    virtual bool setParameterValueInRange (int index, float value);

    /** Asks the veto (not the lock), then sets the default in both programs and moves the prototype's
        value to it. */
    virtual bool setParameterDefaultValue (int index, float value);

    virtual void setParameterFlags (int index, std::uint64_t flags);

    /** Refused with "Metadata locked" when the prototype's record is locked, with the veto's result when
        it refuses, and with a message naming the key when the key is not registered. */
    virtual Result setMetadataValue (const String& key, const Variant& value);
    virtual void setMetadataFlags (const String& key, std::uint64_t flags);

    virtual const String& getParameterName (int index) const;
    virtual float getParameterDefaultValue (int index) const;
    virtual float getParameterValue (int index) const;
    virtual float getParameterValueInRange (int index) const;
    virtual std::uint64_t getParameterFlags (int index) const;
    virtual const Range<float>& getParameterRange (int index) const;
    virtual const ParametricComponent::MetadataMap& getMetadata() const;
    virtual const Variant& getMetadataValue (const String& key) const;
    virtual std::uint64_t getMetadataFlags (const String& key) const;

    virtual void setCurrentParametersAsDefaultValue();
    /** Sends every current value through onParameterValueChange (index order), then every metadata
        value through onMetadataValueChange (map order): no lock, no veto, no listeners. */
    virtual void reloadProgram();
    virtual void resetToPrototypeProgram();
    /** Without the change road: copies values by name and key, then reloadProgram(). With it: every
        shared parameter, then every shared metadata key, passes the full road one by one. */
    virtual void setProgram (const Program& program, bool throughChangeRoad);
    virtual void setParameterRange (int index, const Range<float>& range);
    virtual void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range);
    virtual void registerMetadata (const String& key, const Variant& value);

    //==============================================================================
    const String& getName() const { return name; }
    int getNumParameters() const { return prototypeProgram.getNumParameters(); }
    Program& getProgram() { return currentProgram; }
    const Program& getProgram() const { return currentProgram; }
    const Program& getPrototypeProgram() const { return prototypeProgram; }

    bool isParameterValueChangeAllowed (int index, float value) { return onParameterValueChangeRequested (index, value); }
    Result isMetadataValueChangeAllowed (const String& key, const Variant& value)
    {
        return onMetadataValueChangeRequested (key, value);
    }

    void addParameterChangeListener (ParameterChangeListener* listener);
    void removeParameterChangeListener (ParameterChangeListener* listener);

protected:
    virtual bool onParameterValueChangeRequested (int index, float value);
    virtual Result onMetadataValueChangeRequested (const String& key, const Variant& value);
    virtual void onParameterValueAboutToChange (int index, float value);
    virtual void onParameterValueChange (int index, float value);
    virtual void onParameterDefaultValueChange (int index, float value);
    virtual void onParameterRangeChange (int index, const Range<float>& range);
    virtual void onCurrentParametersSetAsDefaultValue();
    virtual void onMetadataValueChange (const String& key, const Variant& value);

private:
    void storeAndNotify (int index, float value, bool notifyListeners);

    String name;
    Program currentProgram;
    Program prototypeProgram;
    Array<ParameterChangeListener*> listeners;
};

} // namespace Corvane
