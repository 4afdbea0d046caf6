#include "chain/ModelCabinetHold.h"

void ModelCabinetHold::attach (ChainAmpSimulator& left, ChainAmpSimulator& right, ChainCabSimulator& cabinet)
{
    amps[0] = &left;
    amps[1] = &right;
    cab = &cabinet;
}

ModelCabinetHold::Ticket::Ticket (ModelCabinetHold& owner) : hold (owner)
{
    hold.open();
}

ModelCabinetHold::Ticket::~Ticket()
{
    hold.close();
}

void ModelCabinetHold::open()
{
    if (depth++ == 0)
        opened.store (opened.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void ModelCabinetHold::close()
{
    // Everything handed over under the ticket (the amplifiers' holds and values, the cabinet's change)
    // is visible to the audio thread once it sees the ticket closed.
    if (--depth == 0)
        closed.store (opened.load (std::memory_order_relaxed), std::memory_order_release);
}

void ModelCabinetHold::holdNextSelections()
{
    for (auto* amp : amps)
        amp->holdNextSelection();
}

bool ModelCabinetHold::isHolding() const
{
    for (const auto* amp : amps)
        if (amp->hasHeldSelection() || amp->isHoldAskedFor())
            return true;
    return false;
}

void ModelCabinetHold::releaseWithCabinet (int n, double rate)
{
    if (! isHolding())
    {
        heldSamples = 0;
        return;
    }
    const bool tooLong = static_cast<double> (heldSamples) >= longestHoldSeconds * rate;
    heldSamples += n;
    // The closed ticket first: a ticket opened after it reads as open.
    const std::uint32_t done = closed.load (std::memory_order_acquire);
    bool handedOver = opened.load (std::memory_order_acquire) == done;
    // An amplifier asked to hold takes its selection at its next block (this one's).
    for (const auto* amp : amps)
        handedOver = handedOver && ! amp->isHoldAskedFor();
    if (! handedOver && ! tooLong)
        return;
    const double left = cab->getCabinetFadeSecondsLeft();
    if (left <= 0.0 && cab->isCabinetChangeOnItsWay() && ! tooLong)
        return;
    heldSamples = 0;
    for (auto* amp : amps)
        amp->releaseHeldSelection (left);
}

void ModelCabinetHold::joinRightToLeft()
{
    if (! amps[1]->hasHeldSelection() || amps[0]->hasHeldSelection() || amps[0]->isHoldAskedFor())
        return;
    amps[1]->releaseHeldSelection (0.0);
    amps[1]->keepChangesCurrent(); // nobody has heard the right amplifier yet: no fade
}
