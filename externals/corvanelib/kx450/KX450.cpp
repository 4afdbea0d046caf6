#include <kx450/KX450.h>

#include <framework/DeviceMath.h>
#include <framework/KnobTaper.h>
#include <framework/ScopedFlushToZero.h>
#include <kx450/KX450DiodeModels.h>

#include <algorithm>
#include <cmath>

namespace CorvaneLib
{

KX450::KX450 (float rate)
    : AudioProcessorLite<double> (rate, numRows)
    , clipper (KX450DiodeModels::shockleyModel)
{
    auto circuit = std::make_unique<KX450ToneLevelCircuit> (rate);
    toneLevel = std::make_unique<FilterParameterChangeSmoother<double, KX450ToneLevelCircuit>> (std::move (circuit));

    clipper.setSymmetric (true);
    clipper.setInputConductance (1.0 / gainLegResistor);
    clipper.setFeedbackCapacitance (feedbackCapacitor);
    updateRateConstants();
    updateClipperConductances();
    restoreInputBuffer();
    restoreOutputBuffer();
}

KX450::~KX450() = default;

double KX450::feedbackResistanceFor (float drive)
{
    return 51000.0 + 1e6 * static_cast<double> (KnobTaper::audioUnlimited (drive));
}

// The first guesses extrapolate the junction voltage; after a huge input step that could start the
// junction volts above any current the circuit can carry, where Newton descends one thermal voltage per
// step. No base-emitter voltage of these buffers exceeds this start value.
static constexpr double maximumStartVoltage = 0.9;

double KX450::limitedJunctionStep (double vbeOld, double vbeNew)
{
    // Far up the exponential a plain Newton step overshoots and then crawls back one e-fold per step;
    // a rising junction voltage therefore moves on the logarithm of the step (as circuit simulators limit
    // p-n junctions). The converged point is the same: the limit only acts on steps much larger than VT.
    constexpr double vt = 1.0 / inverseThermalVoltage;
    constexpr double critical = 0.74; // VT ln(VT / (sqrt(2) Is))
    if (vbeNew > critical && vbeNew - vbeOld > 2.0 * vt)
    {
        if (vbeOld > 0.0)
        {
            const double argument = 1.0 + (vbeNew - vbeOld) * inverseThermalVoltage;
            return argument > 0.0 ? vbeOld + vt * std::log (argument) : critical;
        }
        return vt * std::log (vbeNew * inverseThermalVoltage);
    }
    return vbeNew;
}

double KX450::emitterCurrent (double vbe, double& derivative)
{
    const double e = DeviceMath::guardedExp (vbe * inverseThermalVoltage);
    derivative = transistorSaturationCurrent * inverseThermalVoltage * e;
    return transistorSaturationCurrent * (e - 1.0);
}

void KX450::updateRateConstants()
{
    const double fs = static_cast<double> (sampleRate);
    inputCapacitorK = 2.0 * fs * inputCapacitor;
    inputCouplingK = 2.0 * fs * inputCouplingCapacitor;
    gainLegK = 2.0 * fs * gainLegCapacitance;
    outputCouplingK = 2.0 * fs * outputCouplingCapacitor;
    const double r = fs / highPassCornerRadians;
    highPassCoefficient = r / (1.0 + r);
    clipper.setSampleRate (fs);
}

void KX450::updateClipperConductances()
{
    clipper.setFeedbackConductance (1.0 / feedbackResistance);
    gainLegK = 2.0 * static_cast<double> (sampleRate) * gainLegCapacitance;
}

void KX450::onSampleRateChange (float rate)
{
    sampleRate = rate;
    updateRateConstants();
    toneLevel->setSampleRate (rate);
}

void KX450::onParameterValueChange (int index, float value)
{
    switch (index)
    {
        case 0:
            setStatus (statusFromValue (value));
            break;
        case 1:
            if (std::isfinite (value))
            {
                feedbackResistance = feedbackResistanceFor (value);
                updateClipperConductances();
            }
            break;
        case 2:
            toneLevel->setTargetValue (0, value);
            break;
        case 3:
            toneLevel->setTargetValue (1, value);
            break;
        case 4:
            clipper.setSymmetric (! (value >= 0.5f));
            break;
        case 5:
            gainLegCapacitance = value >= 0.5f ? 9.4e-8 : 4.7e-8;
            updateClipperConductances();
            break;
        default:
            break;
    }
}

double KX450::settledEmitterVoltage()
{
    // Is (exp ((bias - Ve) / VT) - 1) = Ve / 10 kOhm; the emitter and load conductances of both buffers
    // are equal, and at rest no current flows through the coupling capacitors.
    static_assert (inputEmitterConductance == outputEmitterConductance, "one rest point for both buffers");
    static const double settled = [] {
        double ve = idleEmitterVoltage;
        for (int i = 0; i < 60; ++i)
        {
            double dI;
            const double residual = emitterCurrent (biasVoltage - ve, dI) - inputEmitterConductance * ve;
            const double next = ve + residual / (dI + inputEmitterConductance);
            if (next == ve)
                break;
            ve = next;
        }
        return ve;
    }();
    return settled;
}

void KX450::restoreInputBuffer()
{
    inputBuffer = InputBufferState();
    inputBuffer.emitter = settledEmitterVoltage();
    inputBuffer.junction.restore (biasVoltage - inputBuffer.emitter);
}

void KX450::restoreOutputBuffer()
{
    outputBuffer = OutputBufferState();
    outputBuffer.capacitorVoltage = settledEmitterVoltage();
    outputBuffer.junction.restore (biasVoltage - outputBuffer.capacitorVoltage);
}

void KX450::clearClipper()
{
    clipperState = ClipperState();
    clipper.resetMemory();
}

void KX450::onMemoryReset()
{
    restoreInputBuffer();
    highPass = HighPassState();
    clearClipper();
    restoreOutputBuffer();
    toneLevel->resetMemory();
}

double KX450::runInputBuffer (double x)
{
    auto& st = inputBuffer;
    const double Ga = inputSeriesConductance, Gb = biasConductance, K = inputCapacitorK;

    // The 27 nF input capacitor (trapezoidal companion), 1 kΩ to the base and 510 kΩ to the bias; the
    // base draws no current.
    const double vb = (Ga * st.inputCapacitorCurrent + K * Ga * (x - st.previousInput + st.node)
                       + (K + Ga) * Gb * biasVoltage)
                      / (Ga * Gb + K * (Ga + Gb));
    const double node = vb + (vb - biasVoltage) * Gb / Ga;
    const double inputCurrent = K * ((node - x) - (st.node - st.previousInput)) - st.inputCapacitorCurrent;

    // Emitter node: transistor current = emitter resistor current + coupling capacitor current, where the
    // capacitor feeds the output node with 10 kΩ to the bias. The output node follows the emitter
    // linearly, so Newton runs on the emitter voltage alone.
    const double Kc = inputCouplingK, Go = inputOutputConductance, Ge = inputEmitterConductance;
    const double previousCapacitorVoltage = st.emitter - st.output;
    const double outputSlope = Kc / (Kc + Go);
    auto outputFor = [&] (double ve) {
        return (Kc * (ve - previousCapacitorVoltage) - st.couplingCapacitorCurrent + Go * biasVoltage) / (Kc + Go);
    };

    double ve = vb - std::min (st.junction.guess(), maximumStartVoltage);
    int steps = 0;
    while (steps < newtonSteps)
    {
        ++steps;
        double dI;
        const double ie = emitterCurrent (vb - ve, dI);
        const double vo = outputFor (ve);
        const double residual = ie - Ge * ve - Go * (vo - biasVoltage);
        const double slope = -dI - Ge - Go * outputSlope;
        const double next = vb - limitedJunctionStep (vb - ve, vb - (ve - residual / slope));
        const double delta = ve - next;
        ve = next;
        if (std::abs (delta) <= newtonTolerance)
            break;
    }
    lastSolveCounts.inputBuffer = steps;

    const double vo = outputFor (ve);
    const double couplingCurrent = Go * (vo - biasVoltage);
    if (! std::isfinite (vo) || ! std::isfinite (ve) || ! std::isfinite (inputCurrent) || ! std::isfinite (node))
    {
        // Nothing non-finite may stay in the buffer: back to the idle point, which the high-pass reads
        // as silence.
        restoreInputBuffer();
        return biasVoltage;
    }

    st.node = node;
    st.inputCapacitorCurrent = inputCurrent;
    st.previousInput = x;
    st.emitter = ve;
    st.output = vo;
    st.couplingCapacitorCurrent = couplingCurrent;
    st.junction.push (vb - ve);
    return vo;
}

double KX450::runClipper (double y)
{
    auto& st = clipperState;
    const double G = 1.0 / gainLegResistor;

    // Gain leg: 4.7 kΩ from the inverting input (held at y by the op-amp) to the capacitor.
    const double vj = (gainLegK * st.gainLegVoltage + y * G + st.gainLegCurrent) / (gainLegK + G);

    // Newton starts from the output extrapolated through the last three samples.
    double vc = 3.0 * (st.previousOutput - st.secondPreviousOutput) + st.thirdPreviousOutput;
    lastSolveCounts.clipper = clipper.solve (vj, y, vc);
    if (! std::isfinite (vc))
    {
        clearClipper();
        return 0.0;
    }

    st.gainLegCurrent = gainLegK * (vj - st.gainLegVoltage) - st.gainLegCurrent;
    st.gainLegVoltage = vj;
    clipper.updateCompanion (y, vc);
    st.thirdPreviousOutput = st.secondPreviousOutput;
    st.secondPreviousOutput = st.previousOutput;
    st.previousOutput = vc;
    return vc;
}

double KX450::runOutputBuffer (double vb)
{
    auto& st = outputBuffer;
    const double K = outputCouplingK, Gs = seriesOutputConductance, GL = loadConductance;
    const double Ge = outputEmitterConductance;
    const double denominator = K * (GL + Gs) + Gs * GL;
    const double outputSlope = Gs * K / denominator;
    auto outputFor = [&] (double ve) { return Gs * (K * (ve - st.capacitorVoltage) - st.capacitorCurrent) / denominator; };

    double ve = vb - std::min (st.junction.guess(), maximumStartVoltage);
    int steps = 0;
    while (steps < newtonSteps)
    {
        ++steps;
        double dI;
        const double ie = emitterCurrent (vb - ve, dI);
        const double residual = ie - Ge * ve - GL * outputFor (ve);
        const double slope = -dI - Ge - GL * outputSlope;
        const double next = vb - limitedJunctionStep (vb - ve, vb - (ve - residual / slope));
        const double delta = ve - next;
        ve = next;
        if (std::abs (delta) <= newtonTolerance)
            break;
    }
    lastSolveCounts.outputBuffer = steps;

    const double vout = outputFor (ve);
    const double u = ve - vout * (1.0 + GL / Gs);
    const double i = K * (u - st.capacitorVoltage) - st.capacitorCurrent;
    if (! std::isfinite (vout) || ! std::isfinite (u) || ! std::isfinite (i))
    {
        restoreOutputBuffer();
        return 0.0;
    }
    st.capacitorVoltage = u;
    st.capacitorCurrent = i;
    st.output = vout;
    st.junction.push (vb - ve);
    return vout;
}

double KX450::processSample (double x)
{
    const double vo1 = runInputBuffer (x);

    const double y = highPassCoefficient * (highPass.previousOutput + vo1 - highPass.previousInput);
    highPass.previousInput = vo1;
    highPass.previousOutput = y;

    const double vc = runClipper (y);
    const double vb2 = toneLevel->process (vc) + biasVoltage;
    return runOutputBuffer (vb2);
}

void KX450::onProcessMono (double* in, double* out, int n)
{
    ScopedFlushToZero flushToZero;
    for (int i = 0; i < n; ++i)
        out[i] = processSample (in[i]);
}

} // namespace CorvaneLib
