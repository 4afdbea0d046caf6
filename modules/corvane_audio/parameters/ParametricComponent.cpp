/*
 * Stores parameters by index and metadata by key, and reads or changes them through small lookup
 * helpers that return null when there is no such record. Getters turn that null into a neutral
 * fallback and setters into false. The setters that take a parameter name find its index and then
 * call the virtual index version, so an override of that version sees both kinds of call.
 * Resetting and taking over defaults write to the records directly, and only a reset with notify
 * goes through the virtual setters afterwards.
 */
#include <corvane_audio/parameters/ParametricComponent.h>

#include <corvane_core/math/Curves.h>

#include <string>

namespace Corvane
{

namespace
{
// Shared by the default descriptor and by the parameters the constructor creates.
const Range<float> unitRange { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true };

// The cases use the numeric values of ScaleType, so reordering its enumerators would silently give
// types the wrong curve values.
void curveValuesFor (ScaleType type, float& factor, float& second)
{
    switch (static_cast<int> (type))
    {
        case 1:
        case 2:
        case 3:
        case 4:
            factor = 9.0f;
            second = 0.0f;
            break;
        case 5:
        case 6:
            factor = 0.5f;
            second = 0.1f;
            break;
        default:
            factor = 0.0f;
            second = 0.0f;
            break;
    }
}
} // namespace

//==============================================================================
ParametricComponent::Parameter::Descriptor::Descriptor() : range (unitRange) {}

ParametricComponent::Parameter::Descriptor::Descriptor (const Range<float>& r) : range (r) {}

ParametricComponent::Parameter::Descriptor
ParametricComponent::Parameter::Descriptor::Builder::continuous (float min, float max, ScaleType scaleType,
                                                                 const String& unit, int decimals)
{
    float factor = 0.0f, second = 0.0f;
    curveValuesFor (scaleType, factor, second);

    Descriptor d (Range<float> { min, max, scaleType, factor, second, true, true });
    d.decimals = decimals;
    d.unit = unit;
    return d;
}

// Wraps the range in a fresh descriptor, so unit, labels, flags and decimals start at their
// defaults.
ParametricComponent::Parameter::Parameter (const String& parameterName, float def, const Range<float>& range,
                                           const String& externalName, bool meta, int versionHint)
    : Parameter (parameterName, def, Descriptor (range), externalName, meta, versionHint)
{
}

ParametricComponent::Parameter::Parameter (const String& parameterName, float def, const Descriptor& d,
                                           const String& externalName, bool meta, int versionHint)
    : name (parameterName)
    , value (def)
    , defaultValue (def)
    , descriptor (d)
{
    // The arguments win over what the descriptor brought along. A descriptor with meta set to
    // true, registered without the meta argument, ends up with false, and an empty external name
    // falls back to the parameter's name, not to the descriptor's external name.
    descriptor.externalName = externalName.isNullOrEmpty() ? parameterName : externalName;
    descriptor.meta = meta;
    descriptor.versionHint = versionHint;
}

//==============================================================================
ParametricComponent::ParametricComponent (int numParameters, float defaultValue)
{
    // Records are appended in order, which makes the number in the name equal to the index.
    for (int i = 0; i < numParameters; ++i)
        parameters.insertLast (new Parameter (String ("Parameter ") + String (std::to_string (i)), defaultValue,
                                              unitRange, String(), false, 1));
}

ParametricComponent::ParametricComponent (const ParametricComponent& other)
{
    copyFrom (other);
}

// Takes over the other component's parameter count as well as its contents. Don't keep pointers or
// references to this object's records across an assignment.
ParametricComponent& ParametricComponent::operator= (const ParametricComponent& other)
{
    // Without this test a self-assignment would clear its own source before copying.
    if (&other != this)
    {
        parameters.clear();
        metadata.clear();
        copyFrom (other);
    }
    return *this;
}

ParametricComponent::~ParametricComponent() = default;

// Appends to what is there, so the parameters must be empty on entry: with three left over, the
// other's parameter 0 would land at index 3. Each record is copied into a new object, so later
// changes to one component don't reach the other.
void ParametricComponent::copyFrom (const ParametricComponent& other)
{
    for (int i = 0; i < other.parameters.size(); ++i)
        parameters.insertLast (new Parameter (*other.parameters[i]));
    metadata = other.metadata;
}

//==============================================================================
void ParametricComponent::registerParameter (int index, const String& name, float defaultValue,
                                             const Parameter::Descriptor& descriptor, const String& externalName,
                                             bool meta, int versionHint)
{
    if (! isValidParameterIndex (index))
        return;

    // The whole record is exchanged, so the current value restarts at the default and flags set
    // earlier give way to those of the descriptor.
    parameters.set (index, new Parameter (name, defaultValue, descriptor, externalName, meta, versionHint));
}

void ParametricComponent::registerParameter (int index, const String& name, float defaultValue,
                                             const Range<float>& range, const String& externalName, bool meta,
                                             int versionHint)
{
    registerParameter (index, name, defaultValue, Parameter::Descriptor (range), externalName, meta, versionHint);
}

void ParametricComponent::registerMetadata (const String& key, const Variant& value)
{
    // The key is stored as the record's name too, and the reset functions rely on this to find the
    // record again. Registering a key a second time discards its current value and flags.
    metadata.put (key, Metadata { key, value, value, 0 });
}

//==============================================================================
ParametricComponent::Parameter* ParametricComponent::getParameterRecord (int index) const
{
    // A const method can hand out a writable record because the array holds pointers; this lets
    // getters and setters share one bounds check.
    return isValidParameterIndex (index) ? parameters[index] : nullptr;
}

const ParametricComponent::Parameter* ParametricComponent::getParameter (int index) const
{
    return getParameterRecord (index);
}

const String& ParametricComponent::getParameterName (int index) const
{
    // The result is a reference, so the fallback must outlive the call.
    static const String none;
    const auto* p = getParameterRecord (index);
    return p != nullptr ? p->name : none;
}

// A linear search that runs on each access by name. If names repeat, the later parameters can be
// reached only by index.
int ParametricComponent::getParameterIndex (const String& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name.equals (name))
            return i;
    return -1;
}

