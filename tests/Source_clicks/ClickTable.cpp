/*
 * Builds the rows that ClickPlayer plays, from the parameters, banks and routings the processor
 * itself reports. The constructor copies names and counts and works out for each parameter which
 * other settings make it heard. The row builders turn these into a setup and a chain of moves,
 * each move starting from the settings in which the one before it ended; a builder that breaks
 * this chain would label and measure the wrong change. full() combines the builders over all runs,
 * while sample() spreads a smaller choice over them by a seed.
 */
#include "ClickTable.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <algorithm>
#include <utility>
#include <cstdio>

using M = ApplicationMetadata;
using P = ApplicationParameters;

namespace
{
// `index` is the parameter's place in the processor's own list, which is how ClickPlayer looks it
// up; `value` is on the host's 0 to 1 scale.
ClickAction set (int index, float value) { return { ClickAction::Kind::parameter, index, 0, value, {} }; }

// Six significant digits hide the float's rounding, so 0.2f reads "0.2". The text is also part of
// the state names under which steady playing is kept, so equal values must give equal text.
std::string valueText (float v)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%g", double (v));
    return text;
}

// Searching backwards from position 0 can only match at the very start, so the rest of the string
// is not scanned.
bool startsWith (const std::string& s, const char* prefix) { return s.rfind (prefix, 0) == 0; }

bool contains (const std::string& s, const char* part) { return s.find (part) != std::string::npos; }

/** Blocks a switch is toggled for, one change a block: about half a second, an odd count so the switch
    ends in the other state. */
constexpr int toggleBlocks = 87;
/** Blocks of a model every block: about a second. */
constexpr int rapidBlocks = 172;
/** Seeded random preset pairs per bank in the whole table. */
constexpr int randomPairsPerBank = 10;
} // namespace

ClickTable::ClickTable (QRVVelmoraQJAudioApplication& processor)
{
    const auto& prototype = processor.getPrototypeProgram();
    const int count = processor.getParameters().size();
    for (int i = 0; i < count; ++i)
    {
        Parameter p { i, prototype.getParameterName (i).toStdString(), false, {} };
        const std::string& n = p.name;
        // Switches are recognised by name, so a new or renamed parameter may need a word here. The
        // flag decides only whether parameterRow() adds the toggling move.
        p.isSwitch = contains (n, "Status") || contains (n, "Mode") || contains (n, "Sync") || contains (n, "Position")
                     || contains (n, "Phase") || contains (n, "Ultra") || n == "Amp6 Midrange";
        // What makes the parameter heard: its module switched on; an amplifier's knob with its model.
        auto on = [&p] (int status) {
            // A status switch is left out of its own context, since its row sets and moves it
            // itself.
            if (p.index != status)
                p.context.push_back (set (status, 1.0f));
        };
        if (startsWith (n, "Amp") && n.size() > 3 && n[3] >= '1' && n[3] <= '9')
        {
            on (P::AmpStatus);
            // Aims at the middle of the model's share of the range, clear of rounding at its
            // edges: "Amp6 Midrange" gives (5 + 0.5) / 6 = 0.917. The 6 has to agree with
            // `models`, the divisor used elsewhere for the same parameter.
            p.context.push_back (set (P::AmpModel, (float (n[3] - '1') + 0.5f) / 6.0f));
        }
        else if (startsWith (n, "Amp"))
            on (P::AmpStatus);
        else if (p.index == P::StompsStatus)
            for (int status : { P::OdStatus, P::DelayStatus, P::ReverbStatus })
                on (status);
        else if (startsWith (n, "OD"))
            on (P::OdStatus);
        else if (startsWith (n, "Delay"))
            on (P::DelayStatus);
        else if (startsWith (n, "Reverb"))
            on (P::ReverbStatus);
        else if (startsWith (n, "Cab2"))
        {
            // Cab2 parameters are played with the balance at 1 and the "Cab " ones below with it
            // at 0, so each is tried at its own end. The space in "Cab " keeps the two groups
            // apart.
            on (P::CabStatus);
            p.context.push_back (set (P::Balance, 1.0f));
        }
        else if (startsWith (n, "Cab ") && p.index != P::CabStatus)
        {
            on (P::CabStatus);
            p.context.push_back (set (P::Balance, 0.0f));
        }
        else if (n == "Balance")
            on (P::CabStatus);
        // `n` refers to the name inside `p`, so neither may be read after this move.
        parameters.push_back (std::move (p));
    }

    auto& stored = processor.getProgramBanks();
    for (int b = 0; b < stored.size(); ++b)
    {
        // banks and presetNames are filled side by side and share their index; only names and
        // counts are kept, not the programs.
        banks.push_back ({ stored[b].getName().toStdString(), stored[b].size() });
        presetNames.emplace_back();
        for (int i = 0; i < stored[b].size(); ++i)
            presetNames.back().push_back (stored[b][i].getName().toStdString());
    }
    // The order fixes the routing numbers used by the row builders: 0 is mono, 1 mono to stereo, 2
    // stereo.
    for (const auto* routing : { &M::Value::RoutingMono, &M::Value::RoutingMonoToStereo, &M::Value::RoutingStereo })
        routings.push_back (routing->toStdString());
    models = ChainAmpSimulator::numAmplifierModels;
}

