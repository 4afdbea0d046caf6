#pragma once

#include <framework/AudioProcessorLite.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/CathodyneStage.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/FullyBypassedCathodeTriodeStage.h>
#include <framework/HalfBypassedCathodeTriodeStage.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>

#include <uberschall/UberschallInputFilter.h>
#include <uberschall/UberschallInterstage12Clean.h>
#include <uberschall/UberschallInterstage12Lead.h>
#include <uberschall/UberschallInterstage23Lead.h>
#include <uberschall/UberschallInterstage34Lead.h>
#include <uberschall/UberschallLinearizedPowerAmpClean.h>
#include <uberschall/UberschallLinearizedPowerAmpLead.h>
#include <uberschall/UberschallTonestackClean.h>
#include <uberschall/UberschallTonestackLead.h>

#include <memory>

namespace CorvaneLib
{

/** Circuit model of a two-channel (clean and lead) guitar amplifier: a shared input network and first
    triode, per channel its own triodes, coupling networks and tone stack, then a shared cathodyne
    phase inverter, a linearised power-amplifier network per channel and a push-pull pentode output
    stage run on precomputed curves (EL34, 6L6GC or KT88).

    Rows: 0 "Status", 1 "Channel", 2..7 the clean knobs, 8..14 the lead knobs, 15..17 the bias rows,
    18 "Pentodes Type". Everything is built in the constructor; rate changes, resets, parameter changes
    and processing allocate nothing. Operations must not overlap processing; the owner arranges that. */
class Uberschall : public AudioProcessorLite<double>
{
public:
    static constexpr int numRows = 19;
    static constexpr double outputGain = 7.5e-4;

    enum Row
    {
        statusRow = 0,
        channelRow,
        cleanGainRow,
        cleanBassRow,
        cleanMidsRow,
        cleanTrebleRow,
        cleanPresenceRow,
        cleanVolumeRow,
        leadGainRow,
        leadBassRow,
        leadMidsRow,
        leadTrebleRow,
        leadPresenceRow,
        leadVolumeRow,
        leadShapeRow,
        biasMainRow,
        biasPushRow,
        biasPullRow,
        pentodesTypeRow
    };

    using LeadInterstage12Wrapper = FilterFactorizerWrapper<double, UberschallInterstage12Lead, 6>;
    using LeadTonestackWrapper = FilterFactorizerWrapper<double, UberschallTonestackLead, 5>;
    using CleanTonestackWrapper = FilterFactorizerWrapper<double, UberschallTonestackClean, 6>;
    using CleanPowerAmpWrapper = FilterFactorizerWrapper<double, UberschallLinearizedPowerAmpClean, 7>;
    using LeadPowerAmpWrapper = FilterFactorizerWrapper<double, UberschallLinearizedPowerAmpLead, 7>;

    explicit Uberschall (float sampleRate);
    ~Uberschall() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    int getChannel() const { return channel; }

    // Inspection (tests and benchmarks)
    const UberschallInputFilter& getInputFilter() const { return *inputFilter; }
    const UberschallInterstage12Clean& getCleanInterstage12() const { return *cleanInterstage12; }
    const LeadInterstage12Wrapper& getLeadInterstage12() const { return *leadInterstage12; }
    const UberschallInterstage23Lead& getLeadInterstage23() const { return *leadInterstage23; }
    const UberschallInterstage34Lead& getLeadInterstage34() const { return *leadInterstage34; }
    const LeadTonestackWrapper& getLeadTonestack() const { return *leadTonestack; }
    const CleanTonestackWrapper& getCleanTonestack() const { return *cleanTonestack; }
    const CleanPowerAmpWrapper& getCleanPowerAmp() const { return *cleanPowerAmp; }
    const LeadPowerAmpWrapper& getLeadPowerAmp() const { return *leadPowerAmp; }
    const FullyBypassedCathodeTriodeStage& getV1() const { return *v1; }
    const FullyBypassedCathodeTriodeStage& getCleanV2() const { return *cleanV2; }
    const FullyBypassedCathodeTriodeStage& getLeadV2() const { return *leadV2; }
    const HalfBypassedCathodeTriodeStage& getLeadV3() const { return *leadV3; }
    const CathodeFollowerUnbypassedCathodeInputStage& getLeadV4() const { return *leadV4; }
    const CathodyneStage& getPhaseInverter() const { return *phaseInverter; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const { return *powerStage; }

protected:
    void onProcessMono (double* in, double* out, int n) override;

    /** Knob moves store their positions only; the networks they move recompute here, once each, before a
        block's first sample (a preset moving many knobs costs one recomputation per network). */
    void applyDeferredParameters();

private:
    void createInterstageFilters();
    void createTonestacks();
    void loadPowerStageCurves();

    /** Longest stretch run stage by stage (the scratch arrays' length). */
    static constexpr int chunkSize = 64;

    // Each stage runs over the whole stretch (in place in x) before the next one, so every stage keeps its
    // state in registers and the processor overlaps the recursions of neighbouring samples.
    void processClean (double* x, int count);
    void processLead (double* x, int count);

    std::unique_ptr<FullyBypassedCathodeTriodeStage> v1, leadV2, cleanV2;
    std::unique_ptr<HalfBypassedCathodeTriodeStage> leadV3;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> leadV4;
    std::unique_ptr<CathodyneStage> phaseInverter;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    std::unique_ptr<UberschallInterstage12Clean> cleanInterstage12;
    std::unique_ptr<LeadInterstage12Wrapper> leadInterstage12;
    std::unique_ptr<UberschallInterstage23Lead> leadInterstage23;
    std::unique_ptr<UberschallInterstage34Lead> leadInterstage34;
    std::unique_ptr<UberschallInputFilter> inputFilter;
    std::unique_ptr<CleanPowerAmpWrapper> cleanPowerAmp;
    std::unique_ptr<LeadPowerAmpWrapper> leadPowerAmp;
    std::unique_ptr<LeadTonestackWrapper> leadTonestack;
    std::unique_ptr<CleanTonestackWrapper> cleanTonestack;

    int channel = 0;
    bool cleanInterstagePending = false;
    double scratch[chunkSize] = {};
};

} // namespace CorvaneLib
