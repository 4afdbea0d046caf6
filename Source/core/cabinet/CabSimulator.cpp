#include <core/cabinet/CabSimulator.h>

#include <corvane_core/threads/TaskGroup.h>

#include <algorithm>
#include <cmath>

using namespace Corvane;

const String CabSimulator::Metadata::Cab1IRPath ("IRPath");
const String CabSimulator::Metadata::Cab1InternalCabinetModel ("InternalCabinet");
const String CabSimulator::Metadata::AmpLock ("AmpLock");
const String CabSimulator::Metadata::Cab2IRPath ("IRPath2");
const String CabSimulator::Metadata::Cab2InternalCabinetModel ("InternalCabinet2");

namespace
{
Range<float> linear (float minimum, float maximum)
{
    return Range<float> { minimum, maximum, ScaleType::linear, 0.0f, 0.0f, true, true };
}

/** The engine parameter a slot parameter (offset 1..9 within its slot) drives, or -1. */
int engineParameterFor (int offset)
{
    static const int map[10] = { -1, Talvik4::X, Talvik4::Y, Talvik4::Z, Talvik4::W, Talvik4::HPF, Talvik4::LPF,
                                 Talvik4::Resonance, Talvik4::Phase, Talvik4::Level };
    return offset >= 0 && offset < 10 ? map[offset] : -1;
}

/** The convolver parameter a slot parameter drives, or -1 (the microphone has no counterpart). */
int convolverParameterFor (int offset)
{
    static const int map[10] = { -1, -1, -1, -1, -1, Sorvan::HPFFrequency, Sorvan::LPFFrequency, Sorvan::Resonance,
                                 Sorvan::Phase, Sorvan::InputLevel };
    return offset >= 0 && offset < 10 ? map[offset] : -1;
}

String textOf (const Variant& value)
{
    return value.isString() ? value.stringValue() : String ("");
}
} // namespace