//==============================================================================
std::string ClickTable::presetName (int bank, int preset) const { return presetNames[size_t (bank)][size_t (preset)]; }

ClickStep ClickTable::presetStep (int bank, int preset) const
{
    // The state is named by bank and preset, so a preset reached by different moves of a row
    // shares one steady measurement, as would two presets of the same name in a bank.
    return { { { ClickAction::Kind::preset, bank, preset, 0.0f, {} } }, banks[size_t (bank)].name + "/" + presetName (bank, preset) };
}

ClickAction ClickTable::routingAction (int routing) const
{
    return { ClickAction::Kind::routing, 0, 0, 0.0f, routings[size_t (routing)] };
}

// The order matters: the lock is lifted first, as a locked routing refuses to be set; the preset
// is loaded next, and the routing and switches follow so that they override what it brought.
// Callers append their own settings after these for the same reason.
std::vector<ClickAction> ClickTable::cleanChain (int routing, bool cabinetOn) const
{
    std::vector<ClickAction> actions { { ClickAction::Kind::routingLock, 0, 0, 0.0f, {} },
                                       presetStep (baseBank, basePreset).actions[0], routingAction (routing) };
    for (int status : { P::AmpStatus, P::OdStatus, P::DelayStatus, P::ReverbStatus })
        actions.push_back (set (status, 0.0f));
    actions.push_back (set (P::StompsStatus, 1.0f)); // the master of the overdrive, delay and reverb switches
    actions.push_back (set (P::CabStatus, cabinetOn ? 1.0f : 0.0f));
    return actions;
}

bool ClickTable::Parameter::turnsCabinetOn() const
{
    // `first` can be compared with a parameter index because a context holds parameter actions
    // only; the constructor adds CabStatus to it solely to switch it on.
    return std::any_of (context.begin(), context.end(), [] (const ClickAction& a) { return a.first == P::CabStatus; });
}

std::vector<ClickTable::Parameter> ClickTable::withEveryModel (const std::vector<Parameter>& list) const
{
    std::vector<Parameter> all;
    for (const auto& p : list)
    {
        // The amplifier switch becomes one entry per model, as switching it may sound different
        // with each; other parameters pass through unchanged and in order. With six models the
        // added values run from 0.083 to 0.917.
        if (p.index != P::AmpStatus)
        {
            all.push_back (p);
            continue;
        }
        for (int k = 0; k < models; ++k)
        {
            Parameter withModel = p;
            withModel.name += " (model " + std::to_string (k + 1) + ")";
            withModel.context.push_back (set (P::AmpModel, (float (k) + 0.5f) / float (models)));
            all.push_back (std::move (withModel));
        }
    }
    return all;
}