// An invalid index gives 0, which is also an ordinary value; use isValidParameterIndex where the
// difference matters.
float ParametricComponent::getParameterValue (int index) const
{
    const auto* p = getParameterRecord (index);
    return p != nullptr ? p->value.load() : 0.0f;
}

float ParametricComponent::getParameterDefaultValue (int index) const
{
    const auto* p = getParameterRecord (index);
    return p != nullptr ? p->defaultValue : 0.0f;
}

const Range<float>& ParametricComponent::getParameterRange (int index) const
{
    return getParameterDescriptor (index).range;
}

const ParametricComponent::Parameter::Descriptor& ParametricComponent::getParameterDescriptor (int index) const
{
    // An invalid index reads as a default descriptor: range 0..1 and no flags. The range, external
    // name and flags getters come through here and share that fallback.
    static const Parameter::Descriptor none;
    const auto* p = getParameterRecord (index);
    return p != nullptr ? p->descriptor : none;
}

const String& ParametricComponent::getParameterExternalName (int index) const
{
    return getParameterDescriptor (index).externalName;
}

std::uint64_t ParametricComponent::getParameterFlags (int index) const
{
    return getParameterDescriptor (index).flags;
}

// The curve is applied to the normalised default first, then the result is scaled. On a linear
// range of -60..0 a default of 0.5 gives 0.5 * 60 - 60 = -30.
float ParametricComponent::getParameterDefaultValueInRange (int index) const
{
    const auto& r = getParameterRange (index);
    return Math::Curves::applyCurve (getParameterDefaultValue (index), r.scaleType, r.curveParameter1,
                                     r.curveParameter2)
               * (r.maximum - r.minimum)
           + r.minimum;
}

//==============================================================================
bool ParametricComponent::setParameterValue (int index, float value)
{
    auto* p = getParameterRecord (index);
    if (p == nullptr)
        return false;
    // The store is relaxed: another thread will see a whole value, but nothing about the order of
    // other writes around it.
    p->value = value;
    return true;
}

bool ParametricComponent::setParameterValue (const String& name, float value)
{
    const int index = getParameterIndex (name);
    // The index test comes first, so an unknown name ends here with false.
    return index >= 0 && setParameterValue (index, value);
}

bool ParametricComponent::setParameterDefaultValue (int index, float value)
{
    auto* p = getParameterRecord (index);
    if (p == nullptr)
        return false;
    // The current value stays as it is until a reset.
    p->defaultValue = value;
    return true;
}

bool ParametricComponent::setParameterDefaultValue (const String& name, float value)
{
    const int index = getParameterIndex (name);
    return index >= 0 && setParameterDefaultValue (index, value);
}

bool ParametricComponent::setParameterRange (int index, const Range<float>& range)
{
    auto* p = getParameterRecord (index);
    if (p == nullptr)
        return false;
    // The stored value is normalised and isn't converted, so its meaning shifts with the range:
    // 0.5 stands for 5 in a linear 0..10 and for 50 in 0..100.
    p->descriptor.range = range;
    return true;
}

bool ParametricComponent::setParameterRange (const String& name, const Range<float>& range)
{
    const int index = getParameterIndex (name);
    return index >= 0 && setParameterRange (index, range);
}

