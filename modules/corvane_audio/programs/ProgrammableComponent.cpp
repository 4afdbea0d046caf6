/*
 * Runs a component's parameters and metadata on two programs: the current one holds the live
 * values, the prototype supplies the names, defaults, ranges and flags that the getters return. A
 * new parameter value passes an index and finiteness test, the lock flag and a hook that may
 * refuse it, then is stored and told to the listeners. Loading a program either takes this road
 * value by value or copies the settings at once. Registration, flags and ranges are written to
 * both programs, so that an index or key means the same in both.
 */
#include <corvane_audio/programs/ProgrammableComponent.h>

#include <corvane_core/math/Curves.h>

#include <cmath>

namespace Corvane
{

ProgrammableComponent::ProgrammableComponent (const String& componentName, int numParameters)
    : name (componentName)
    , currentProgram ("Default", numParameters, componentName)
    , prototypeProgram ("Default", numParameters, componentName)
{
}

ProgrammableComponent::~ProgrammableComponent() = default;

//==============================================================================
void ProgrammableComponent::storeAndNotify (int index, float value, bool notifyListeners)
{
    // This hook runs while the old value is still stored, so an override can compare the two; the
    // later hook and the listeners run after the store. They are called even when the value does
    // not differ.
    onParameterValueAboutToChange (index, value);
    currentProgram.setParameterValue (index, value); // stores and marks modified only when it differs
    onParameterValueChange (index, value);

    if (notifyListeners)
        for (int i = 0; i < listeners.size(); ++i)
            listeners[i]->parameterChanged (*this, index, value);
}

bool ProgrammableComponent::setParameterValue (int index, float value)
{
    // NaN and infinities stop here, before a hook or listener can see them.
    if (! currentProgram.isValidParameterIndex (index) || ! std::isfinite (value))
        return false;

    if ((getParameterFlags (index) & ParametricComponent::Flags::locked) != 0)
        return false;

    if (! onParameterValueChangeRequested (index, value))
        return false;

    storeAndNotify (index, value, true);
    return true;
}

// Sends the stored value round again, so that hooks and listeners can catch up without a change.
// With unconditional set, neither the lock nor the request hook can stop it.
bool ProgrammableComponent::refreshParameterValue (int index, bool unconditional, bool notifyListeners)
{
    if (! currentProgram.isValidParameterIndex (index))
        return false;

    const float value = getParameterValue (index);
    if (! unconditional)
    {
        if ((getParameterFlags (index) & ParametricComponent::Flags::locked) != 0)
            return false;
        if (! onParameterValueChangeRequested (index, getParameterValue (index)))
            return false;
    }

    storeAndNotify (index, value, notifyListeners);
    return true;
}

bool ProgrammableComponent::setParameterValueInRange (int index, float x)
{
    if (! prototypeProgram.isValidParameterIndex (index))
        return false;

    // Converts x to the 0 to 1 scale used for storing. In a range from 20 to 220, 70 gives (70 -
    // 20) / 200 = 0.25, which the reverse curve then maps, and 300 gives 1. If minimum equals
    // maximum, a number meets one of the two limits, so the division by zero is not reached.
    const auto& r = prototypeProgram.getParameterRange (index);
    float v;
    if (x >= r.maximum)
        v = 1.0f;
    else if (x <= r.minimum)
        v = 0.0f;
    else
        v = Math::Curves::applyReverseCurve ((x - r.minimum) / (r.maximum - r.minimum), r.scaleType,
                                             r.curveParameter1, r.curveParameter2);
    return setParameterValue (index, v);
}

bool ProgrammableComponent::setParameterDefaultValue (int index, float value)
{
    if (! prototypeProgram.isValidParameterIndex (index) || ! std::isfinite (value))
        return false;

    // The lock flag is not consulted for defaults, but the hook for value changes is asked about
    // them too.
    if (! onParameterValueChangeRequested (index, value))
        return false;

    currentProgram.setParameterDefaultValue (index, value);   // nothing when read-only
    prototypeProgram.setParameterDefaultValue (index, value); // nothing when read-only
    prototypeProgram.setParameterValue (index, value);        // also on a read-only prototype
    onParameterDefaultValueChange (index, value);
    return true;
}

// The lock tests read the prototype's flags through getParameterFlags(), so writing only the
// current program would not lock anything.
void ProgrammableComponent::setParameterFlags (int index, std::uint64_t flags)
{
    currentProgram.setParameterFlags (index, flags);
    prototypeProgram.setParameterFlags (index, flags);
}

Result ProgrammableComponent::setMetadataValue (const String& key, const Variant& value)
{
    if (! currentProgram.containsMetadata (key))
        return Result (false, String ("Metadata '") + key + "' not registered", 0);

    if ((getMetadataFlags (key) & ParametricComponent::Flags::locked) != 0)
        return Result (false, "Metadata locked", 0);

    // The hook's own Result is handed back, so an override can give the reason for a refusal.
    Result r = onMetadataValueChangeRequested (key, value);
    if (! r.isOK())
        return r;

    currentProgram.setMetadataValue (key, value);
    onMetadataValueChange (key, value);
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->metadataChanged (*this, key, value);
    return r;
}

void ProgrammableComponent::setMetadataFlags (const String& key, std::uint64_t flags)
{
    currentProgram.setMetadataFlags (key, flags);
    prototypeProgram.setMetadataFlags (key, flags);
}

//==============================================================================
const String& ProgrammableComponent::getParameterName (int index) const
{
    return prototypeProgram.getParameterName (index);
}

float ProgrammableComponent::getParameterDefaultValue (int index) const
{
    return prototypeProgram.getParameterDefaultValue (index);
}

float ProgrammableComponent::getParameterValue (int index) const
{
    return currentProgram.getParameterValue (index);
}

float ProgrammableComponent::getParameterValueInRange (int index) const
{
    // Reverses setParameterValueInRange(): a curve result of 0.25 in a range from 20 to 220 gives
    // 0.25 * 200 + 20 = 70. The index is not tested here.
    const auto& r = prototypeProgram.getParameterRange (index);
    return Math::Curves::applyCurve (getParameterValue (index), r.scaleType, r.curveParameter1, r.curveParameter2)
               * (r.maximum - r.minimum)
           + r.minimum;
}

std::uint64_t ProgrammableComponent::getParameterFlags (int index) const
{
    return prototypeProgram.getParameterFlags (index);
}

const Range<float>& ProgrammableComponent::getParameterRange (int index) const
{
    return prototypeProgram.getParameterRange (index);
}

const ParametricComponent::MetadataMap& ProgrammableComponent::getMetadata() const
{
    return currentProgram.getMetadata();
}

const Variant& ProgrammableComponent::getMetadataValue (const String& key) const
{
    return currentProgram.getMetadataValue (key);
}

std::uint64_t ProgrammableComponent::getMetadataFlags (const String& key) const
{
    return prototypeProgram.getMetadata (key).flags;
}

//==============================================================================
void ProgrammableComponent::setCurrentParametersAsDefaultValue()
{
    currentProgram.setCurrentParametersAsDefaultValue(); // nothing when read-only

    if (! prototypeProgram.isReadOnly())
    {
        // Values are matched by index, which works because registerParameter() gives a parameter
        // the same index in both programs.
        for (int i = 0; i < prototypeProgram.getNumParameters(); ++i)
            prototypeProgram.setParameterDefaultValue (i, currentProgram.getParameterValue (i));

        currentProgram.forEachMetadata ([this] (const ParametricComponent::Metadata& m) {
            prototypeProgram.setMetadataDefaultValue (m.name, m.value);
        });
    }

    // Brings the prototype's values in line with its defaults, so that a later
    // resetToPrototypeProgram() returns to them. A read-only prototype still has its earlier
    // defaults at this point.
    prototypeProgram.resetParametersToDefaultValue (true);
    onCurrentParametersSetAsDefaultValue();
}

// Calls only the after-change hooks: no lock, request hook or listener takes part.
void ProgrammableComponent::reloadProgram()
{
    for (int i = 0; i < currentProgram.getNumParameters(); ++i)
        onParameterValueChange (i, currentProgram.getParameterValue (i));

    // A snapshot, so that a hook changing metadata cannot disturb the walk.
    Array<String> keys;
    currentProgram.forEachMetadata ([&keys] (const ParametricComponent::Metadata& m) { keys.insertLast (m.name); });
    for (const auto& key : keys)
    {
        // A copy, because the hook may change this very entry while it is still using the value.
        const Variant value = currentProgram.getMetadataValue (key);
        onMetadataValueChange (key, value);
    }
}

void ProgrammableComponent::resetToPrototypeProgram()
{
    setProgram (prototypeProgram, false);
}

// The direct way ignores locks and refusals and tells no listener. The change road sets values one
// by one, so some may be refused while others are taken, and the caller is not told which.
void ProgrammableComponent::setProgram (const Program& program, bool throughChangeRoad)
{
    if (! throughChangeRoad)
    {
        currentProgram.copySettingsFrom (program);
        reloadProgram();
        return;
    }

    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        // Matched by name, since the two programs may order their parameters differently: one at 0
        // there and 3 here is set at 3. Names unknown here are skipped, and parameters that
        // program lacks keep their values.
        const int index = currentProgram.getParameterIndex (program.getParameterName (i));
        if (index >= 0)
            setParameterValue (index, program.getParameterValue (i));
    }