ClickRow ClickTable::parameterRow (const Parameter& p, int routing, bool cabinetOn, int moves) const
{
    ClickRow row { "parameter", p.name + ", routing " + routings[size_t (routing)] + (cabinetOn ? ", cabinet on" : ", cabinet off"),
                   {}, {} };
    const bool wide = (moves & wideJumps) != 0;
    // `value` follows the parameter through the row: it starts as the setup's value, and each jump
    // names its move from it and then updates it.
    float value = wide ? 0.2f : 0.0f;
    auto state = [&p] (float v) { return p.name + "=" + valueText (v); };
    row.setup.actions = cleanChain (routing, cabinetOn);
    // The context comes after the clean chain, which has just switched off the modules it may
    // need.
    row.setup.actions.insert (row.setup.actions.end(), p.context.begin(), p.context.end());
    row.setup.actions.push_back (set (p.index, value));
    row.setup.state = state (value);

    auto jump = [&] (float to) {
        ClickMove move { valueText (value) + " -> " + valueText (to), { { { set (p.index, to) }, state (to) } }, {} };
        // The exact comparison works because the values passed to jump() are literals, not results
        // of arithmetic. An exception leaves the move measured but keeps it from failing.
        if (p.index == P::NoiseGateThreshold && value == 1.0f && to == 0.0f)
            move.exception = "the gate opening by its own attack law";
        row.moves.push_back (std::move (move));
        value = to;
    };
    if (wide)
    {
        jump (0.8f);
        jump (0.2f);
    }
    if ((moves & fullJumps) != 0)
    {
        // After the wide jumps the value is 0.2 and has to be brought to 0 first; without them it
        // is 0 already, and a move from 0 to 0 would measure nothing. With both kinds the row goes
        // 0.2, 0.8, 0.2, 0, 1, 0.
        if (value != 0.0f)
            jump (0.0f);
        jump (1.0f);
        jump (0.0f);
    }
    if ((moves & everyBlock) != 0 && p.isSwitch)
    {
        ClickMove toggled { "toggled every block from " + valueText (value) + " (" + std::to_string (toggleBlocks) + " blocks)", {}, {} };
        for (int b = 0; b < toggleBlocks; ++b)
        {
            // The first step always leaves the present side: from 0, even blocks set 1 and odd
            // blocks 0, so the last one (b = 86) ends on 1.
            const float v = (b % 2 == 0) == (value < 0.5f) ? 1.0f : 0.0f;
            toggled.steps.push_back ({ { set (p.index, v) }, state (v) });
        }
        row.moves.push_back (std::move (toggled));
    }
    return row;
}

ClickRow ClickTable::switchesTogetherRow (int bank) const
{
    ClickRow row { "switches together", "Amp, Cab and Stomps Status together, bank " + banks[size_t (bank)].name + " "
                                            + presetName (bank, 0),
                   {}, {} };
    auto all = [] (float v) {
        return ClickStep { { set (P::AmpStatus, v), set (P::CabStatus, v), set (P::StompsStatus, v) }, v > 0.5f ? "on" : "off" };
    };
    row.setup = all (1.0f);
    // Unlocking and loading the preset go in front of the three switches; placed after them, the
    // preset could undo them.
    row.setup.actions.insert (row.setup.actions.begin(),
                              { { ClickAction::Kind::routingLock, 0, 0, 0.0f, {} }, presetStep (bank, 0).actions[0] });
    row.moves.push_back ({ "on -> off", { all (0.0f) }, {} });
    row.moves.push_back ({ "off -> on", { all (1.0f) }, {} });
    ClickMove toggled { "toggled every block from on (" + std::to_string (toggleBlocks) + " blocks)", {}, {} };
    // The row is "on" at this point, so even blocks switch off and the 87th step leaves everything
    // off.
    for (int b = 0; b < toggleBlocks; ++b)
        toggled.steps.push_back (all (b % 2 == 0 ? 0.0f : 1.0f));
    row.moves.push_back (std::move (toggled));
    return row;
}

