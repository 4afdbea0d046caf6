#pragma once

#include <cmath>
#include <framework/AudioProcessorLite.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/PentodeType.h>

namespace CorvaneLib
{

/** The mappings every amplifier model applies to its shared rows (switches, power-stage bias and tube
    type). Float-to-int conversions are range-tested first: a NaN or out-of-range value never reaches a
    cast (that would be undefined behaviour). */
struct ModelParameterMapping
{
    /** How long the sections of a knob network's glide step fade in (ms): about two steps of a knob glide
        (a step every 32 samples at 44.1 kHz), so that the sound moves on without a corner at each step; a
        step that comes during a fade is taken when it ends. */
    static constexpr double knobStepCrossfadeMillis = 1.5;

    /** (int)(positions·v) truncated toward zero, lowered by one when it reaches positions; -1 when the
        product is not finite or falls outside [0, positions] (callers keep what they had, or take their
        own "any other position" outcome). */
    static int switchPosition (float v, int positions)
    {
        const float scaled = static_cast<float> (positions) * v;
        if (! (scaled > -1.0f && scaled < static_cast<float> (positions) + 1.0f))
            return -1;
        int n = static_cast<int> (scaled);
        if (n >= positions)
            n -= 1;
        return n >= 0 && n < positions ? n : -1;
    }

    /** "Channel"/"Mode": 0 below 0.5, 1 from 0.5 up; -1 for NaN or values far outside 0..1. */
    static int twoWaySwitch (float v) { return switchPosition (v, 2); }

    /** "Bias Main": 30 v - 60 V. */
    static double mainBias (float v) { return 30.0 * static_cast<double> (v) - 60.0; }

    /** "Bias Push"/"Bias Pull": 20 v - 10 V. */
    static double biasOffset (float v) { return 20.0 * static_cast<double> (v) - 10.0; }

    /** "Pentodes Type": writes EL34, 6L6GC or KT88 into type and returns true; a non-finite or
        out-of-range value leaves type unchanged and returns false. */
    static bool pentodeType (float v, PentodeType& type)
    {
        const int n = switchPosition (v, 3);
        if (n < 0)
            return false;
        type = static_cast<PentodeType> (n);
        return true;
    }

    /** The four power-stage rows every amplifier model ends its table with, applied to its power stage:
        row 0 "Bias Main", 1 "Bias Push", 2 "Bias Pull", 3 "Pentodes Type" (a model passes its row index
        less the index of "Bias Main"). A non-finite bias value leaves the bias unchanged; an unusable
        type value leaves the type unchanged. Returns false for any other row. */
    static bool applyPowerStageRow (ParametricPushPullPentodeCoupledStages& stage, int row, float v)
    {
        switch (row)
        {
            case 0:
                if (std::isfinite (v))
                    stage.setBias (mainBias (v));
                return true;
            case 1:
                if (std::isfinite (v))
                    stage.setPushOffset (biasOffset (v));
                return true;
            case 2:
                if (std::isfinite (v))
                    stage.setPullOffset (biasOffset (v));
                return true;
            case 3:
            {
                PentodeType type = stage.getType();
                if (pentodeType (v, type))
                    stage.setType (type);
                return true;
            }
            default:
                return false;
        }
    }

    /** Where a guitar model keeps the rows it shares with the others. */
    struct SharedRows
    {
        int status;        ///< "Status"
        int channelSwitch; ///< the two-way "Channel" or "Mode" switch
        int biasMain;      ///< "Bias Main", followed by "Bias Push", "Bias Pull" and "Pentodes Type"
    };

    /** Applies a row every guitar model shares: the status, the channel switch (into `channel`; a value
        twoWaySwitch() refuses keeps it) and the four power-stage rows (applyPowerStageRow()). False for
        any other row, which the model applies itself. */
    static bool applySharedRow (AudioProcessorLite<double>& model, const SharedRows& rows, int index, float v,
                                int& channel, ParametricPushPullPentodeCoupledStages& powerStage)
    {
        if (index == rows.status)
        {
            model.setStatus (AudioProcessorLite<double>::statusFromValue (v));
            return true;
        }
        if (index == rows.channelSwitch)
        {
            const int n = twoWaySwitch (v);
            if (n >= 0)
                channel = n;
            return true;
        }
        return index >= rows.biasMain && applyPowerStageRow (powerStage, index - rows.biasMain, v);
    }

    /** The target a gain knob's glide heads for: a non-finite value, towards which a glide would never
        arrive, reads as the knob's top (where the taper's limit puts it anyway). */
    static float glideTarget (float v) { return std::isfinite (v) ? v : 1.0f; }
};

} // namespace CorvaneLib
