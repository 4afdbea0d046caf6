#pragma once

#include <corvane_core/containers/Array.h>
#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/math/Range.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace Corvane
{

/** The container of settings behind every preset and every processor: a fixed number of parameters
    addressed by index (a normalised value 0..1 with a default, a range with a scale curve and a
    descriptor for display and hosting) and named metadata records (any Variant, with a default and
    flags).

    The metadata map's iteration order is the order in which metadata are written to JSON and
    re-applied, so it follows the core hash map's bucket and chain order.
*/
class ParametricComponent
{
public:
    /** Flag bits of parameters and metadata records; other bits carry no meaning. */
    struct Flags
    {
        static constexpr std::uint64_t notSaved = 2; ///< left out of the program's JSON
        static constexpr std::uint64_t locked = 4;   ///< value changes refused by the programmable component
    };

    class Parameter
    {
    public:
        class Descriptor
        {
        public:
            class Builder
            {
            public:
                /** A continuous descriptor over min..max; the curve values follow the scale type
                    (types 1-4: 9 and 0; types 5-6: 0.5 and 0.1; others 0 and 0). */
                static Descriptor continuous (float min, float max, ScaleType scaleType, const String& unit,
                                              int decimals);
            };

            /** Range 0..1, linear, both ends included; kind 1, two decimals, nothing else. */
            Descriptor();
            explicit Descriptor (const Range<float>& range);

            Range<float> range;
            int kind = 1; ///< 1 continuous; 2 or more publishes a choice among labels
            int decimals = 2;
            String unit;
            Array<String> labels;
            std::uint64_t flags = 0;
            String externalName;
            std::function<String (float value, int maximumLength)> valueToText;
            bool meta = false;
            int versionHint = 1;
        };

        Parameter (const String& name, float defaultValue, const Range<float>& range, const String& externalName,
                   bool meta, int versionHint);
        Parameter (const String& name, float defaultValue, const Descriptor& descriptor, const String& externalName,
                   bool meta, int versionHint);

        /** A value both the audio thread (bound MIDI controllers) and the message thread (the host,
            presets) write: a relaxed atomic that reads, assigns and copies like a float. */
        class SharedValue
        {
        public:
            explicit SharedValue (float initial) noexcept : stored (initial) {}
            SharedValue (const SharedValue& other) noexcept : stored (other.load()) {}
            SharedValue& operator= (const SharedValue& other) noexcept { return *this = other.load(); }
            SharedValue& operator= (float newValue) noexcept
            {
                stored.store (newValue, std::memory_order_relaxed);
                return *this;
            }
            operator float() const noexcept { return load(); }
            float load() const noexcept { return stored.load (std::memory_order_relaxed); }

        private:
            std::atomic<float> stored;
        };

        String name;
        SharedValue value;
        float defaultValue;
        Descriptor descriptor;
    };

    struct Metadata
    {
        String name;
        Variant value;
        Variant defaultValue;
        std::uint64_t flags = 0;
    };

    using MetadataMap = HashMap<String, Metadata>;

    /** A host parameter of type HostParameter (a JUCE parameter class) that reports itself as a meta
        parameter. Defined with the JUCE glue (corvane_components/parameters/MetaParameter.h), so this
        library stays free of JUCE. */
    template <typename HostParameter>
    class MetaParameter;

    /** numParameters parameters named "Parameter 0", "Parameter 1" ..., each with value and default
        defaultValue over the range 0..1. A count of 0 or less creates none. */
    ParametricComponent (int numParameters, float defaultValue);
    ParametricComponent (const ParametricComponent& other);
    ParametricComponent& operator= (const ParametricComponent& other);
    virtual ~ParametricComponent();

    //==============================================================================
    /** Replaces the record at index; an index outside the existing parameters does nothing. */
    void registerParameter (int index, const String& name, float defaultValue, const Parameter::Descriptor& descriptor,
                            const String& externalName = String(), bool meta = false, int versionHint = 1);
    void registerParameter (int index, const String& name, float defaultValue, const Range<float>& range,
                            const String& externalName = String(), bool meta = false, int versionHint = 1);

    /** Stores {key, value, default = value, flags 0}, replacing any record under the key. */
    void registerMetadata (const String& key, const Variant& value);

    //==============================================================================
    int getNumParameters() const { return parameters.size(); }
    bool isValidParameterIndex (int index) const { return index >= 0 && index < parameters.size(); }

    /** The record at index, or null outside the registered range. */
    const Parameter* getParameter (int index) const;
    const String& getParameterName (int index) const;
    /** The first index whose name equals the text exactly, or -1. */
    int getParameterIndex (const String& name) const;
    float getParameterValue (int index) const;
    float getParameterDefaultValue (int index) const;
    const Range<float>& getParameterRange (int index) const;
    const Parameter::Descriptor& getParameterDescriptor (int index) const;
    const String& getParameterExternalName (int index) const;
    std::uint64_t getParameterFlags (int index) const;
    /** The default mapped into range units along the curve. */
    float getParameterDefaultValueInRange (int index) const;

    /** The setters answer false, changing nothing, for an index outside the registered range or a name
        that matches no parameter. Values are stored unchanged. */
    virtual bool setParameterValue (int index, float value);
    virtual bool setParameterValue (const String& name, float value);
    virtual bool setParameterDefaultValue (int index, float value);
    virtual bool setParameterDefaultValue (const String& name, float value);
    virtual bool setParameterRange (int index, const Range<float>& range);
    virtual bool setParameterRange (const String& name, const Range<float>& range);
    /** Stores 1 at or above the maximum, 0 at or below the minimum, the reverse curve in between. */
    virtual bool setParameterValueInRange (int index, float value);
    virtual bool setParameterValueInRange (const String& name, float value);
    /** ORs the bits in; no operation clears a flag. */
    virtual bool setParameterFlags (int index, std::uint64_t flags);
    virtual bool setParameterFlags (const String& name, std::uint64_t flags);

    //==============================================================================
    const MetadataMap& getMetadata() const { return metadata; }
    /** The record under key; a shared empty record for a key that is not registered. */
    const Metadata& getMetadata (const String& key) const;
    /** The value under key; the null Variant for a key that is not registered. */
    const Variant& getMetadataValue (const String& key) const;
    bool containsMetadata (const String& key) const;

    /** The metadata setters answer false, changing nothing, for a key that is not registered. */
    virtual bool setMetadataValue (const String& key, const Variant& value);
    virtual bool setMetadataDefaultValue (const String& key, const Variant& value);
    virtual bool setMetadataFlags (const String& key, std::uint64_t flags);

    /** Values become defaults, parameters then metadata; with notify every value is then sent through
        the virtual setParameterValue (index order) and setMetadataValue (map order). */
    virtual void resetParametersToDefaultValue (bool notify);
    /** Defaults become the values, parameters (index order) then metadata (map order). */
    virtual void setCurrentParametersAsDefaultValue();

    /** Calls fn (const Metadata&) for every metadata record in the map's order. */
    template <typename Function>
    void forEachMetadata (Function&& fn) const
    {
        for (auto it = metadata.begin(); it != metadata.end(); ++it)
            fn (it->value);
    }

protected:
    Parameter* getParameterRecord (int index) const;
    Metadata* getMetadataRecord (const String& key);

private:
    void copyFrom (const ParametricComponent& other);

    OwnedPointersArray<Parameter> parameters;
    MetadataMap metadata;
};

} // namespace Corvane
