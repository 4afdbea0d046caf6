// The application processor: a new rate or block size, memory resets and the audio block.
#include "QRVVelmoraQJAudioApplication.h"

#include "application/NonFiniteGuard.h"
#include "OrbalinPluginImpl.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/streams/FileInputStream.h>
#include <corvane_core/tempo/TapTempoCalculator.h>
#include <corvane_core/threads/TaskGroup.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <link.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <system_error>


using P = ApplicationParameters;
using ProcessingMode = Corvane::AudioProcessor::ProcessingMode;

//==============================================================================
// Rate, block size, memory

void QRVVelmoraQJAudioApplication::onSampleRateChange (float rate)
{
    markChainChanged();
    // As long as an amplifier model's own duck for a switch of its circuit (the routing's go down slower).
    for (auto* duck : allDucks())
        duck->setLengths (AmpSimulator::switchDuckOutSeconds, AmpSimulator::switchDuckInSeconds, double (rate));
    for (auto* duck : { &routingInputDuck, &routingReverbDuck, &routingDuck })
        duck->setLengths (routingDuckOutSeconds, AmpSimulator::switchDuckInSeconds, double (rate));
    for (auto* glide : { &inputGlide, &outputGlide })
        glide->setLength (levelGlideMillis, static_cast<double> (rate));
    levelsPlayed = false;
    const int f = static_cast<int> (std::ceil (44100.0 / static_cast<double> (rate) * 4.0));
    const int factor = std::min (oversampler->getMaxOversamplingFactor(), std::max (1, f));

    // The modules share nothing while they take a new rate (lines, kernels and filters of their own), so
    // the heavy ones are configured at the same time.
    Corvane::TaskGroup modules;
    modules.add ([this, rate] {
        for (Corvane::AudioProcessor* module :
             std::initializer_list<Corvane::AudioProcessor*> { tuner.get(), &gateA, &gateB, reverbA.get(),
                                                               reverbB.get(), reverbC.get() })
            module->setSampleRate (rate);
    });
    for (auto* delay : { delayA.get(), delayB.get(), delayC.get() })
        modules.add ([delay, rate] { delay->setSampleRate (rate); });
    modules.add ([this, rate, factor] {
        oversampler->setOversamplingFactor (factor);
        oversampler->setSampleRate (rate);
    });
    modules.add ([this, rate] { cabSimulator->setSampleRate (rate); });
    modules.run();
}

void QRVVelmoraQJAudioApplication::prepareToPlay (double sampleRate, int blockSize)
{
    chainHasPlayed.store (false, std::memory_order_release);
    Corvane::juce_ext::AudioApplication::prepareToPlay (sampleRate, blockSize);
    if (warmUpOnPrepare && blockSize >= 1)
        warmUp (blockSize);
}

namespace
{
/** Reads a byte of every page of the program's code (its own and its libraries'), so code that runs for the
    first time in a block (a model never played before) is mapped already and the audio thread takes no
    page fault on it. */
void mapCodePages()
{
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void*) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
                    continue;
                const auto* from = reinterpret_cast<const volatile unsigned char*> (info->dlpi_addr + segment.p_vaddr);
                for (size_t offset = 0; offset < segment.p_memsz; offset += 4096)
                    static_cast<void> (from[offset]);
            }
            return 0;
        },
        nullptr);
}
} // namespace

void QRVVelmoraQJAudioApplication::warmUp (int blockSize)
{
    mapCodePages();
    // No block runs while the host prepares. Every amplifier model of both channels takes its knobs and
    // recomputes its moved networks now, not in the first block. The models are not run: their knob glides
    // would move on, and the first block would not sound as it does unprepared.
    for (int i = 0; i < oversampler->getProcessors().size(); ++i)
        getAmpSimulator (i).prepareModels();
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer (2, blockSize);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    for (Corvane::AudioProcessor* module : std::initializer_list<Corvane::AudioProcessor*> {
             tuner.get(), &gateA, &gateB, delayA.get(), delayB.get(), delayC.get(), reverbA.get(), reverbB.get(),
             reverbC.get(), cabSimulator.get() })
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            buffer.clear();
            module->processMono (left, left, blockSize);
            buffer.clear();
            module->processStereo (left, right, left, right, blockSize);
        }
        module->resetMemory();
    }
}

