/*
 * Plays a signal through an impulse response loaded from a file, with level, filters, delay, pan
 * and phase around it. A path arrives as metadata, is checked when requested and read when set,
 * and the resulting kernel goes to the chains of two pairs: the live pair and the consolidator's
 * render pair. Parameters go to both pairs as well, so the render pair can stand for the live one.
 * Switching Consolidate on renders that pair's whole response into four kernels, and the audio
 * callbacks then convolve with these instead of running the live pair. Each callback cuts its
 * block into pieces that fit the temporary buffers.
 */
#include <models/Sorvan.h>

#include <corvane_core/audio/AudioFile.h>
#include <corvane_core/files/File.h>
#include <corvane_dsp/OneShotResampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace Corvane
{

const String Sorvan::Metadata::IRPath ("IRPath");

namespace
{
Range<float> linear (float minimum, float maximum)
{
    return Range<float> { minimum, maximum, ScaleType::linear, 0.0f, 0.0f, true, true };
}

String slotName (const char* base, int slot)
{
    return String (base) + String (slot, "%i");
}

/** Only regular files are opened: a FIFO would block the reading thread and a device never ends. */
bool isRegularFile (const std::string& path)
{
    // stat() follows symbolic links, so a link to a regular file passes.
    struct stat status {};
    return ::stat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode);
}

Result refusal (const String& path, const char* tail)
{
    return Result (false, String ("File: ") + path + tail, 0);
}
} // namespace

int Sorvan::Metadata::getSlotId (const String& key)
{
    if (! key.startsWith (IRPath))
        return -1;
    // The rest of the key has to be a number up to its last character: "IRPath0" gives 0, while
    // "IRPath" alone and "IRPath0;" give -1. The first pass checks this, the second reads the
    // integer.
    const std::string rest = key.substring (IRPath.length()).toStdString();
    {
        std::istringstream stream (rest);
        double number = 0.0;
        stream >> number;
        if (stream.fail() || ! stream.eof())
            return -1;
    }
    std::istringstream stream (rest);
    long long slot = 0;
    stream >> slot;
    if (stream.fail() || slot < -1 || slot > 1000000)
        return -1;
    return static_cast<int> (slot);
}

//==============================================================================
Sorvan::Consolidator::Consolidator()
    : renderPair (44100.0f)
{
    // The render pair sees a single impulse, so a delay has to be fully in force from the first
    // sample and not still fading in.
    renderPair.getLeft().setDelayCrossfadeEnabled (false);
    renderPair.getRight().setDelayCrossfadeEnabled (false);
    // Unit impulses, so that a block size change before the first consolidation has something to
    // rebuild.
    for (auto& kernel : kernels)
        kernel.assign (Convolver::dirac, Convolver::dirac + 64);
}

void Sorvan::Consolidator::publish (int slot, const float* kernel, int length, float threshold)
{
    // The new kernel is prepared in the convolver the audio side is not using. Everything that
    // touches spare has to come before publish(), after which the audio side may pick it up.
    auto& spare = slots[slot].getSpare();
    spare.setKernelAndBlockSize (kernel, length, blockSize, threshold);
    spare.resetMemory();
    // Keeps a copy of the kernel as the convolver holds it, from which setBlockSize() can rebuild
    // the slot without rendering again.
    kernels[slot].assign (spare.getKernel(), spare.getKernel() + spare.getKernelLength());
    slots[slot].publish();
}

void Sorvan::Consolidator::consolidate()
{
    constexpr int length = maxFrames;
    // One block as long as the longest response, so a single call below captures all of it.
    renderPair.setBlockSize (length);
    // Sound left over from an earlier rendering would otherwise end up in the response.
    renderPair.resetMemory();
    std::vector<float> impulse (static_cast<size_t> (length), 0.0f);
    // A unit impulse at the input makes the output the impulse response of everything in the pair:
    // kernel, filters, delay and gains.
    impulse[0] = 1.0f;
    std::vector<float> response (static_cast<size_t> (length), 0.0f);
    renderPair.processMono (impulse.data(), response.data(), length);

    // Happens for instance when the pair is muted, or its output gain is 0; an all-zero kernel
    // then keeps the consolidated route silent too.
    const bool silent = std::all_of (response.begin(), response.end(), [] (float s) { return s == 0.0f; });
    if (silent)
    {
        for (int slot = 0; slot < 4; ++slot)
            publish (slot, Convolver::zero, 64, 0.0f);
    }
    else
    {
        // Slots 0 and 1 hold the same unweighted response. Mono uses slot 0; mono to stereo and
        // dual mono use both.
        publish (0, response.data(), length, 1.0e-6f);
        publish (1, response.data(), length, 1.0e-6f);
        // The stereo route spreads as the live pair's own stereo processing does: the left input through
        // the left chain weighted 1 - pan, the right input through the right chain weighted pan.
        const float pan = renderPair.getPan();
        std::vector<float> weighted (response);
        for (auto& s : weighted)
            s *= 1.0f - pan;
        // With pan 0.25 slot 2 gets the response times 0.75 and slot 3 gets it times 0.25.
        publish (2, weighted.data(), length, 1.0e-6f);
        for (size_t i = 0; i < weighted.size(); ++i)
            weighted[i] = response[i] * pan;
        publish (3, weighted.data(), length, 1.0e-6f);
    }
    for (auto& slot : slots)
        slot.getInUse().resetMemory();
}

