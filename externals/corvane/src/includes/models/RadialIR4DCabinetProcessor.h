#pragma once

#include <corvane_audio/dsp/IRCabinetProcessor.h>
#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/math/Range.h>
#include <corvane_core/memory/Uncopyable.h>
#include <corvane_dsp/FFTConvolver.h>
#include <corvane_dsp/ImpulseResponseResampler.h>

#include <vector>

namespace Corvane
{

/** A cabinet sound made from a microphone position.

    The microphone sits on a square pad in front of the speaker; with two further controls (z and w) the
    position is a point of a four-dimensional grid of measured impulse responses (radius from the pad
    centre, side, z, w). The 16 responses around the point are blended, optionally filtered (the grid's
    own filter and a correction filter set by the owner), brought to the host rate and handed as the
    kernel to an IRCabinetProcessor, which does the convolution and the tone controls. The z coordinate
    also sets a delay (the microphone's distance) and the position may set the level.

    Rendering runs on the thread that changes the position; the audio path is the cabinet's.
*/
class RadialIR4DCabinetProcessor : public SpecializedAudioProcessor<float>, private Uncopyable
{
public:
    /** The grid of impulse responses. The table holds na x nc x nd x nr pointers to ns samples each,
        entry ((radius x na + side) x nd + z) x nr + w. The record owns the table, not the samples. */
    struct IRHandler
    {
        IRHandler (int nc, int na, int nd, int nr, int ns, float sampleRate);
        virtual ~IRHandler();
        IRHandler (const IRHandler&) = delete;
        IRHandler& operator= (const IRHandler&) = delete;

        int getTableSize() const { return tableSize; }
        static int indexOf (int radius, int side, int z, int w, int na, int nd, int nr)
        {
            return ((radius * na + side) * nd + z) * nr + w;
        }

        int nc, na, nd, nr, ns;
        float sampleRate;
        const float** table = nullptr;
        const float* postFilter = nullptr; // optional filter kernel of ns samples
        bool distanceDelay = false;
        float zMin = 0.0f, zMax = 0.0f;
        float radiusGainSlope = 0.0f, zGainSlope = 0.0f, wGainSlope = 0.0f;
        float gainOffset = 0.0f;

    private:
        int tableSize = 0;
    };

    using Cabinet = IRCabinetProcessor<float, InstructionSetSSE2>;

    RadialIR4DCabinetProcessor (const IRHandler& grid, float sampleRate, float padSize, float padOriginX,
                                float padOriginY);
    ~RadialIR4DCabinetProcessor() override;

    /** Pad position from normalised coordinates x, y in -1..1 (y up), then a new rendering. */
    void setPadPosition (float x, float y);
    void setZ (float z);
    void setW (float w);
    void setPosition (float x, float y, float z, float w);

    /** Recomputes the cell, the weights and the impulse response. */
    void refreshState();
    /** Renders the impulse response of the current weights and hands it to the cabinet. */
    void refreshIR();

    /** The correction filter applied to every rendering (at most ns samples; trailing samples below 1e-6
        dropped while more than 64 remain). Renders anew. */
    void setPostProcessingFilter (const float* kernel, int length);
    /** The same filter taken for the next rendering, without rendering now. */
    void loadPostProcessingFilter (const float* kernel, int length);

    /** Writes into output (ns samples) the minimum-phase filter that makes the rendering at x, y (pad
        coordinates -1..1), z, w take the magnitude of target. Any correction filter set before is
        dropped; the position is restored afterwards. */
    void getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target, int targetLength,
                                                                  float x, float y, float z, float w);

    Cabinet& getCabinet() { return cabinet; }
    const IRHandler& getIRHandler() const { return *grid; }

    // State, for owners and tests.
    float getPadX() const { return padX; }
    float getPadY() const { return padY; }
    float getRadius() const { return radius; }
    float getAngle() const { return angle; }
    float getZ() const { return z; }
    float getW() const { return w; }
    const float* getWeights() const { return weights; }
    /** Grid indices of a corner of the current cell (k = 0..15; bits radius 1, side 2, z 4, w 8). */
    void getCornerIndices (int k, int& radiusIndex, int& sideIndex, int& zIndex, int& wIndex) const;
    const float* getRenderBuffer() const { return renderBuffer.data(); }
    /** The kernel most recently given to the cabinet and its length. */
    const float* getLastKernel() const { return lastKernel; }
    int getLastKernelLength() const { return lastKernelLength; }
    float getLastDelayMillis() const { return lastDelayMillis; }

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int n) override;
    void onMemoryReset() override;
    void onProcessMono (float* input, float* output, int n) override;

private:
    void copyRenderSettings();
    /** Length of the kernel a rendering gives at the current rate. */
    int getLongestKernel() const;
    void setGridFilter();
    void refreshWeights();

    float padSize, padOriginX, padOriginY;
    float padX, padY;
    int radiusIndex0 = 0, radiusIndex1 = 1, sideIndex0 = 0, sideIndex1 = 1, zIndex0 = 0, zIndex1 = 1, wIndex0 = 0,
        wIndex1 = 1;
    float radius = 0.0f, angle = 0.0f, z = 0.0f, w = 0.0f;
    float weights[16] = { 0.5f, 0.0f, 0.5f };
    bool distanceDelay = false;
    Range<float> zRange { 0.0f, 1.0f, ScaleType::linear, 0.0f, 0.0f, true, true };
    float radiusGainSlope = 0.0f, zGainSlope = 0.0f, wGainSlope = 0.0f, gainOffset = 0.0f;
    const IRHandler* grid;
    std::vector<float> renderBuffer;
    std::vector<float> resampleBuffer;
    int bufferCapacity = 0;
    Cabinet cabinet;
    ImpulseResponseResampler resampler; // built for the grid's rate and the host rate when either changes
    FFTConvolver<float> postProcessingConvolver;
    FFTConvolver<float> gridFilterConvolver;
    const float* lastKernel = nullptr;
    int lastKernelLength = 0;
    float lastDelayMillis = 0.0f;
};

} // namespace Corvane