void QRVVelmoraQJAudioApplication::onBlockSizeChange (int blockSize)
{
    markChainChanged();
    if (blockSize < 1)
        return;
    Corvane::TaskGroup modules;
    modules.add ([this, blockSize] {
        for (Corvane::AudioProcessor* module : std::initializer_list<Corvane::AudioProcessor*> {
                 tuner.get(), &gateA, &gateB, delayA.get(), delayB.get(), delayC.get(), reverbA.get(), reverbB.get(),
                 reverbC.get(), oversampler.get() })
            module->setBlockSize (blockSize);
    });
    modules.add ([this, blockSize] { cabSimulator->setBlockSize (blockSize); });
    modules.run();
}

void QRVVelmoraQJAudioApplication::onMemoryReset()
{
    markChainChanged();
    // Cleared memory starts the reverbs' modulation again: nothing skipped is left to catch up on.
    quietSamples = 0;
    skippedSamples = 0;
    levelsPlayed = false;
    inputPeakHolder.clear();
    for (Corvane::AudioProcessor* module :
         std::initializer_list<Corvane::AudioProcessor*> { tuner.get(), &gateA, &gateB, delayA.get(), delayB.get(),
                                                           delayC.get(), reverbA.get(), reverbB.get(), reverbC.get(),
                                                           oversampler.get(), cabSimulator.get() })
        module->resetMemory();
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->setMemory (0.0f);
}

//==============================================================================
// The audio block

namespace
{
bool isSilent (const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

float peakOf (const float* samples, int n)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
    return std::max (-range.getStart(), range.getEnd());
}

bool isRunning (const Corvane::AudioProcessor& module)
{
    const auto mode = module.getEffectiveProcessingMode();
    return mode != ProcessingMode::Bypass && mode != ProcessingMode::Mute;
}

/** A meter whose level is zero: zeros leave it there. */
bool isAtRest (const ChainPeakDetector& meter)
{
    return meter.getMemory() == 0.0f;
}

bool isInTemporaryMode (const Corvane::AudioProcessor& module)
{
    const auto mode = module.getEffectiveProcessingMode();
    return mode == ProcessingMode::TemporaryPostMute || mode == ProcessingMode::TemporaryTail;
}
} // namespace