ClickRow ClickTable::routingRow (int bank, bool leftInputOnly) const
{
    ClickRow row { "routing", (bank < 0 ? "amplifier, cabinet, delay and reverb" : "bank " + banks[size_t (bank)].name + " " + presetName (bank, 0))
                                  + (leftInputOnly ? ", left input only" : ""),
                   {}, {} };
    if (bank < 0)
    {
        // A negative bank stands for a chain built by hand instead of a preset: cleanChain()
        // switches the modules off and the loop below turns three of them on again, leaving the
        // overdrive off.
        row.setup.actions = cleanChain (0, true);
        for (int status : { P::AmpStatus, P::DelayStatus, P::ReverbStatus })
            row.setup.actions.push_back (set (status, 1.0f));
    }
    else
    {
        row.setup = presetStep (bank, 0);
        row.setup.actions.insert (row.setup.actions.begin(), { ClickAction::Kind::routingLock, 0, 0, 0.0f, {} });
        // Set after the preset, so the row starts in routing 0 whatever the preset brought.
        row.setup.actions.push_back (routingAction (0));
    }
    // Replaces the preset's state name, so that the setup and the later return to routing 0 are
    // kept as the same setting.
    row.setup.state = routings[0];
    row.leftInputOnly = leftInputOnly;
    // Every ordered pair once: a circuit through the three routings.
    int from = 0;
    // From 0 this plays 0-1, 1-2, 2-0, 0-2, 2-1 and 1-0: six changes that need no unmeasured step
    // between them.
    for (int to : { 1, 2, 0, 2, 1, 0 })
    {
        row.moves.push_back ({ routings[size_t (from)] + " -> " + routings[size_t (to)], { { { routingAction (to) }, routings[size_t (to)] } }, {} });
        from = to;
    }
    return row;
}

ClickRow ClickTable::modelRow (bool cabinetLocked) const
{
    ClickRow row { "models", std::string ("amplifier models, cabinet ") + (cabinetLocked ? "locked" : "free"), {}, {} };
    auto model = [this] (int k) {
        return ClickStep { { set (P::AmpModel, (float (k) + 0.5f) / float (models)) }, "model " + std::to_string (k + 1) };
    };
    row.setup = presetStep (baseBank, basePreset);
    row.setup.actions.insert (row.setup.actions.begin(), { ClickAction::Kind::routingLock, 0, 0, 0.0f, {} });
    for (const auto& a : { set (P::OdStatus, 0.0f), set (P::AmpStatus, 1.0f),
                           ClickAction { ClickAction::Kind::cabinetLock, 0, 0, cabinetLocked ? 1.0f : 0.0f, {} } })
        row.setup.actions.push_back (a);
    row.setup.actions.push_back (model (0).actions[0]);
    row.setup.state = model (0).state;

    // Every ordered pair once: an Euler circuit of the complete directed graph of the models.
    std::vector<int> circuit, stack { 0 };
    // nextOf[v] is the next model to try from v, so each ordered pair is used once. The walk goes
    // forward while the model on top has a target left, and models are written out as they run
    // dry, last one first. Three models give 0, 1, 0, 2, 1, 2, 0 after the reversal; six give 31
    // entries for 30 changes.
    std::vector<int> nextOf (size_t (models), 0);
    while (! stack.empty())
    {
        const int v = stack.back();
        int& w = nextOf[size_t (v)];
        // Skips the change from a model to itself. For the last model this already brings w to
        // `models`, which ends its turn.
        if (w == v)
            ++w;
        if (w < models)
            stack.push_back (w++);
        else
        {
            circuit.push_back (v);
            stack.pop_back();
        }
    }
    std::reverse (circuit.begin(), circuit.end());
    auto name = [] (int k) { return std::to_string (k + 1); };
    int current = circuit[0];
    auto to = [&] (int k) {
        row.moves.push_back ({ "model " + name (current) + " -> " + name (k), { model (k) }, {} });
        current = k;
    };
    for (size_t s = 1; s < circuit.size(); ++s)
        to (circuit[s]);
    // Along the circuit again, two changes one block apart.
    for (size_t s = 0; s + 2 < circuit.size(); s += 2)
    {
        if (current != circuit[s])
            to (circuit[s]);
        // Thirty changes taken in twos make 15 moves, with the middle model heard for a single
        // block. The first pass has already measured every model steadily, so the player can hold
        // these moves against the middle one too.
        row.moves.push_back ({ "model " + name (current) + " -> " + name (circuit[s + 1]) + " -> " + name (circuit[s + 2])
                                   + " (one block apart)",
                               { model (circuit[s + 1]), model (circuit[s + 2]) }, {} });
        current = circuit[s + 2];
    }
    ClickMove rapid { "a model every block from " + name (current) + " (" + std::to_string (rapidBlocks) + " blocks)", {}, {} };
    // Counting from 1 makes the very first step a change. With six models, starting from index 0,
    // the indices go 1, 2, 3, 4, 5, 0 and so on.
    for (int b = 1; b <= rapidBlocks; ++b)
        rapid.steps.push_back (model ((current + b) % models));
    row.moves.push_back (std::move (rapid));
    return row;
}

