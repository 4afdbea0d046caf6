#pragma once

#include <corvane_core/text/String.h>

/** The keys of the application's program metadata (carried by every preset) and of its session
    metadata (kept with the processor state, outside presets), with the texts of their values.

    The constants are built once at program start, program keys first, then the routing values, the
    session keys and the view values, and live until the process ends. */
struct ApplicationMetadata
{
    static const Corvane::String Cab1InternalCabinetModel; ///< "InternalCabinet"
    static const Corvane::String Cab1IRPath;               ///< "IRPath"
    static const Corvane::String AmpCabinetLocked;         ///< "AmpCabinetLocked"
    static const Corvane::String Cab2InternalCabinetModel; ///< "InternalCabinet2"
    static const Corvane::String Cab2IRPath;               ///< "IRPath2"
    static const Corvane::String CabsLinkDistance;         ///< "CabsLinkDistance"
    static const Corvane::String CabsLinkHPF;              ///< "CabsLinkHPF"
    static const Corvane::String CabsLinkLPF;              ///< "CabsLinkLPF"
    static const Corvane::String Routing;                  ///< "Routing"
    static const Corvane::String PresetBPM;                ///< "Preset BPM"
    static const Corvane::String MidiBindings;             ///< "MIDI Bindings"

    struct Value
    {
        static const Corvane::String RoutingMono;         ///< "Mono"
        static const Corvane::String RoutingMonoToStereo; ///< "Mono/Stereo"
        static const Corvane::String RoutingStereo;       ///< "Stereo"
    };

    struct Session
    {
        static const Corvane::String InputLevel;          ///< "InputLevel"
        static const Corvane::String TunerMute;           ///< "TunerMute"
        static const Corvane::String TunerFrequency;      ///< "TunerFrequency"
        static const Corvane::String TunerSensitivity;    ///< "TunerSensitivity"
        static const Corvane::String TunerMiniVisibility; ///< "TunerMiniVisibility"
        static const Corvane::String GUIScalingFactor;    ///< "GUIScalingFactor"
        static const Corvane::String RoutingLocked;       ///< "RoutingLocked"
        static const Corvane::String ActiveView;          ///< "ActiveView"

        struct Value
        {
            static const Corvane::String ActiveViewStomps; ///< "Stomps"
            static const Corvane::String ActiveViewAmp;    ///< "Amp"
            static const Corvane::String ActiveViewCab;    ///< "Cab"
        };
    };

    /** 0 "Mono", 1 "Mono/Stereo", 2 "Stereo"; 0 for any other text. */
    static int routingFromText (const Corvane::String& text);
};