void QRVVelmoraQJAudioApplication::applyGlidingGain (Corvane::SmoothGlide<float>& glide, float* a, float* b, int n)
{
    if (! glide.isGliding())
    {
        juce::FloatVectorOperations::multiply (a, glide.getCurrent(), n);
        if (b != nullptr)
            juce::FloatVectorOperations::multiply (b, glide.getCurrent(), n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float g = glide.next();
        a[i] *= g;
        if (b != nullptr)
            b[i] *= g;
    }
}

std::int64_t QRVVelmoraQJAudioApplication::quietSamplesNeeded() const
{
    int longestDelay = 0;
    for (const auto* delay : { delayA.get(), delayB.get(), delayC.get() })
        longestDelay = std::max ({ longestDelay, delay->getAppliedDelaySamples(), delay->getDelaySamples() });
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    return static_cast<std::int64_t> (std::ceil (rate)) + longestDelay;
}

bool QRVVelmoraQJAudioApplication::mayPlayZeros()
{
    const unsigned changes = chainChanges.load (std::memory_order_acquire);
    if (changes != chainChangesSeen)
    {
        chainChangesSeen = changes;
        quietSamples = 0;
        return false;
    }
    if (! idleSkipEnabled.load (std::memory_order_relaxed) || quietSamples < quietSamplesNeeded())
        return false;
    // A delay gliding to a new time, or a tail being played out after a switch-off, moves on only while
    // processed.
    for (const auto* delay : { delayA.get(), delayB.get(), delayC.get() })
        if ((isRunning (*delay) && delay->getAppliedDelaySamples() != delay->getDelaySamples()) || delay->isSettling())
            return false;
    for (const auto* reverb : { reverbA.get(), reverbB.get(), reverbC.get() })
        if (reverb->isSettling())
            return false;
    if (inputGlide.isGliding() || outputGlide.isGliding())
        return false;
    for (const Corvane::AudioProcessor* module : std::initializer_list<const Corvane::AudioProcessor*> {
             tuner.get(), &gateA, &gateB, delayA.get(), delayB.get(), delayC.get(), reverbA.get(), reverbB.get(),
             reverbC.get(), oversampler.get(), cabSimulator.get() })
        if (isInTemporaryMode (*module))
            return false;
    return ! cabSimulator->isCabinetFading();
}

void QRVVelmoraQJAudioApplication::catchUpSkippedSamples (bool stereo)
{
    if (skippedSamples == 0)
        return;
    // Only the reverbs keep time in silence (their modulation); the right one before the amplifier runs
    // only in stereo.
    for (auto* reverb : { reverbA.get(), reverbB.get(), reverbC.get() })
        if (reverb->getEffectiveProcessingMode() == ProcessingMode::Active && (stereo || reverb != reverbB.get()))
            reverb->advanceSilently (skippedSamples);
    skippedSamples = 0;
}

void QRVVelmoraQJAudioApplication::releaseModelsWithTheirCabinet (int n)
{
    // A model change with the cabinet locked to the amplifier: both amplifiers hold the new model until
    // the new cabinet (rendered off the audio thread) starts fading in, then fade to it for as long as
    // the cabinet's fade lasts, so the new model is never heard through the old cabinet alone.
    modelHold.releaseWithCabinet (n, getSampleRate() > 0.0 ? getSampleRate() : 48000.0);
}

void QRVVelmoraQJAudioApplication::holdPostCabinetDelayIntake (int n)
{
    if (postCabinetDelayWaits)
    {
        bool changing = false;
        for (int i = 0; i < oversampler->getProcessors().size(); ++i)
        {
            auto& amplifier = getAmpSimulator (i);
            changing = changing || amplifier.isFadingBetweenModels() || amplifier.hasHeldSelection() || amplifier.isHoldAskedFor();
        }
        postCabinetDelayWaited += n;
        // At most a second (a held model waits half of that for its cabinet at most).
        const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
        if (! changing || static_cast<double> (postCabinetDelayWaited) >= rate)
            postCabinetDelayWaits = false;
    }
    delayC->holdIntake (postCabinetDelayWaits);
}

void QRVVelmoraQJAudioApplication::applyAmplifierStatus (float value)
{
    for (int i = 0; i < oversampler->getProcessors().size(); ++i)
        getAmpSimulator (i).setParameterValue (AmpSimulator::AmpStatus, value);
}

void QRVVelmoraQJAudioApplication::restAmplifier (int i)
{
    auto& amplifier = getAmpSimulator (i);
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
        amplifier.getAmplifierModel (m).resetMemory();
    for (int k = 0; k < AmpSimulator::numOverdrives; ++k)
        amplifier.getOverdrive (k).onMemoryReset();
}

void QRVVelmoraQJAudioApplication::settleAmplifier (int i)
{
    auto& amplifier = getAmpSimulator (i);
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
    const int chunk = std::min (static_cast<int> (settleScratch.size()), std::max (1, amplifier.getBlockSize()));
    for (auto left = static_cast<long long> (std::ceil (restSettleSeconds * rate * oversampler->getEffectiveOversamplingFactor()));
         left > 0; left -= chunk)
    {
        const int k = static_cast<int> (std::min<long long> (chunk, left));
        std::fill (settleScratch.begin(), settleScratch.begin() + k, 0.0);
        amplifier.processMono (settleScratch.data(), settleScratch.data(), k);
    }
}

void QRVVelmoraQJAudioApplication::applyRouting (int r)
{
    if (r == 2 && playedRouting != 2)
    {
        // The right chain has not run since it last played (the right amplifier only kept up with its
        // knobs): it starts from rest, its input coming up from silence with the left one's. The right
        // amplifier settles at the operating point of its knobs before it is heard, and the resampling
        // filters around it start from rest too: they still hold what it played when the chain last ran
        // in stereo, and would ring it out while the sound comes up.
        for (Corvane::AudioProcessor* module :
             std::initializer_list<Corvane::AudioProcessor*> { &gateB, delayB.get(), reverbB.get() })
            module->resetMemory();
        if (oversampler->getProcessors().size() > 1)
        {
            // With the model the left one plays, not one it held for a cabinet the left no longer waits for
            // (the left took it in place of a fade not yet heard, which the right one, kept current unheard,
            // had ended at once): it would come in with the model before it, and fade over to the held one
            // only with the cabinet.
            modelHold.joinRightToLeft();
            restAmplifier (1);
            settleAmplifier (1);
            oversampler->resetStages (1);
        }
        // So does the right cabinet half, which stood still since: what it held would come out while
        // the output is ducked, unheard there but kept by a delay after the cabinet and echoed later.
        cabSimulator->getMerger (1).resetMemory();
    }
    playedRouting = r;
}

void QRVVelmoraQJAudioApplication::onProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int outs = getTotalNumOutputChannels();

    reporter.report (n, getSampleRate());

    // Memory resets asked for by switching a delay or reverb on, done before the block uses them. A module
    // still fading out (switched off and on again within its fade) is not cleared: it fades back in.
    if (delayMemoryResetRequested.exchange (false, std::memory_order_acq_rel))
    {
        // The delay after the cabinet switched on (with a preset, say) while the amplifier may still change
        // over from the model being left (a model held for its cabinet, a cross-fade): its lines take
        // nothing in until the new model plays alone, or they would keep the old one's sound and echo it
        // into the new one a delay later.
        if (! delayC->isSounding())
        {
            postCabinetDelayWaits = true;
            postCabinetDelayWaited = 0;
        }
        for (auto* delay : { delayA.get(), delayB.get(), delayC.get() })
            delay->prepareToFadeIn();
    }
    if (reverbMemoryResetRequested.exchange (false, std::memory_order_acq_rel))
    {
        for (auto* reverb : { reverbA.get(), reverbB.get(), reverbC.get() })
            reverb->prepareToFadeIn();
        skippedSamples = 0; // their modulation starts again
    }

    handleIncomingMidi (midi);

    if (getPlayHead() != nullptr)
    {
        auto* sync = getHostParameter (P::DelayBpmSync);
        if (sync != nullptr && sync->getValue() >= 0.5f)
        {
            const double before = getPositionInfo().bpm;
            const double now = updateAndGetCurrentPositionInfo().bpm;
            if (! (now == before)) // a NaN counts as a change
            {
                for (auto* delay : { delayA.get(), delayB.get(), delayC.get() })
                    delay->setBpm (static_cast<float> (now));
                quietSamples = 0;
            }
        }
    }

    const int wantedRoute = outs == 1 ? 0 : routing.load (std::memory_order_relaxed);
    const float wantedAmplifierStatus = amplifierStatus.load (std::memory_order_relaxed);
    const float inGain = inputGain.load (std::memory_order_relaxed);
    const float outGain = outputGain.load (std::memory_order_relaxed);
    const bool firstBlock = ! levelsPlayed;
    if (firstBlock)
    {
        // The first block after preparing or a reset plays the levels, the routing and the amplifier
        // switch as they are set.
        levelsPlayed = true;
        chainHasPlayed.store (true, std::memory_order_release);
        inputGlide.reset (inGain);
        outputGlide.reset (outGain);
        playedRouting = wantedRoute;
        for (auto* duck : allDucks())
            duck->open();
    }
    // A new "Amp Status" value that leaves the amplifier as it is (in or out) is handed over at once.
    const bool wantedAmplifierOn = wantedAmplifierStatus >= 0.5f;
    const bool amplifierWaits = ! firstBlock && wantedAmplifierOn != (playedAmplifierStatus >= 0.5f);
    if (! amplifierWaits && wantedAmplifierStatus != playedAmplifierStatus)
    {
        applyAmplifierStatus (wantedAmplifierStatus);
        playedAmplifierStatus = wantedAmplifierStatus;
    }
    const int route = playedRouting;
    const bool stereo = route == 2 && buffer.getNumChannels() >= 2;
    const bool monoToStereo = route == 1 && buffer.getNumChannels() >= 2;
    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;
    const bool twoOut = stereo || monoToStereo;

    // Silence in, after the chain has decayed and while nothing changes: the chain is not run.
    const bool silentInput = isSilent (ch0, n) && (! stereo || isSilent (ch1, n));
    const bool playZeros = silentInput && mayPlayZeros();
    skippingChain.store (playZeros, std::memory_order_relaxed);

    // Input stage. A meter at rest stays at rest over a block of zeros, so its per-sample law is not run
    // then (nor is the held peak raised by zeros).
    if (n >= 1)
    {
        if (! silentInput)
            inputPeakHolder.raise (ch0, n);

        inputGlide.setTarget (inGain);
        applyGlidingGain (inputGlide, ch0, stereo ? ch1 : nullptr, n);

        const bool zerosIn = silentInput && std::isfinite (inGain);
        if (stereo)
        {
            if (! (zerosIn && isAtRest (inputMeterLeft) && isAtRest (inputMeterRight)))
                ChainPeakDetector::rectifyAndProcessPair (inputMeterLeft, ch0, inputMeterRight, ch1, n);
        }
        else
        {
            if (! (zerosIn && isAtRest (inputMeterLeft)))
                inputMeterLeft.rectifyAndProcess (ch0, n);
            inputMeterRight.setMemory (0.0f);
        }
    }
    else if (! stereo)
    {
        inputMeterRight.setMemory (0.0f);
    }

    // Module chain. A routing change takes the chain's input and output down to silence first, the
    // amplifier switched the amplifier's input and output; the change is made at the end of the block
    // that reaches silence, and the sound comes up again from the next one. A chain that comes into play
    // so starts from rest with an input that rises from silence, without a step. The reverb after the
    // cabinet is ducked at its input as well: what reaches it there (a delay's echoes, the cabinet's
    // tail) still sounds at the switch, and its lines would keep the step of the new path and play it
    // back once the sound is up again.
    const bool routeWaits = wantedRoute != playedRouting;
    bool routingSilent = false, amplifierSilent = false;
    if (playZeros)
    {
        juce::FloatVectorOperations::clear (ch0, n);
        if (twoOut)
            juce::FloatVectorOperations::clear (ch1, n);
        skippedSamples += n;
        // Nobody hears the chain: changes are made at once.
        routingSilent = routeWaits;
        amplifierSilent = amplifierWaits;
        for (auto* duck : allDucks())
            duck->open();
    }
    else if (stereo)
    {
        routingInputDuck.apply (routeWaits, ch0, ch1, n);
        releaseModelsWithTheirCabinet (n);
        catchUpSkippedSamples (true);
        tuner->processStereo (ch0, ch1, ch0, ch1, n);
        gateA.processMono (ch0, ch0, n);
        gateB.processMono (ch1, ch1, n);
        delayA->processMono (ch0, ch0, n);
        delayB->processMono (ch1, ch1, n);
        reverbA->processMono (ch0, ch0, n);
        reverbB->processMono (ch1, ch1, n);
        amplifierInputDuck.apply (amplifierWaits, ch0, ch1, n);
        oversampler->processStereo (ch0, ch1, ch0, ch1, n);
        amplifierSilent = amplifierDuck.apply (amplifierWaits, ch0, ch1, n);
        cabSimulator->processStereo (ch0, ch1, ch0, ch1, n);
        holdPostCabinetDelayIntake (n);
        delayC->processStereo (ch0, ch1, ch0, ch1, n);
        routingReverbDuck.apply (routeWaits, ch0, ch1, n);
        reverbC->processStereo (ch0, ch1, ch0, ch1, n);
    }
    else
    {
        routingInputDuck.apply (routeWaits, ch0, nullptr, n);
        releaseModelsWithTheirCabinet (n);
        catchUpSkippedSamples (false);
        tuner->processMono (ch0, ch0, n);
        gateA.processMono (ch0, ch0, n);
        delayA->processMono (ch0, ch0, n);
        reverbA->processMono (ch0, ch0, n);
        amplifierInputDuck.apply (amplifierWaits, ch0, nullptr, n);
        oversampler->processMono (ch0, ch0, n);
        amplifierSilent = amplifierDuck.apply (amplifierWaits, ch0, nullptr, n);
        if (oversampler->getProcessors().size() > 1) // the right amplifier keeps up with its knobs
            getAmpSimulator (1).keepChangesCurrent();
        cabSimulator->processMono (ch0, ch0, n);
        holdPostCabinetDelayIntake (n);
        if (monoToStereo)
        {
            // One path whether the delay plays or not, so switching or moving it changes nothing at a block
            // edge and its fade is heard: switched off, it copies the signal to both sides, which the
            // reverb's stereo path takes exactly as its mono-to-stereo path would.
            delayC->processMonoToStereo (ch0, ch0, ch1, n);
            routingReverbDuck.apply (routeWaits, ch0, ch1, n);
            reverbC->processStereo (ch0, ch1, ch0, ch1, n);
        }
        else
        {
            delayC->processMono (ch0, ch0, n);
            routingReverbDuck.apply (routeWaits, ch0, nullptr, n);
            reverbC->processMono (ch0, ch0, n);
        }
    }

    if (! playZeros)
    {
        routingSilent = routingDuck.apply (routeWaits, ch0, twoOut ? ch1 : nullptr, n);
        const float peak = twoOut ? std::max (peakOf (ch0, n), peakOf (ch1, n)) : peakOf (ch0, n);
        quietSamples = silentInput && peak < quietPeak ? quietSamples + n : 0;
    }

    // Output stage.
    outputGlide.setTarget (outGain);
    applyGlidingGain (outputGlide, ch0, twoOut ? ch1 : nullptr, n);
    const bool zerosOut = playZeros && std::isfinite (outGain);
    if (n >= 1)
    {
        if (twoOut)
        {
            if (! (zerosOut && isAtRest (outputMeterLeft) && isAtRest (outputMeterRight)))
                ChainPeakDetector::rectifyAndProcessPair (outputMeterLeft, ch0, outputMeterRight, ch1, n);
        }
        else if (! (zerosOut && isAtRest (outputMeterLeft)))
        {
            outputMeterLeft.rectifyAndProcess (ch0, n);
        }
    }
    if (! twoOut)
        outputMeterRight.setMemory (outputMeterLeft.getMemory());

    // Non-finite guard: only the bad samples of a channel whose sum is not finite become silence.
    if (n >= 1)
    {
        bool bad = NonFiniteGuard::silenceNonFinite (ch0, n);
        if (twoOut && NonFiniteGuard::silenceNonFinite (ch1, n))
            bad = true;
        if (bad)
            resetMemory();
    }

    if (! twoOut && outs == 2 && ch1 != nullptr)
        juce::FloatVectorOperations::copy (ch1, ch0, n);

    if (routingSilent)
        applyRouting (wantedRoute);
    if (amplifierSilent)
    {
        // Switched in, the models start from rest under the duck, not from the state they were left in.
        // Either way the resampling filters around them start from rest: they hold what the models put
        // out until the silence (a clean model's tail, its output at the duck's foot), and that would ring
        // out of them, over a path that now runs otherwise, while the sound comes up again.
        if (wantedAmplifierOn)
            for (int i = 0; i < oversampler->getProcessors().size(); ++i)
                restAmplifier (i);
        oversampler->resetStages();
        applyAmplifierStatus (wantedAmplifierStatus);
        playedAmplifierStatus = wantedAmplifierStatus;
    }
}