bool ParametricComponent::setParameterValueInRange (int index, float x)
{
    auto* p = getParameterRecord (index);
    if (p == nullptr)
        return false;

    const auto& r = p->descriptor.range;
    float v;
    // Testing the ends before dividing also covers a range whose ends are equal: any ordinary
    // number then meets one of the two tests, and the division by zero is never reached. On a
    // linear range of -60..0, -45 gives 15 / 60 = 0.25.
    if (x >= r.maximum)
        v = 1.0f;
    else if (x <= r.minimum)
        v = 0.0f;
    else
        v = Math::Curves::applyReverseCurve ((x - r.minimum) / (r.maximum - r.minimum), r.scaleType,
                                             r.curveParameter1, r.curveParameter2);
    // Written straight to the record, so an override of setParameterValue isn't called for this
    // change.
    p->value = v;
    return true;
}

bool ParametricComponent::setParameterValueInRange (const String& name, float value)
{
    const int index = getParameterIndex (name);
    return index >= 0 && setParameterValueInRange (index, value);
}

bool ParametricComponent::setParameterFlags (int index, std::uint64_t flags)
{
    auto* p = getParameterRecord (index);
    if (p == nullptr)
        return false;
    // Setting 2 and later 4 leaves 6. Registering the parameter again is the way to start over
    // with other flags.
    p->descriptor.flags |= flags;
    return true;
}

bool ParametricComponent::setParameterFlags (const String& name, std::uint64_t flags)
{
    const int index = getParameterIndex (name);
    return index >= 0 && setParameterFlags (index, flags);
}

//==============================================================================
const ParametricComponent::Metadata& ParametricComponent::getMetadata (const String& key) const
{
    static const Metadata none;
    return metadata.containsKey (key) ? metadata.get (key) : none;
}

const Variant& ParametricComponent::getMetadataValue (const String& key) const
{
    // The key is checked before get, so that a lookup never depends on what get does with a
    // missing key.
    return metadata.containsKey (key) ? metadata.get (key).value : Variant::null;
}

bool ParametricComponent::containsMetadata (const String& key) const
{
    return metadata.containsKey (key);
}

// Points into the map, so that the setters below can edit a record in place. Use it at once rather
// than keep it, since registering metadata can change the map.
ParametricComponent::Metadata* ParametricComponent::getMetadataRecord (const String& key)
{
    return metadata.containsKey (key) ? &metadata.get (key) : nullptr;
}

bool ParametricComponent::setMetadataValue (const String& key, const Variant& value)
{
    auto* m = getMetadataRecord (key);
    if (m == nullptr)
        return false;
    m->value = value;
    return true;
}

bool ParametricComponent::setMetadataDefaultValue (const String& key, const Variant& value)
{
    auto* m = getMetadataRecord (key);
    if (m == nullptr)
        return false;
    // As with parameters, the current value isn't touched.
    m->defaultValue = value;
    return true;
}

bool ParametricComponent::setMetadataFlags (const String& key, std::uint64_t flags)
{
    auto* m = getMetadataRecord (key);
    if (m == nullptr)
        return false;
    m->flags |= flags;
    return true;
}

//==============================================================================
void ParametricComponent::resetParametersToDefaultValue (bool notify)
{
    // Direct writes, so an override of the setters that refuses changes cannot stop this step.
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->value = parameters[i]->defaultValue;

    // forEachMetadata hands out const records only, so the names are collected first and each
    // record is then fetched for writing. The same list serves the notify pass, which keeps that
    // loop independent of the map's iterators while overrides run.
    Array<String> keys;
    forEachMetadata ([&keys] (const Metadata& m) { keys.insertLast (m.name); });
    for (const auto& key : keys)
    {
        auto& m = metadata.get (key);
        m.value = m.defaultValue;
    }

    if (! notify)
        return;

    // Starts only once everything holds its default, so an override called for parameter 0 already
    // sees the reset metadata. Values are read one by one: if an override changes a later
    // parameter, that new value is what gets sent.
    for (int i = 0; i < parameters.size(); ++i)
        setParameterValue (i, parameters[i]->value);

    for (const auto& key : keys)
    {
        // A copy, because the setter takes a reference and writes to the very record the value
        // comes from.
        const Variant value = metadata.get (key).value;
        setMetadataValue (key, value);
    }
}

void ParametricComponent::setCurrentParametersAsDefaultValue()
{
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->defaultValue = parameters[i]->value;

    Array<String> keys;
    forEachMetadata ([&keys] (const Metadata& m) { keys.insertLast (m.name); });
    for (const auto& key : keys)
    {
        auto& m = metadata.get (key);
        m.defaultValue = m.value;
    }
}

} // namespace Corvane
