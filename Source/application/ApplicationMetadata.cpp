/*
 * Defines the texts behind the metadata keys and their values, and turns a routing text into a
 * number. ApplicationParameters::registerOn uses the program keys to register their initial
 * values.
 */
#include "ApplicationMetadata.h"

// One translation unit keeps the construction order fixed: program keys, routing values, session keys,
// view values.
const Corvane::String ApplicationMetadata::Cab1InternalCabinetModel ("InternalCabinet");
const Corvane::String ApplicationMetadata::Cab1IRPath ("IRPath");
const Corvane::String ApplicationMetadata::AmpCabinetLocked ("AmpCabinetLocked");
// The second cabinet's texts add a 2 to those of the first, which carry no number although their
// constants say Cab1.
const Corvane::String ApplicationMetadata::Cab2InternalCabinetModel ("InternalCabinet2");
const Corvane::String ApplicationMetadata::Cab2IRPath ("IRPath2");
const Corvane::String ApplicationMetadata::CabsLinkDistance ("CabsLinkDistance");
const Corvane::String ApplicationMetadata::CabsLinkHPF ("CabsLinkHPF");
const Corvane::String ApplicationMetadata::CabsLinkLPF ("CabsLinkLPF");
const Corvane::String ApplicationMetadata::Routing ("Routing");
// This text and the next contain a space, so they cannot be derived from the constants' names.
const Corvane::String ApplicationMetadata::PresetBPM ("Preset BPM");
const Corvane::String ApplicationMetadata::MidiBindings ("MIDI Bindings");

const Corvane::String ApplicationMetadata::Value::RoutingMono ("Mono");
const Corvane::String ApplicationMetadata::Value::RoutingMonoToStereo ("Mono/Stereo");
const Corvane::String ApplicationMetadata::Value::RoutingStereo ("Stereo");

const Corvane::String ApplicationMetadata::Session::InputLevel ("InputLevel");
const Corvane::String ApplicationMetadata::Session::TunerMute ("TunerMute");
const Corvane::String ApplicationMetadata::Session::TunerFrequency ("TunerFrequency");
const Corvane::String ApplicationMetadata::Session::TunerSensitivity ("TunerSensitivity");
const Corvane::String ApplicationMetadata::Session::TunerMiniVisibility ("TunerMiniVisibility");
const Corvane::String ApplicationMetadata::Session::GUIScalingFactor ("GUIScalingFactor");
const Corvane::String ApplicationMetadata::Session::RoutingLocked ("RoutingLocked");
const Corvane::String ApplicationMetadata::Session::ActiveView ("ActiveView");

// This Value is nested in Session and separate from the one that holds the routing texts.
const Corvane::String ApplicationMetadata::Session::Value::ActiveViewStomps ("Stomps");
const Corvane::String ApplicationMetadata::Session::Value::ActiveViewAmp ("Amp");
const Corvane::String ApplicationMetadata::Session::Value::ActiveViewCab ("Cab");

// "Stereo" fails the first comparison and gives 2 at the second. "Mono" is never compared: it
// shares the final 0 with unknown texts, so a caller cannot tell the two apart.
int ApplicationMetadata::routingFromText (const Corvane::String& text)
{
    if (text.equals (Value::RoutingMonoToStereo))
        return 1;
    if (text.equals (Value::RoutingStereo))
        return 2;
    return 0;
}