void Sorvan::Consolidator::setBlockSize (int n)
{
    if (n == blockSize || n < 1)
        return;
    blockSize = n;
    for (int slot = 0; slot < 4; ++slot)
    {
        // A copy, because publish() rewrites kernels[slot] and must not be handed a pointer into
        // it.
        const std::vector<float> kernel (kernels[slot]);
        publish (slot, kernel.data(), static_cast<int> (kernel.size()), 1.0e-6f);
    }
}

//==============================================================================
Sorvan::Sorvan (const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> (name, 11, 2, 2, sampleRate)
    , livePair (sampleRate)
{
    livePair.setSampleRate (sampleRate);
    // The consolidator builds its pair at 44.1 kHz, so it has to be brought to the host rate
    // before any kernel or filter is set.
    consolidator.getRenderPair().setSampleRate (sampleRate);

    const int slot = 0;
    registerParameter (Status, slotName ("Status", slot), 1.0f, linear (0.0f, 1.0f));
    registerParameter (InputLevel, slotName ("Input Level", slot), 0.5f, linear (-18.0f, 18.0f));
    registerParameter (Resonance, slotName ("Resonance", slot), 0.0f, linear (0.0f, 100.0f));
    registerParameter (HPFFrequency, slotName ("HPF Frequency", slot), 0.0f, linear (10.0f, 400.0f));
    registerParameter (LPFFrequency, slotName ("LPF Frequency", slot), 1.0f, linear (6000.0f, 22000.0f));
    registerParameter (Delay, slotName ("Delay", slot), 0.0f,
                       Range<float> { 0.0f, 20.0f, ScaleType::skewSlowStart, 9.0f, 0.0f, true, true });
    registerParameter (Panning, slotName ("Panning", slot), 0.0f, linear (-100.0f, 100.0f));
    registerParameter (OutputLevel, slotName ("Output Level", slot), 0.5f, linear (0.0f, 1.0f));
    registerParameter (Phase, slotName ("Phase", slot), 0.0f, linear (0.0f, 1.0f));
    registerParameter (Solo, slotName ("Solo", slot), 0.0f, linear (0.0f, 1.0f));
    registerMetadata (Metadata::IRPath + String (slot, "%i"), Variant (String ("")));
    registerParameter (Consolidate, "Consolidate", 0.0f, linear (0.0f, 1.0f));
    // Every chain takes the state the parameters describe (filters off at their defaults, no path).
    reloadProgram();
    applyActivity();
}

Sorvan::~Sorvan() = default;

// Applies one change to the live and the render chains alike. A setting that reached only one pair
// would make the consolidated sound differ from the live one.
template <typename Function>
void Sorvan::forEachChain (Function&& f)
{
    f (livePair.getLeft());
    f (livePair.getRight());
    f (consolidator.getRenderPair().getLeft());
    f (consolidator.getRenderPair().getRight());
}

void Sorvan::applyActivity()
{
    // Solo wins over status: a slot that is switched off still plays when soloed. Otherwise it is
    // muted rather than bypassed, so no dry signal comes through.
    const bool plays = solo || status;
    const auto mode = plays ? ProcessingMode::Active : ProcessingMode::Mute;
    livePair.setProcessingMode (mode);
    consolidator.getRenderPair().setProcessingMode (mode);
}

void Sorvan::installKernel (const float* kernel, int length)
{
    forEachChain ([&] (DualChannel::Chain& chain) { chain.setKernel (kernel, length); });
}

void Sorvan::installDirac()
{
    loadedKernel.clear();
    forEachChain ([] (DualChannel::Chain& chain) { chain.setDiracKernel(); });
}

void Sorvan::onParameterValueChange (int index, float x)
{
    if (index == Consolidate)
    {
        const bool on = x >= 0.5f;
        // Renders only on the step from off to on, and before the flag is stored, so the audio
        // thread does not switch to kernels that are not ready. Later parameter changes reach the
        // chains but not these kernels until Consolidate is switched off and on again.
        if (on && ! consolidated.load())
            consolidator.consolidate();
        consolidated.store (on);
        return;
    }
    if (index < 0 || index >= 10)
        return;
    // v is the value in the parameter's own unit, x the normalised one. Some cases below pass x on
    // purpose: resonance, pan and output gain go to the chains as 0..1.
    const float v = getParameterRange (index).getValueFor (x);
    switch (index % 10)
    {
        case Status:
            status = x >= 0.5f;
            applyActivity();
            break;
        case InputLevel:
        {
            // Decibels to a linear factor: the default x = 0.5 is 0 dB and gives 1, while 6 dB
            // gives about 2.
            const float g = std::pow (10.0f, v * 0.05f);
            forEachChain ([g] (DualChannel::Chain& c) { c.setInputGain (g); });
            break;
        }
        case Resonance:
            forEachChain ([x] (DualChannel::Chain& c) { c.setResonance (x); });
            break;
        case HPFFrequency:
            // The lowest setting switches the high-pass off instead of running it at 10 Hz;
            // likewise the low-pass is off at its highest setting.
            forEachChain ([x, v] (DualChannel::Chain& c) { c.setHighPass (v, x != 0.0f); });
            break;
        case LPFFrequency:
            forEachChain ([x, v] (DualChannel::Chain& c) { c.setLowPass (v, x != 1.0f); });
            break;
        case Delay:
            forEachChain ([v] (DualChannel::Chain& c) { c.setDelayInMillis (v); });
            break;
        case Panning:
            // The pan goes on as 0..1, the form in which consolidate() uses it for its weights 1 -
            // pan and pan.
            livePair.setPan (x);
            consolidator.getRenderPair().setPan (x);
            break;
        case OutputLevel:
            forEachChain ([x] (DualChannel::Chain& c) { c.setOutputGain (x); });
            break;
        case Phase:
            forEachChain ([x] (DualChannel::Chain& c) { c.setPhaseInverted (x >= 0.5f); });
            break;
        case Solo:
            solo = x >= 0.5f; // one slot: turning a solo on clears the others, which leaves only this one
            applyActivity();
            break;
        default:
            break;
    }
}

// Serves two callers: with a null kernel it only checks the file, with a vector it also fills it.
// On a late refusal the vector may already hold samples, so callers must use it only when the
// result is OK.
Result Sorvan::readImpulseResponse (const String& text, float hostRate, std::vector<float>* kernel)
{
    const File file (text);
    const String& path = file.getFullPath();
    if (! file.exists())
        return refusal (path, " does not exist");
    const std::string native = path.toStdString();
    if (! isRegularFile (native))
        return refusal (path, " is not a valid audio format");

    AudioFile audio;
    // This first load rejects unsuitable formats and rates before any samples are read.
    if (audio.Load (native.c_str(), 0, maxFrames, true) != 0 || audio.GetRate() < minFileRate
        || audio.GetRate() > maxFileRate)
        return refusal (path, " is not a valid audio format");
    if (audio.GetChannels() < 1 || audio.GetSize() < 1)
        return refusal (path, " is empty");
    // The header alone does not prove the samples can be read: read them, so that a damaged file is
    // refused here instead of silently becoming a unit impulse.
    if (audio.Load (native.c_str(), 0, maxFrames, false) != 0 || audio.GetRate() < minFileRate
        || audio.GetRate() > maxFileRate)
        return refusal (path, " is not a valid audio format");
    const float* source = audio.GetSafePt (0, false);
    const int frames = static_cast<int> (std::min<unsigned int> (audio.GetSize(), maxFrames));
    if (source == nullptr || frames < 1 || audio.GetChannels() < 1)
        return refusal (path, " is empty");
    // A silent file is refused because the scaling at the end divides by the sum of the absolute
    // samples.
    if (std::all_of (source, source + frames, [] (float s) { return s == 0.0f; }))
        return refusal (path, " is empty");
    if (kernel == nullptr)
        return Result::OK;

    const unsigned int fileRate = audio.GetRate();
    const unsigned int hostRateWhole = hostRate > 0.0f ? static_cast<unsigned int> (hostRate) : 0u;
    // An unknown host rate leaves the samples at the file's rate.
    if (fileRate == hostRateWhole || hostRateWhole == 0u)
        kernel->assign (source, source + frames);
    else
    {
        // Ratio and product in single precision: 4800 frames of 48 kHz at 44.1 kHz make 4410 (not 4409.99...),
        // so the kernel has 4411 taps.
        const float ratio = static_cast<float> (hostRateWhole) / static_cast<float> (fileRate);
        const float product = static_cast<float> (frames) * ratio;
        const double n = std::floor (static_cast<double> (product));
        // The limit is applied while the length is still a double, so a large ratio cannot
        // overflow the int.
        const int length = static_cast<int> (std::min (n + 1.0, static_cast<double> (maxKernelLength)));
        kernel->assign (static_cast<size_t> (length), 0.0f);
        OneShotResampler::resample (source, frames, kernel->data(), length, static_cast<float> (fileRate),
                                    static_cast<float> (hostRateWhole));
    }

    auto& k = *kernel;
    // Finds the positions of the highest and lowest sample, the first one when several are equal;
    // their order decides the polarity below.
    size_t largest = 0, smallest = 0;
    double absoluteSum = 0.0;
    for (size_t i = 0; i < k.size(); ++i)
    {
        if (k[i] > k[largest])
            largest = i;
        if (k[i] < k[smallest])
            smallest = i;
        absoluteSum += std::fabs (static_cast<double> (k[i]));
    }
    // The negated comparison also catches a sum that is not a number, which a damaged or
    // non-finite sample would cause.
    if (! (absoluteSum > 0.0) || ! std::isfinite (absoluteSum))
        return refusal (path, " is empty");
    // Brings the absolute sum to 4 and flips the kernel when its lowest sample comes before its
    // highest. For -1, 0.5, 0.5 the sum is 2 and the scale -2, which gives 2, -1, -1.
    const double scale = (smallest < largest ? -4.0 : 4.0) / absoluteSum;
    for (auto& s : k)
        s = static_cast<float> (static_cast<double> (s) * scale);
    return Result::OK;
}

Result Sorvan::onMetadataValueChangeRequested (const String& key, const Variant& value)
{
    if (! key.startsWith (Metadata::IRPath))
        return Result (false, String ("Unknown Metadata key: ") + key, 0);
    // No path is a valid request: it unloads the response.
    if (value.isNull() || (value.isString() && value.stringValue().isNullOrEmpty()))
        return Result::OK;
    if (! value.isString())
        return refusal (String (""), " does not exist");
    // Checks only and changes no chain, so a refused path leaves the sound as it is.
    return readImpulseResponse (value.stringValue(), getSampleRate(), nullptr);
}

void Sorvan::onMetadataValueChange (const String& key, const Variant& value)
{
    // Only slot 0 exists here; keys for other slots, and malformed ones, are ignored.
    if (Metadata::getSlotId (key) != 0)
        return;
    if (value.isNull() || ! value.isString() || value.stringValue().isNullOrEmpty())
    {
        installDirac();
        return;
    }
    std::vector<float> kernel;
    // The file may have changed since the request was checked. If it cannot be read now, a unit
    // impulse replaces the old response.
    if (! readImpulseResponse (value.stringValue(), getSampleRate(), &kernel).isOK())
    {
        installDirac();
        return;
    }
    // The chains have to be given the new kernel before the swap, after which the local vector
    // holds the previous one.
    installKernel (kernel.data(), static_cast<int> (kernel.size()));
    loadedKernel.swap (kernel);
}

void Sorvan::onSampleRateChange (float rate)
{
    livePair.setSampleRate (rate);
    consolidator.getRenderPair().setSampleRate (rate);
    // The kernel was resampled for the old rate, so the path is set again to have the file read
    // and converted for the new one. The pairs already run at the new rate by then.
    const String key = Metadata::IRPath + String (0, "%i");
    const Variant current (getMetadataValue (key));
    setMetadataValue (key, current);
}

void Sorvan::ensureTempBuffersSize (int blockSize)
{
    // The three buffers are sized together, so one capacity speaks for all. They only grow; a
    // smaller block keeps the larger buffers.
    if (inputCopies.getCapacity() >= blockSize)
        return;
    inputCopies.setBlockSize (blockSize);
    leftOutput.setBlockSize (blockSize);
    rightOutput.setBlockSize (blockSize);
}

void Sorvan::onBlockSizeChange (int n)
{
    ensureTempBuffersSize (n);
    livePair.setBlockSize (n);
    consolidator.setBlockSize (n);
}

void Sorvan::onMemoryReset()
{
    livePair.resetMemory();
    for (int i = 0; i < 4; ++i)
        consolidator.getSlot (i).getInUse().resetMemory();
}

void Sorvan::onRoutingModeChange (RoutingMode::Value) {}

template <typename Route>
void Sorvan::inPieces (int n, Route&& route)
{
    // Lets a block be longer than the buffers: with a capacity of 512, 1200 samples are handled as
    // 512, 512 and 176.
    const int piece = inputCopies.getCapacity();
    for (int done = 0; done < n; done += piece)
        route (done, std::min (piece, n - done));
}

void Sorvan::onProcessMono (float* in, float* out, int n)
{
    float* copy = inputCopies.getBuffer (0);
    if (consolidated.load (std::memory_order_relaxed))
    {
        auto& slot = consolidator.getSlot (0);
        // Taken once per call, ahead of the pieces, so the whole block is convolved with the same
        // kernel.
        slot.acquireLatest();
        inPieces (n, [&] (int offset, int count) {
            std::memcpy (copy, in + offset, sizeof (float) * static_cast<size_t> (count));
            slot.getInUse().process (copy, out + offset, count);
        });
        return;
    }
    float* left = leftOutput.getBuffer (0);
    inPieces (n, [&] (int offset, int count) {
        std::memcpy (copy, in + offset, sizeof (float) * static_cast<size_t> (count));
        livePair.processMono (copy, left, count);
        std::memcpy (out + offset, left, sizeof (float) * static_cast<size_t> (count));
    });
}

void Sorvan::onProcessMonoToStereo (float* in, float* outL, float* outR, int n)
{
    float* copy = inputCopies.getBuffer (0);
    if (consolidated.load (std::memory_order_relaxed))
    {
        auto& slotL = consolidator.getSlot (0);
        auto& slotR = consolidator.getSlot (1);
        slotL.acquireLatest();
        slotR.acquireLatest();
        inPieces (n, [&] (int offset, int count) {
            // The second convolver still needs the input after the first has written outL, which
            // may be the same buffer as in.
            std::memcpy (copy, in + offset, sizeof (float) * static_cast<size_t> (count));
            slotL.getInUse().process (copy, outL + offset, count);
            slotR.getInUse().process (copy, outR + offset, count);
        });
        return;
    }
    float* left = leftOutput.getBuffer (0);
    float* right = rightOutput.getBuffer (0);
    inPieces (n, [&] (int offset, int count) {
        std::memcpy (copy, in + offset, sizeof (float) * static_cast<size_t> (count));
        livePair.processMonoToStereo (copy, left, right, count);
        std::memcpy (outL + offset, left, sizeof (float) * static_cast<size_t> (count));
        std::memcpy (outR + offset, right, sizeof (float) * static_cast<size_t> (count));
    });
}

void Sorvan::onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n)
{
    // Slots 2 and 3 carry the pan weights, matching the stereo route of the live pair.
    processTwoInputs (2, 3, &DualChannel::processStereo, inL, inR, outL, outR, n);
}