ClickRow ClickTable::presetRow (int bank, bool locked, bool leftInputOnly, int first, int count, int triples,
                                int randomPairs, double rapidMillis, std::mt19937& random) const
{
    const int n = banks[size_t (bank)].presets;
    // Gives neighbouring banks different locked routings: bank 0 gets routing 2, bank 1 routing 0,
    // bank 2 routing 1.
    const int lockedRouting = (bank + 2) % 3;
    ClickRow row { "presets", "bank " + banks[size_t (bank)].name + ", routing "
                                  + (locked ? "locked " + routings[size_t (lockedRouting)] : std::string ("free"))
                                  + (leftInputOnly ? ", left input only" : ""),
                   {}, {} };
    row.leftInputOnly = leftInputOnly;
    row.setup = presetStep (bank, first % n);
    // The lock goes in before the preset is loaded, so it already holds for that load; the empty
    // text for a free row lifts a lock left by an earlier row.
    row.setup.actions.insert (row.setup.actions.begin(),
                              { ClickAction::Kind::routingLock, 0, 0, 0.0f, locked ? routings[size_t (lockedRouting)] : std::string() });
    int current = first % n;
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 20 presets, place -1 becomes 19. Callers may therefore step below 0 or past the end.
    auto to = [&] (int preset) { return presetName (bank, (preset % n + n) % n); };
    auto step = [&] (int preset) { return presetStep (bank, (preset % n + n) % n); };

    // With `count` equal to n this goes once round the bank, including the change from the last
    // preset to the first.
    for (int i = 0; i < count; ++i)
    {
        row.moves.push_back ({ to (current) + " -> " + to (current + 1), { step (current + 1) }, {} });
        current = (current + 1) % n;
    }
    // One block apart, back over the presets just played: A -> B -> C, then A -> B -> A.
    for (int t = 0; t < triples; ++t)
    {
        // Each round ends two places further back. After 8 changes from place 0, two rounds play
        // 8-7-6, 6-5-6, 6-5-4 and 4-3-4, all presets already measured steadily in this row.
        row.moves.push_back ({ to (current) + " -> " + to (current - 1) + " -> " + to (current - 2) + " (one block apart)",
                               { step (current - 1), step (current - 2) }, {} });
        current = ((current - 2) % n + n) % n;
        row.moves.push_back ({ to (current) + " -> " + to (current - 1) + " -> " + to (current) + " (one block apart)",
                               { step (current - 1), step (current) }, {} });
    }
    for (int r = 0; r < randomPairs; ++r)
    {
        // The step forward is between 1 and n - 1, so the pair never names the same preset twice:
        // with n = 20, current 19 and a remainder of 18, next is 18. A bank needs at least two
        // presets for this.
        const int next = (current + 1 + int (random() % unsigned (n - 1))) % n;
        row.moves.push_back ({ to (current) + " -> " + to (next) + " (random pair)", { step (next) }, {} });
        current = next;
    }
    if (rapidMillis > 0.0)
    {
        // Converts the time to blocks at 44100 Hz whatever the run's rate, so the move is the same
        // in each: 1000 ms is 172 blocks, 250 ms is 43.
        const int blocks = std::max (2, int (rapidMillis * 44.1 / 256.0));
        ClickMove rapid { "a preset every block from " + to (current) + " (" + std::to_string (blocks) + " blocks)", {}, {} };
        for (int b = 1; b <= blocks; ++b)
            rapid.steps.push_back (step (current + b));
        row.moves.push_back (std::move (rapid));
    }
    return row;
}

