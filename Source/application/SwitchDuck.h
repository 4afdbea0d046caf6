#pragma once

/** A gain that takes part of the chain down to silence and back up again, for a change that cannot glide
    (the routing, a module switched in or out): the change is made while that part is silent, so neither
    its step nor the state a module comes back with is heard. The gain follows p - sin(2 pi p) / (2 pi) of
    its position p (flat at both ends to the second derivative), down over one length and up over another
    (long enough to cover a module starting from rest). A change asked for while the gain comes up turns
    it round from where it is; one withdrawn on the way down still takes it down to silence (where nothing
    is changed) before it comes up, so a switch toggled every block keeps the part low without steps and
    the last setting plays after one duck. Audio thread only; allocates nothing. */
class SwitchDuck
{
public:
    /** Sets the lengths (at least a sample each) for the rate. */
    void setLengths (double downSeconds, double upSeconds, double rate);

    /** Multiplies a (and b when not null) by the gain over n samples, the gain moving down while a change
        waits and up otherwise. Returns whether it is silent at the end of the block: the waiting change
        may be made now. */
    bool apply (bool changeWaits, float* a, float* b, int n);

    /** Full gain at once (nothing was heard yet, or nothing is heard). */
    void open()
    {
        position = 1.0;
        falling = false;
    }
    bool isOpen() const { return position >= 1.0; }

private:
    double position = 1.0; ///< 0 silent .. 1 full gain, before the raised cosine
    bool falling = false;  ///< going down to silence, whether the change still waits or not
    double downStep = 1.0, upStep = 1.0;
};