void Sorvan::onProcessStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n)
{
    // Slots 0 and 1 carry no pan weights, so each input keeps its full level in its own output.
    processTwoInputs (0, 1, &DualChannel::processStereoToDualMono, in1, in2, out1, out2, n);
}

void Sorvan::processTwoInputs (int firstSlot,
                               int secondSlot,
                               PairRoute liveRoute,
                               float* in1,
                               float* in2,
                               float* out1,
                               float* out2,
                               int n)
{
    float* copyL = inputCopies.getBuffer (0);
    float* copyR = inputCopies.getBuffer (1);
    // Read once, so a switch during the block cannot send some pieces through the kernels and
    // others through the live pair.
    const bool useConsolidated = consolidated.load (std::memory_order_relaxed);
    auto& slotL = consolidator.getSlot (firstSlot);
    auto& slotR = consolidator.getSlot (secondSlot);
    if (useConsolidated)
    {
        slotL.acquireLatest();
        slotR.acquireLatest();
    }
    float* left = leftOutput.getBuffer (0);
    float* right = rightOutput.getBuffer (0);
    inPieces (n, [&] (int offset, int count) {
        // Both inputs are saved before anything is written, since an output may share its buffer
        // with either of them. A missing second input is replaced by the first.
        std::memcpy (copyL, in1 + offset, sizeof (float) * static_cast<size_t> (count));
        std::memcpy (copyR, (in2 != nullptr ? in2 : in1) + offset, sizeof (float) * static_cast<size_t> (count));
        if (useConsolidated)
        {
            slotL.getInUse().process (copyL, out1 + offset, count);
            slotR.getInUse().process (copyR, out2 + offset, count);
            return;
        }
        (livePair.*liveRoute) (copyL, copyR, left, right, count);
        std::memcpy (out1 + offset, left, sizeof (float) * static_cast<size_t> (count));
        std::memcpy (out2 + offset, right, sizeof (float) * static_cast<size_t> (count));
    });
}

} // namespace Corvane