ClickRow ClickTable::presetMovesRow (const std::string& bankName, const std::string& routing,
                                    const std::vector<std::vector<int>>& moves) const
{
    ClickRow row { "presets", "bank " + bankName + ", routing " + (routing.empty() ? "free" : "locked " + routing) + ", sequence", {}, {} };
    const auto found = std::find_if (banks.begin(), banks.end(), [&] (const Bank& b) { return b.name == bankName; });
    // An unknown bank name or an empty list gives a row without moves, which the player plays
    // without producing a result.
    if (found == banks.end() || moves.empty() || moves[0].empty())
        return row;
    const int bank = int (found - banks.begin());
    row.setup = presetStep (bank, moves[0][0]);
    row.setup.actions.insert (row.setup.actions.begin(), { ClickAction::Kind::routingLock, 0, 0, 0.0f, routing });
    // The first place of a list is not applied; it only names where the move starts, so it must be
    // the place where the list before ended. A list needs a second place to have a step at all,
    // and places are not wrapped here, so they must exist in the bank.
    for (const auto& places : moves)
    {
        ClickMove move { presetName (bank, places[0]), {}, {} };
        for (size_t i = 1; i < places.size(); ++i)
        {
            move.name += " -> " + presetName (bank, places[i]);
            move.steps.push_back (presetStep (bank, places[i]));
        }
        if (places.size() > 2)
            move.name += " (one block apart)";
        row.moves.push_back (std::move (move));
    }
    return row;
}

//==============================================================================
std::vector<ClickRun> ClickTable::runs()
{
    // Six runs, three signals at two rates, come first and the two with the cabinet on its worker
    // last; sample() relies on that order.
    std::vector<ClickRun> all;
    for (ClickSignal signal : { ClickSignal::sine, ClickSignal::guitar, ClickSignal::bass })
        for (double rate : { 44100.0, 48000.0 })
            all.push_back ({ signal, rate, false, {} });
    all.push_back ({ ClickSignal::sine, 48000.0, true, {} });
    all.push_back ({ ClickSignal::bass, 44100.0, true, {} });
    return all;
}

std::vector<ClickRun> ClickTable::full() const
{
    std::vector<ClickRun> all = runs();
    // The seed is fixed, and the standard defines what this generator returns for it, so the
    // random pairs are the same in every full table.
    std::mt19937 random (51);
    for (auto& run : all)
    {
        // Worker runs play in real time, so the long parameter, switch and model rows are kept out
        // of them.
        if (! run.cabinetOnWorker)
        {
            // A parameter whose context switches the cabinet on gets no "cabinet off" row, as the
            // context would turn it on again and belie the name. That makes three rows for such a
            // parameter and six for others.
            for (const auto& p : withEveryModel (parameters))
                for (int r = 0; r < int (routings.size()); ++r)
                    for (bool cabinetOn : { false, true })
                        if (cabinetOn || ! p.turnsCabinetOn())
                            run.rows.push_back (parameterRow (p, r, cabinetOn, allMoves));
            for (int b = 0; b < int (banks.size()); ++b)
                run.rows.push_back (switchesTogetherRow (b));
            for (bool locked : { false, true })
                run.rows.push_back (modelRow (locked));
        }
        // Bank -1 is the hand-built chain of routingRow(), played besides each bank's first
        // preset.
        for (int b = -1; b < int (banks.size()); ++b)
            for (bool leftInputOnly : { false, true })
                run.rows.push_back (routingRow (b, leftInputOnly));
        for (int b = 0; b < int (banks.size()); ++b)
            for (auto [locked, leftInputOnly] : { std::pair { false, false }, { false, true }, { true, false } })
            {
                const int n = banks[size_t (b)].presets;
                // One round of neighbours, then n / 2 rounds of two places each, which lead back
                // once round the bank.
                run.rows.push_back (presetRow (b, locked, leftInputOnly, 0, n, n / 2, randomPairsPerBank, 1000.0, random));
            }
    }
    return all;
}

