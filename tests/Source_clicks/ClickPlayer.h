#pragma once

#include "ClickRows.h"

#include <support/ClickFigure.h>
#include <support/PluckedString.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace juce
{
class ScopedJuceInitialiser_GUI;
}
namespace Corvane
{
class Program;
}
class QRVVelmoraQJAudioApplication;

/** The application processor as shipped (two inputs, two outputs, routing unlocked), playing a test signal
    on both inputs (or the left only) block by block, and playing click-table rows on it: it keeps the running energy above
    4 kHz of each output channel, so any 5 ms window of a row can be measured afterwards. The factory banks'
    presets are kept as loaded (the noise gate off in all of them, so a steady note passes unchanged) and
    restored before every row, whatever the rows before set. */
class ClickPlayer
{
public:
    static constexpr int blockSize = 256;

    ClickPlayer (ClickSignal signal, double rate, bool cabinetOnWorker);
    ~ClickPlayer();

    QRVVelmoraQJAudioApplication& get() { return *processor; }

    /** Plays the row; one result per measured change and output channel. */
    std::vector<ClickResult> play (const ClickRow& row);

private:
    void apply (const ClickAction& action);
    void apply (const ClickStep& step);
    void settleCabinets();
    void playBlocks (long long blocks);
    void playMillis (double millis);
    long long now() const { return static_cast<long long> (energy[0].size()) - 1; }
    long long samples (double millis) const;
    /** The loudest 5 ms window starting in [from, to) of a channel, above a floor of -120 dBFS per sample. */
    double loudestWindow (int channel, long long from, long long to) const;
    /** How long the signal takes to repeat itself: 100 ms of the sine (many periods), two picks. */
    double periodMillis() const;
    /** Steady playing: the loudest window over one period of the signal, just played. */
    std::array<double, 2> steadyWindows() const;
    float nextInput();

    double rate;
    ClickSignal signal;
    bool cabinetOnWorker;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
    std::vector<std::vector<Corvane::Program>> storedBanks;
    Corvane::Testing::PluckedString plucked;
    long long position = 0;
    std::array<Corvane::Testing::HighPass4k, 2> highPass;
    std::array<std::vector<double>, 2> energy; ///< running sums of each channel's squared high-passed output
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::chrono::steady_clock::time_point started;
    long long blocksPlayed = 0;
    bool leftInputOnly = false;
};