CabSimulator::CabSimulator (float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> ("CabSimulator", NumParameters, 2, 2, sampleRate)
{
    // The engines (the first use builds the cabinet library) and the convolvers share nothing while
    // they are built, so they are built at the same time.
    Corvane::TaskGroup builds;
    for (auto& engine : engines)
        builds.add ([&engine, sampleRate] {
            engine = std::make_unique<Talvik4> (Singleton<CabinetHandler>::getInstance().getGrid(), sampleRate);
        });
    const char* names[4] = { "Convolver1L", "Convolver1R", "Convolver2L", "Convolver2R" };
    for (int i = 0; i < 4; ++i)
        builds.add ([this, &names, i, sampleRate] { convolvers[i] = std::make_unique<Sorvan> (names[i], sampleRate); });
    builds.run();
    leftMerger = std::make_unique<Merger> (2, 2, sampleRate);
    rightMerger = std::make_unique<Merger> (2, 2, sampleRate);
    // A balance change glides; a slot that was silent runs unheard for a while first, so it comes in
    // from a running convolution instead of from silence.
    leftMerger->setGainGlide (balanceGlideMillis, balancePrimeMillis);
    rightMerger->setGainGlide (balanceGlideMillis, balancePrimeMillis);

    for (auto& engine : engines)
        engine->setParameterRange (Talvik4::Level, linear (-36.0f, 0.0f));
    for (auto& convolver : convolvers)
        convolver->setParameterRange (Sorvan::InputLevel, linear (-18.0f, 18.0f));

    registerMetadata (Metadata::Cab1IRPath, Variant (String ("")));
    registerMetadata (Metadata::Cab1InternalCabinetModel, Variant (String ("Cab 1")));
    registerMetadata (Metadata::AmpLock, Variant (false));
    registerMetadata (Metadata::Cab2IRPath, Variant (String ("")));
    registerMetadata (Metadata::Cab2InternalCabinetModel, Variant (String ("Cab 1")));

    registerParameter (CabStatus, "Cab Status", 1.0f, linear (0.0f, 1.0f));
    registerParameter (CabModel, "Cab Model", 0.0f, linear (0.0f, 1.0f));
    const char* slotNames[2][9] = {
        { "Cab Mic X", "Cab Mic Y", "Cab Mic Z", "Cab Mic W", "Cab HPF", "Cab LPF", "Cab Resonance", "Cab Phase",
          "Cab Level" },
        { "Cab2 Mic X", "Cab2 Mic Y", "Cab2 Mic Z", "Cab2 Mic W", "Cab2 HPF", "Cab2 LPF", "Cab2 Resonance",
          "Cab2 Phase", "Cab2 Level" }
    };
    const float defaults[9] = { 0.3f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f };
    const Range<float> ranges[9] = { linear (0, 1), linear (0, 1), linear (0, 1), linear (0, 1), linear (20, 400),
                                     linear (4000, 22050), linear (0, 1), linear (0, 1), linear (0, 1) };
    for (int slot = 0; slot < 2; ++slot)
    {
        const int first = slot == 0 ? CabMicX : Cab2MicX;
        if (slot == 1)
            registerParameter (Cab2Model, "Cab2 Model", 0.0f, linear (0.0f, 1.0f));
        for (int k = 0; k < 9; ++k)
            registerParameter (first + k, slotNames[slot][k], defaults[k], ranges[k]);
    }
    registerParameter (Balance, "Balance", 0.0f, linear (0.0f, 1.0f));

    for (int i = 0; i < 4; ++i)
        sources[i] = std::make_unique<CabSlotSource> (engines[i].get(), sampleRate);
    leftMerger->setProcessor (0, sources[0].get());
    leftMerger->setProcessor (1, sources[2].get());
    rightMerger->setProcessor (0, sources[1].get());
    rightMerger->setProcessor (1, sources[3].get());

    cabinetShare.setLength (statusFadeMillis, static_cast<double> (sampleRate));
    for (auto& d : dry)
        d.assign (512, 0.0f);

    reloadProgram();
    for (auto& engine : engines)
        engine->renderNow(); // the default microphone positions, before any processing
}

CabSimulator::~CabSimulator()
{
    rightMerger.reset();
    leftMerger.reset();
    for (auto& source : sources)
        source.reset();
    for (auto& convolver : convolvers)
        convolver.reset();
    for (auto& engine : engines)
        engine.reset();
}

template <typename Function>
void CabSimulator::forEachSlotProcessor (Function&& f)
{
    for (auto& engine : engines)
        f (static_cast<AudioProcessor&> (*engine));
    for (auto& convolver : convolvers)
        f (static_cast<AudioProcessor&> (*convolver));
}

void CabSimulator::onParameterValueChange (int index, float v)
{
    if (index == CabStatus)
    {
        setProcessingMode (v >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
        return;
    }
    if (index == CabModel || index == Cab2Model)
    {
        const int slot = index == CabModel ? 0 : 1;
        for (int channel = 0; channel < 2; ++channel)
        {
            const int i = slot * 2 + channel;
            sources[i]->choose (v >= 0.5f ? static_cast<AudioProcessor*> (convolvers[i].get())
                                          : static_cast<AudioProcessor*> (engines[i].get()));
        }
        return;
    }
    if (index == Balance)
    {
        leftMerger->setGains (1.0f - v, v);
        rightMerger->setGains (1.0f - v, v);
        return;
    }
    if (index < 0 || index >= NumParameters)
        return;
    const int slot = index < Cab2Model ? 0 : 1;
    const int offset = index - (slot == 0 ? CabModel : Cab2Model);
    const int engineIndex = engineParameterFor (offset);
    if (engineIndex < 0)
        return;
    engines[slot * 2]->setParameterValue (engineIndex, v);
    engines[slot * 2 + 1]->setParameterValue (engineIndex, v);
    const int convolverIndex = convolverParameterFor (offset);
    if (convolverIndex < 0)
        return;
    convolvers[slot * 2]->setParameterValue (convolverIndex, v);
    convolvers[slot * 2 + 1]->setParameterValue (convolverIndex, v);
}

Result CabSimulator::onMetadataValueChangeRequested (const String& key, const Variant& value)
{
    const String convolverKey = Sorvan::Metadata::IRPath + String (0, "%i");
    if (key == Metadata::Cab1IRPath)
        return convolvers[0]->isMetadataValueChangeAllowed (convolverKey, value);
    if (key == Metadata::Cab2IRPath)
        return convolvers[2]->isMetadataValueChangeAllowed (convolverKey, value);
    if (key == Metadata::Cab1InternalCabinetModel || key == Metadata::Cab2InternalCabinetModel)
    {
        const String id = textOf (value);
        if (Singleton<CabinetHandler>::getInstance().getBuiltInIrs().containsKey (id))
            return Result::OK;
        return Result (false, String ("Cabinet named '") + id + "' does not exist", 0);
    }
    return Result::OK;
}

void CabSimulator::onMetadataValueChange (const String& key, const Variant& value)
{
    const String convolverKey = Sorvan::Metadata::IRPath + String (0, "%i");
    if (key == Metadata::Cab1IRPath || key == Metadata::Cab2IRPath)
    {
        const int slot = key == Metadata::Cab1IRPath ? 0 : 1;
        convolvers[slot * 2]->setMetadataValue (convolverKey, value);
        convolvers[slot * 2 + 1]->setMetadataValue (convolverKey, value);
        return;
    }
    if (key == Metadata::Cab1InternalCabinetModel || key == Metadata::Cab2InternalCabinetModel)
    {
        const int slot = key == Metadata::Cab1InternalCabinetModel ? 0 : 1;
        const auto& library = Singleton<CabinetHandler>::getInstance();
        // An id the library does not hold (only reachable past the change request) keeps the filter.
        const float* filter = library.getFilter (textOf (value));
        if (filter == nullptr || filter == slotFilters[slot])
            return; // an unchanged cabinet is neither rendered again nor reset
        const bool first = slotFilters[slot] == nullptr;
        slotFilters[slot] = filter;
        for (int channel = 0; channel < 2; ++channel)
        {
            Talvik4& engine = *engines[slot * 2 + channel];
            // The first cabinet is set while the block is built; every later one is rendered on the
            // microphone worker and faded in like a microphone move, so playing never pauses.
            if (first)
                engine.setPostProcessingFilter (filter, library.getFilterLength());
            else
                engine.setPostProcessingFilterCrossfaded (filter, library.getFilterLength());
        }
    }
}

bool CabSimulator::renderPendingChanges()
{
    bool any = false;
    for (auto& engine : engines)
        any = engine->renderPendingChanges() || any;
    return any;
}

void CabSimulator::forEachSlotProcessorAtOnce (const std::function<void (AudioProcessor&)>& f)
{
    // The engines and convolvers share nothing while they are configured (each its own kernels, lines and
    // files), so they are configured at the same time.
    Corvane::TaskGroup group;
    forEachSlotProcessor ([&group, &f] (AudioProcessor& p) { group.add ([&p, &f] { f (p); }); });
    group.run();
}

void CabSimulator::onSampleRateChange (float rate)
{
    // Every engine and convolver takes the rate now (a convolver loads its file again at the new rate),
    // so that putting one into a merger slot later configures and loads nothing.
    forEachSlotProcessorAtOnce ([rate] (AudioProcessor& p) { p.setSampleRate (rate); });
    leftMerger->setSampleRate (rate);
    rightMerger->setSampleRate (rate);
    cabinetShare.setLength (statusFadeMillis, static_cast<double> (rate));
}

void CabSimulator::onBlockSizeChange (int n)
{
    if (n < 1)
        return;
    forEachSlotProcessorAtOnce ([n] (AudioProcessor& p) { p.setBlockSize (n); });
    leftMerger->setBlockSize (n);
    rightMerger->setBlockSize (n);
    for (auto& d : dry)
        if (d.size() < static_cast<size_t> (n))
            d.assign (static_cast<size_t> (n), 0.0f);
}

bool CabSimulator::isCabinetFading()
{
    for (int i = 0; i < 4; ++i)
    {
        Talvik4& engine = *engines[i];
        if (sources[i]->isChanging() || (sources[i]->getPlaying() == &engine && engine.getCores().isCrossfading()))
            return true;
    }
    return false;
}

bool CabSimulator::isCabinetChangeOnItsWay()
{
    // The left engines answer for both channels: they take the same changes, and the right ones do not
    // run while the chain plays mono. A slot muted by the balance takes its change only when it sounds.
    for (int slot = 0; slot < 2; ++slot)
    {
        Talvik4& engine = *engines[slot * 2];
        if (sources[slot * 2]->getChosen() == &engine && leftMerger->getGain (slot) != 0.0f && engine.isChangeOnItsWay())
            return true;
    }
    return false;
}

double CabSimulator::getCabinetFadeSecondsLeft()
{
    double left = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        Talvik4& engine = *engines[i];
        auto& cores = engine.getCores();
        // A core still warming up is not heard yet: its fade has not begun.
        if (sources[i]->getPlaying() == &engine && cores.isCrossfading() && ! cores.isWarmingUp()
            && engine.getSampleRate() > 0.0f)
            left = std::max (left, static_cast<double> (cores.getCrossfadeLength() - cores.getCrossfadePosition())
                                       / static_cast<double> (engine.getSampleRate()));
    }
    return left;
}

void CabSimulator::onMemoryReset()
{
    leftMerger->resetMemory();
    rightMerger->resetMemory();
    playedSinceReset = false;
}

void CabSimulator::onProcessMono (float* in, float* out, int n)
{
    processFaded (in, nullptr, out, nullptr, n, 1.0f);
}

void CabSimulator::onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n)
{
    processFaded (inL, inR, outL, outR, n, 1.0f);
}

