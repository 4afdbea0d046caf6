#pragma once

#include "chain/ChainModules.h"

#include <atomic>
#include <cstdint>

/** The amplifier models' hold for a cabinet that changes with them. A model change that brings a new
    cabinet (the cabinet locked to the amplifier, or a preset loaded while the cabinet before it is still
    on its way) must not be heard through the old cabinet: both amplifiers hold the new model until the
    new cabinet (rendered off the audio thread) starts fading in, then fade to it for as long as the
    cabinet's fade lasts.

    The message thread hands a change over under one ticket: it opens the ticket, asks both amplifiers
    to hold their next selection, hands them the new model, asks the cabinet for its change and closes
    the ticket (nested tickets close with the outermost). The audio thread decides nothing while a
    ticket is open, nor before every amplifier has taken the selection it was asked to hold, so a block
    that falls between the steps neither lets one amplifier go before the other nor finds the cabinet
    change not yet asked for. Then all amplifiers are let go together: when the cabinet's fade begins, at
    once when no cabinet change is on its way, or after longestHoldSeconds. */
class ModelCabinetHold
{
public:
    /** How long a model held for its cabinet waits at most for the cabinet's fade to begin. */
    static constexpr double longestHoldSeconds = 0.5;

    /** The amplifiers and the cabinet the hold joins (set once, before blocks run). */
    void attach (ChainAmpSimulator& left, ChainAmpSimulator& right, ChainCabSimulator& cabinet);

    /** Message thread: a scope that hands a change over under one ticket. */
    class Ticket
    {
    public:
        explicit Ticket (ModelCabinetHold& owner);
        ~Ticket();
        Ticket (const Ticket&) = delete;
        Ticket& operator= (const Ticket&) = delete;

    private:
        ModelCabinetHold& hold;
    };

    /** Message thread, within a ticket: both amplifiers hold the next selection handed to them. */
    void holdNextSelections();

    /** Audio thread, before the chain runs a block of n samples at rate: lets the held models go when
        their cabinet's fade begins. */
    void releaseWithCabinet (int n, double rate);

    /** Audio thread, between blocks, when the right amplifier comes into play again (it was not run, its
        fades ended at once): a selection it holds that the left one no longer holds (the left took it in
        place of a fade it had not yet let be heard) it takes at once, so the channels play one model. */
    void joinRightToLeft();

private:
    /** Whether an amplifier holds a selection, or is asked to (audio thread). */
    bool isHolding() const;
    void open();
    void close();

    ChainAmpSimulator* amps[2] { nullptr, nullptr };
    ChainCabSimulator* cab = nullptr;
    int depth = 0;                           ///< message thread: tickets open in each other
    std::atomic<std::uint32_t> opened { 0 }; ///< the latest ticket opened
    std::atomic<std::uint32_t> closed { 0 }; ///< the latest ticket whose change is all handed over
    std::int64_t heldSamples = 0;            ///< audio thread: how long the models have been held
};
