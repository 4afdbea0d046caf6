#pragma once

#include <framework/PentodeTube.h>
#include <framework/PushPullPentodeCoupledStages.h>

#include <memory>

namespace CorvaneLib
{

/** The power stage of an amplifier model: one complete push-pull pair per tube type (switching type is a
    change of index, each pair keeps its own blocker memory), with the bias, the per-side offsets and the
    gain of the phase inverter that drives it.

    The pairs run on plate-voltage curves that the amplifier model loads after construction. Processing
    never reads a curve that is not there: a selected type without curves outputs silence. */
class ParametricPushPullPentodeCoupledStages
{
public:
    static constexpr double defaultBias = -45.0;
    static constexpr double defaultPhaseInverterGain = -1.06;

    /** The last three arguments are accepted for compatibility and not read. */
    ParametricPushPullPentodeCoupledStages (const PushPullPentodeCoupledStagesComponents& components, PentodeType type,
                                            double sampleRate, double = 0, double = 0, bool = false);

    /** One sample: the phase inverter's input signal around 0 V in, the transformer's output out. */
    double process (double x)
    {
        Pair& pair = pairs[selected];
        if (!pair.stages->hasCurves())
            return 0.0;
        const double offset = typeOffsets[selected] + commonOffset;
        const double pushGrid = bias + x + pushOffset + offset;
        const double pullGrid = phaseInverterGain * x + bias + pullOffset + offset;
        return pair.stages->process (pushGrid, pullGrid);
    }

    /** A block, sample for sample the same as process() (in and out may be the same array). The pull
        side's grid voltages go through `scratch` (count values). */
    void process (const double* in, double* out, double* scratch, int count)
    {
        Pair& pair = pairs[selected];
        if (!pair.stages->hasCurves())
        {
            for (int i = 0; i < count; ++i)
                out[i] = 0.0;
            return;
        }
        const double offset = typeOffsets[selected] + commonOffset;
        const double b = bias, push = pushOffset, pull = pullOffset, gain = phaseInverterGain;
        for (int i = 0; i < count; ++i)
        {
            const double x = in[i];
            scratch[i] = gain * x + b + pull + offset;
            out[i] = b + x + push + offset;
        }
        pair.stages->process (out, scratch, out, count);
    }

    /** Selects a type (an unknown value is ignored); returns whether its curves are loaded. */
    bool setType (PentodeType type);
    PentodeType getType() const { return selected; }
    bool hasCurves (PentodeType type) const;

    void setBias (double volts) { bias = volts; }
    void setPushOffset (double volts) { pushOffset = volts; }
    void setPullOffset (double volts) { pullOffset = volts; }
    void setCommonOffset (double volts) { commonOffset = volts; }
    double getBias() const { return bias; }
    double getPhaseInverterGain() const { return phaseInverterGain; }
    static double getTypeOffset (PentodeType type);

    /** Loads the push and the pull tube's curves of a type (each table x, y of n points, copied).
        Call once per curve kind; a type is ready once both plate-voltage curves are loaded. */
    void initPlateVoltageInterpolators (PentodeType type, const double* pushX, const double* pushY, int pushN,
                                        const double* pullX, const double* pullY, int pullN);

    /** The idle state of a type for the present bias and offsets, computed exactly as process() does
        for a zero input, so silence gives exactly 0 at the output. */
    void setIdleStateFromSettings (PentodeType type);
    /** setIdleStateFromSettings for every type that has curves: after a reset or a bias change, each pair's
        output blocker starts where the present bias puts it at rest. */
    void setIdleStatesFromSettings();

    void setSampleRate (double fs);
    void resetMemory();
    void setCurrentStateAsDefault();

    PushPullPentodeCoupledStages& getStages (PentodeType type) { return *pairs[checked (type)].stages; }
    const PushPullPentodeCoupledStages& getStages (PentodeType type) const { return *pairs[checked (type)].stages; }
    PentodeTube& getPushTube (PentodeType type) { return *pairs[checked (type)].pushTube; }
    PentodeTube& getPullTube (PentodeType type) { return *pairs[checked (type)].pullTube; }

private:
    static int checked (PentodeType type);

    struct Pair
    {
        std::unique_ptr<PentodeTube> pushTube, pullTube;
        std::unique_ptr<PushPullPentodeCoupledStages> stages;
    };

    double sampleRate;
    double bias = defaultBias;
    double pushOffset = 0, pullOffset = 0, commonOffset = 0;
    double phaseInverterGain = defaultPhaseInverterGain;
    PentodeType selected;
    Pair pairs[numPentodeTypes];
    static const double typeOffsets[numPentodeTypes];
};

} // namespace CorvaneLib
