#pragma once

#include <string>
#include <vector>

// The rows of the click table: what a player does to the processor under steady playing, and which of
// the changes are measured. ClickTable makes them from the processor's own lists; ClickPlayer plays them.

/** One thing done to the processor at a block edge, as the window or a host would do it. */
struct ClickAction
{
    enum class Kind
    {
        parameter,  ///< host parameter `first` set to `value`
        preset,     ///< preset `second` of bank `first` selected (as stored in the bank)
        routing,    ///< the routing set to `text` (refused while it is locked, as in the application)
        routingLock, ///< the routing locked to `text`; an empty text unlocks it
        cabinetLock  ///< the cabinet locked to the amplifier model (`value` 1) or free (0)
    };

    Kind kind = Kind::parameter;
    int first = 0;
    int second = 0;
    float value = 0.0f;
    std::string text;
};

/** What changes at one block edge, and the name of the settings it leads to: steady playing is measured
    and kept under that name, so a change can be held against every setting it passes through. */
struct ClickStep
{
    std::vector<ClickAction> actions;
    std::string state;
};

/** A measured change: its steps come one block apart (one step: a single change). */
struct ClickMove
{
    std::string name;
    std::vector<ClickStep> steps;
    /** Not empty: why this change may exceed the bound (it is still measured and shown). */
    std::string exception;
};

/** Settings played until steady, then a series of measured changes, each played until steady in turn. */
struct ClickRow
{
    std::string group; ///< what kind of change, for the summary ("parameter", "routing", "presets", ...)
    std::string name;  ///< the row's settings ("Amp6 Bass, routing Stereo", "bank Ardmoor, routing locked")
    ClickStep setup;
    std::vector<ClickMove> moves;
    /** The signal on the left input only (an instrument plugged into the first input), the right input
        silent; otherwise on both. */
    bool leftInputOnly = false;
};

enum class ClickSignal
{
    sine,   ///< 220 Hz at -20 dBFS
    guitar, ///< a plucked-string model of a guitar, two notes picked in turn
    bass    ///< the same of a bass
};

const char* nameOf (ClickSignal signal);

/** Rows played on one processor, with one signal at one rate. */
struct ClickRun
{
    ClickSignal signal = ClickSignal::sine;
    double rate = 48000.0;
    /** The cabinet renderings done by the microphone worker on its own thread, with the blocks played in
        real time as the audio device would; otherwise the player renders them itself after every block
        (what the worker would have done by then, however loaded the machine). */
    bool cabinetOnWorker = false;
    std::vector<ClickRow> rows;

    std::string describe() const;
};

/** One measured change on one output channel: the loudest 5 ms of energy above 4 kHz from 5 ms before it
    to 30 ms after it, against the loudest 5 ms of steady playing of every setting it passes through. */
struct ClickResult
{
    std::string run;
    std::string group;
    std::string row;
    std::string move;
    int channel = 0;
    double riseDb = 0.0;
    std::string exception;

    /** The bound every change must keep. */
    static constexpr double allowedRiseDb = 3.0;

    bool fails() const { return exception.empty() && ! (riseDb <= allowedRiseDb); }
    /** "bank Ardmoor, routing free: 05 -> 06 | Sine, 48000 Hz | right: +46.0 dB". */
    std::string describe() const;
};
