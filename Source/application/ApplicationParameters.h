#pragma once

#include <corvane_audio/programs/Program.h>

/** The application's 92 parameters and the program metadata every preset carries.

    Indices are fixed: the binders, the change handling, the block processing and the views address
    parameters by these numbers. Every parameter is continuous over 0..1 (linear, two decimals, no unit);
    only the external name (what a host shows) and the version hint differ. */
struct ApplicationParameters
{
    enum Index
    {
        InputLevel = 0,
        TunerStatus = 1,
        NoiseGateStatus = 2,
        NoiseGateThreshold = 3,
        StompsStatus = 4,
        DelayStatus = 5,
        DelayTime = 6,
        DelayTempo = 7,
        DelayBpmSync = 8,
        DelayFeedback = 9,
        DelayMix = 10,
        DelayPosition = 11,
        ReverbStatus = 12,
        ReverbWetLevel = 13,
        ReverbPreDelay = 14,
        ReverbTime = 15,
        ReverbPosition = 16,
        OdStatus = 17,
        OdModel = 18,
        AmpStatus = 19,
        AmpModel = 20,
        OdDrive = 21,
        OdTone = 22,
        OdLevel = 23,
        FirstAmpParameter = 17,
        LastAmpParameter = 67,
        CabStatus = 68,
        CabModel = 69,
        Routing = 70,
        OutputLevel = 71,
        CabMicX = 72,
        CabMicY = 73,
        CabMicDistance = 74,
        CabMicAngle = 75,
        CabHighPass = 76,
        CabLowPass = 77,
        CabResonance = 78,
        CabPhase = 79,
        CabLevel = 80,
        Cab2Model = 81,
        Cab2MicX = 82,
        Cab2Level = 90,
        Balance = 91,
        count = 92,
        /** The second cabinet slot's parameter is the first slot's plus this (the model aside). */
        Cab2Offset = Cab2MicX - CabMicX
    };

    struct Row
    {
        const char* name;
        const char* externalName; ///< null: registered with a plain range, shown under its own name
        float defaultValue;
        int versionHint;
    };

    /** The 92 rows in index order. */
    static const Row table[count];

    /** Registers the 92 parameters, then the 11 program metadata with their defaults. */
    static void registerOn (Corvane::Program& prototype);
};