void CabSimulator::onProcessMonoBypass (float* in, float* out, int n)
{
    processFaded (in, nullptr, out, nullptr, n, 0.0f);
}

void CabSimulator::onProcessStereoBypass (float* inL, float* inR, float* outL, float* outR, int n)
{
    processFaded (inL, inR, outL, outR, n, 0.0f);
}

void CabSimulator::processFaded (float* inL, float* inR, float* outL, float* outR, int n, float share)
{
    if (n < 1)
        return;
    if (! playedSinceReset)
    {
        // Nothing has been heard since the block was built or reset: it starts as it is set.
        playedSinceReset = true;
        cabinetShare.reset (share);
    }
    cabinetShare.setTarget (share);
    const int channels = inR != nullptr ? 2 : 1;
    float* ins[2] = { inL, inR };
    float* outs[2] = { outL, outR };
    Merger* mergers[2] = { leftMerger.get(), rightMerger.get() };
    if (! cabinetShare.isGliding() && cabinetShare.getCurrent() == 1.0f)
    {
        for (int c = 0; c < channels; ++c)
            mergers[c]->processMono (ins[c], outs[c], n);
        return;
    }
    // Switched off or fading: the cabinets keep running on the input, so they are heard again from a
    // running state; their output is weighed against the dry signal.
    const int piece = static_cast<int> (dry[0].size());
    for (int done = 0; done < n; done += piece)
    {
        const int count = std::min (piece, n - done);
        for (int c = 0; c < channels; ++c)
        {
            std::copy (ins[c] + done, ins[c] + done + count, dry[c].data());
            mergers[c]->processMono (ins[c] + done, outs[c] + done, count);
        }
        if (! cabinetShare.isGliding() && cabinetShare.getCurrent() == 0.0f)
        {
            // Off: the dry signal alone (nothing the cabinets hold, not even a bad sample, reaches it).
            for (int c = 0; c < channels; ++c)
                std::copy (dry[c].data(), dry[c].data() + count, outs[c] + done);
            continue;
        }
        if (! cabinetShare.isGliding())
        {
            const float g = cabinetShare.getCurrent();
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < count; ++i)
                    outs[c][done + i] = outs[c][done + i] * g + dry[c][static_cast<size_t> (i)] * (1.0f - g);
            continue;
        }
        for (int i = 0; i < count; ++i)
        {
            const float g = cabinetShare.next();
            for (int c = 0; c < channels; ++c)
                outs[c][done + i] = outs[c][done + i] * g + dry[c][static_cast<size_t> (i)] * (1.0f - g);
        }
    }
}
