/*
 * Supplies fixtures for tests of MIDI learning: a prototype program with three parameters, a JSON
 * reader and two ways of turning binding state into plain strings. A handler's present bindings
 * come out as a sorted list, while changes reach the listener as a log in order of arrival. Both
 * can then be compared with literal text.
 */
#pragma once

#include <corvane_audio/midi/MidiLearnHandler.h>

#include <corvane_core/json/JSONParser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Corvane
{
namespace Testing
{

inline Program bindingPrototype()
{
    Program p ("Default", 3, "Model");
    p.registerParameter (0, "Gain", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerParameter (1, "Level", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    p.registerParameter (2, "Drive", 0.5f, Range<float> { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    // The key is registered with a null value, so it exists in the prototype before any binding is
    // stored under it.
    p.registerMetadata ("MIDI Bindings", Variant());
    return p;
}

// A parse failure is recorded with the offending text but does not stop the caller, which goes on
// with whatever the value then holds.
inline Variant json (const char* text)
{
    Variant v;
    EXPECT_TRUE (JSONParser::parse (text, v).isOK()) << text;
    return v;
}

/** Every binding of the handler as "<P|G> <CC|PC> <number> <target name>", sorted. */
inline std::vector<std::string> describe (const MidiLearnHandler& handler)
{
    std::vector<std::string> out;
    for (bool preset : { true, false })
    {
        const Array<MidiBinding> all = handler.getAllBindings (preset);
        for (int i = 0; i < all.size(); ++i)
        {
            const MidiBinding& b = all[i];
            // parameterIndex holds either a special target's id or a program parameter's index, so
            // isSpecial() has to pick the name table before the lookup.
            const String& name = b.isSpecial() ? MidiBinding::SpecialParameterId::getName (b.parameterIndex)
                                               : handler.getPrototypeProgram().getParameterName (b.parameterIndex);
            out.push_back (std::string (preset ? "P " : "G ") + (b.messageType == MidiMessageType::CC ? "CC " : "PC ")
                           + std::to_string (b.messageNumber) + " " + name.toStdString());
        }
    }
    std::sort (out.begin(), out.end());
    return out;
}

/** Counts the notifications it receives. */
struct RecordingListener : public MidiBindingChangeListener
{
    void onPresetMidiBindingChanged (MidiBindingChangeBroadcaster*, const MidiBinding& b, MidiBindingChangeType::Value c) override
    {
        // A change type of value 1 on parameter 2 is logged as "P1:2".
        events.push_back ("P" + std::to_string (static_cast<int> (c)) + ":" + std::to_string (b.parameterIndex));
    }
    void onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster*, const MidiBinding& b, MidiBindingChangeType::Value c) override
    {
        events.push_back ("G" + std::to_string (static_cast<int> (c)) + ":" + std::to_string (b.parameterIndex));
    }
    std::vector<std::string> events;
};

} // namespace Testing
} // namespace Corvane