std::vector<ClickRun> ClickTable::sample (unsigned seed) const
{
    std::vector<ClickRun> all = runs();
    all.pop_back(); // one run with the cabinet on its worker (the tests run all but the last of runs())
    std::mt19937 random (seed);
    // Counts the runs without a worker, six after the pop; the worker run left at the end is out
    // of reach of anyRun() and is filled separately below.
    const int played = int (all.size()) - 1;
    auto anyRun = [&] { return int (random() % unsigned (played)); };
    auto anyRouting = [&] { return int (random() % unsigned (routings.size())); };

    // Every parameter once, in a run, a routing and with the cabinet on or off as the seed chooses.
    const auto sampled = withEveryModel (parameters);
    std::vector<int> order (sampled.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int (i);
    std::shuffle (order.begin(), order.end(), random);
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& p = sampled[size_t (order[i])];
        const bool cabinetOn = p.turnsCabinetOn() || random() % 2 == 0;
        // Dealing the shuffled list out in turn keeps the runs within one parameter row of each
        // other in length.
        all[i % size_t (played)].rows.push_back (parameterRow (p, anyRouting(), cabinetOn, allMoves));
    }
    all[size_t (anyRun())].rows.push_back (switchesTogetherRow (int (random() % unsigned (banks.size()))));
    for (bool locked : { false, true })
        all[size_t (anyRun())].rows.push_back (modelRow (locked));
    // Every routing pair with each bank's first preset; each bank's presets free and locked.
    for (int b = -1; b < int (banks.size()); ++b)
        for (bool leftInputOnly : { false, true })
            all[size_t (anyRun())].rows.push_back (routingRow (b, leftInputOnly));
    // Starts at a random run and then takes the next one for each preset row, which spreads these
    // long rows instead of letting chance pile them up.
    int next = anyRun();
    for (int b = 0; b < int (banks.size()); ++b)
        for (bool locked : { false, true })
        {
            const int n = banks[size_t (b)].presets;
            // Only a free row may have the left input alone, so a locked row draws no number here.
            // Adding or removing a draw changes all later choices for the same seed.
            const bool leftInputOnly = ! locked && random() % 2 == 0;
            all[size_t (next++ % played)].rows.push_back (
                presetRow (b, locked, leftInputOnly, int (random() % unsigned (n)), 8, 2, 4, 250.0, random));
        }
    // Presets one block apart that the seed may not reach: each changes the amplifier model and the
    // cabinet while the cabinet of the preset before is still on its way, so the model that comes must not
    // wait with the one before it for a cabinet neither was heard with. Places count from 0 ("16" is 15);
    // the routing is locked, as the right channel going to Stereo is a change of its own.
    for (auto& run : all)
    {
        if (run.rate != 44100.0 || run.cabinetOnWorker || run.signal == ClickSignal::guitar)
            continue;
        // The lists join end to end, as presetMovesRow() needs: 13, 14, 15, 14, 13, and for the
        // bass on to 12 and back to 13.
        std::vector<std::vector<int>> moves { { 13, 14 }, { 14, 15 }, { 15, 14, 13 } };
        if (run.signal == ClickSignal::bass)
            moves.push_back ({ 13, 12, 13 });
        run.rows.push_back (presetMovesRow ("Ardmoor", routings[0], moves));
    }
    // With the cabinet rendered on its worker in real time: a bank's presets and the microphone moved.
    auto& threaded = all.back();
    const int b = int (random() % unsigned (banks.size()));
    // Kept short because it plays in real time: four neighbours, one round of two quick moves and
    // one random pair; a rapidMillis of 0 leaves out the preset-every-block move.
    threaded.rows.push_back (presetRow (b, false, false, int (random() % unsigned (banks[size_t (b)].presets)), 4, 1, 1, 0.0, random));
    // With wideJumps alone, each microphone row has just two moves, 0.2 to 0.8 and back.
    for (const auto& p : parameters)
        if (p.index == P::CabMicX || p.index == P::CabMicDistance || p.index == P::CabMicDistance + P::Cab2Offset)
            threaded.rows.push_back (parameterRow (p, anyRouting(), true, wideJumps));
    return all;
}
