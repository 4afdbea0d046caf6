#pragma once

#include "ClickRows.h"

#include <random>
#include <string>
#include <vector>

class QRVVelmoraQJAudioApplication;

/** The click table, made from the processor's own lists: its host parameters (each jumped 0.2 <-> 0.8 and
    0 <-> 1 in every routing, with the cabinet off and on, a switch also toggled every block; the
    amplifier's switch with every model), its routings (every ordered pair), its amplifier models (every
    ordered pair, cabinet free and locked), and its factory banks (consecutive presets, presets one block
    apart, seeded random pairs and a preset every block, with the routing as the presets carry it and
    locked). Every row is played with the sine, the guitar and the bass at 44.1 and 48 kHz; the preset and
    routing rows also with the cabinet rendered on its worker, in real time.

    full() is the whole table (the benchmark set's runner); sample() a seeded part of it small enough for
    the tests, that still has every parameter, every routing pair and every bank in it. */
class ClickTable
{
public:
    explicit ClickTable (QRVVelmoraQJAudioApplication& processor);

    std::vector<ClickRun> full() const;
    std::vector<ClickRun> sample (unsigned seed) const;

    /** The signals and rates of the table's runs, in the order full() and sample() give them. */
    static std::vector<ClickRun> runs();

    /** Presets of the bank named, the routing locked to `routing` (empty: as the presets carry it), played
        in the moves given (each a list of preset places, the first the preset the move starts from, the
        rest one block apart), from the first move's first preset: sequences the seeded sample may not
        reach. An empty row for a bank the processor does not have. */
    ClickRow presetMovesRow (const std::string& bankName, const std::string& routing,
                             const std::vector<std::vector<int>>& moves) const;

private:
    struct Parameter
    {
        int index;
        std::string name;
        bool isSwitch;
        /** The settings that make the parameter heard (its module on, its amplifier model selected). */
        std::vector<ClickAction> context;

        bool turnsCabinetOn() const;
    };
    struct Bank
    {
        std::string name;
        int presets;
    };

    enum Moves
    {
        wideJumps = 1,   ///< 0.2 -> 0.8 -> 0.2
        fullJumps = 2,   ///< 0 -> 1 -> 0
        everyBlock = 4,  ///< a switch toggled every block for half a second
        allMoves = 7
    };
    /** The list with the amplifier's switch once for each model (its sound when it comes and goes is
        the model's). */
    std::vector<Parameter> withEveryModel (const std::vector<Parameter>& list) const;
    /** The base of the parameter rows: the first preset of the first bank in the routing, with every
        module switched off (so what a change does is not hidden in an amplifier's or an effect's sound;
        the stomp boxes' master switch on), the cabinet aside when cabinetOn (its low-pass keeps the steady note's treble low, as in play). */
    std::vector<ClickAction> cleanChain (int routing, bool cabinetOn) const;
    ClickRow parameterRow (const Parameter& p, int routing, bool cabinetOn, int moves) const;
    /** The amplifier, cabinet and stomp boxes switched off and on together, and every block, on a bank's
        first preset as it plays. */
    ClickRow switchesTogetherRow (int bank) const;
    /** Every ordered pair of routings, on a bank's first preset or (bank -1) the clean chain with the
        amplifier, the cabinet, the delay and the reverb on (each channel's own, in stereo). */
    ClickRow routingRow (int bank, bool leftInputOnly) const;
    /** Amplifier models, the rest of the chain as the first preset has it without the overdrive: every
        ordered pair, pairs one block apart, and a model every block; the cabinet locked to the model or
        free. */
    ClickRow modelRow (bool cabinetLocked) const;
    /** Presets of a bank: `count` consecutive pairs from `first`, then triples one block apart among them
        (A -> B -> C and A -> B -> A), `randomPairs` seeded random pairs, and a preset every block for
        `rapidMillis` (none for 0). The routing as the presets carry it, or locked. */
    ClickRow presetRow (int bank, bool locked, bool leftInputOnly, int first, int count, int triples, int randomPairs,
                        double rapidMillis, std::mt19937& random) const;

    ClickStep presetStep (int bank, int preset) const;
    std::string presetName (int bank, int preset) const;
    ClickAction routingAction (int routing) const;

    std::vector<Parameter> parameters;
    std::vector<Bank> banks;
    std::vector<std::vector<std::string>> presetNames;
    std::vector<std::string> routings;
    int models = 0;
    int baseBank = 0, basePreset = 0;
};