    program.forEachMetadata ([this] (const ParametricComponent::Metadata& m) {
        if (currentProgram.containsMetadata (m.name))
            setMetadataValue (m.name, m.value);
    });
}

// No value is recomputed here; getParameterValueInRange() reads the stored one through the new
// range. The hook is told, the listeners are not.
void ProgrammableComponent::setParameterRange (int index, const Range<float>& range)
{
    currentProgram.setParameterRange (index, range);
    prototypeProgram.setParameterRange (index, range);
    onParameterRangeChange (index, range);
}

void ProgrammableComponent::registerParameter (int index, const String& parameterName, float defaultValue,
                                               const Range<float>& range)
{
    currentProgram.registerParameter (index, parameterName, defaultValue, range, String(), false, 1);
    prototypeProgram.registerParameter (index, parameterName, defaultValue, range, String(), false, 1);
}

void ProgrammableComponent::registerMetadata (const String& key, const Variant& value)
{
    currentProgram.registerMetadata (key, value);
    prototypeProgram.registerMetadata (key, value);
}

void ProgrammableComponent::addParameterChangeListener (ParameterChangeListener* listener)
{
    // Null is kept out because the notifying loops dereference each entry untested. A listener
    // added twice is still called once per change.
    if (listener != nullptr)
        listeners.addIfMissing (listener);
}

void ProgrammableComponent::removeParameterChangeListener (ParameterChangeListener* listener)
{
    listeners.removeAllOccurences (listener);
}

//==============================================================================
bool ProgrammableComponent::onParameterValueChangeRequested (int, float)
{
    return true;
}

Result ProgrammableComponent::onMetadataValueChangeRequested (const String&, const Variant&)
{
    return Result::OK;
}

// Empty defaults, so a subclass overrides just the hooks it needs. An override that sets the same
// parameter again starts the whole round anew, even for an equal value, so it needs its own
// condition to stop.
void ProgrammableComponent::onParameterValueAboutToChange (int, float) {}
void ProgrammableComponent::onParameterValueChange (int, float) {}
void ProgrammableComponent::onParameterDefaultValueChange (int, float) {}
void ProgrammableComponent::onParameterRangeChange (int, const Range<float>&) {}
void ProgrammableComponent::onCurrentParametersSetAsDefaultValue() {}
void ProgrammableComponent::onMetadataValueChange (const String&, const Variant&) {}

} // namespace Corvane
