#pragma once

#include <cmath>
#include <vector>

namespace Corvane::Testing
{

/** A generated stand-in for a DI recording of a guitar or a bass: two strings (Karplus-Strong: a delay
    line of one period whose loop averages neighbouring samples and loses a little each period) picked in
    turn every quarter second, each left to ring, so steady playing repeats itself every half second. A
    pick feeds the string the shape it is pulled into (a triangle with its apex at the pick position) over
    one period, so the note starts from the string's motion without a step. The strings are heard through
    a pickup: a resonant low-pass (3.5 kHz for the guitar, 2 kHz for the bass). Streams forever, sample
    by sample; the same for the same rate. */
class PluckedString
{
public:
    enum class Instrument
    {
        guitar, ///< D3 and A3 strings, ringing ~1.5 s, picked an eighth of the way along
        bass    ///< A1 and D2 strings, ringing ~3 s, picked a fifth of the way along
    };

    /** How often a string is picked, and so half of the period of steady playing. */
    static constexpr double pickSeconds = 0.25;

    PluckedString (Instrument instrument, double r) : rate (r)
    {
        const bool bass = instrument == Instrument::bass;
        const double notes[2] = { bass ? 55.0 : 146.83, bass ? 73.42 : 220.0 };
        const double ringSeconds = bass ? 3.0 : 1.5; // to -60 dB
        for (int s = 0; s < 2; ++s)
        {
            auto& string = strings[s];
            string.line.assign (size_t (std::lround (rate / notes[s])), 0.0);
            string.loss = std::pow (10.0, -3.0 / (ringSeconds * notes[s]));
        }
        pickPosition = bass ? 0.2 : 0.125;
        gain = bass ? 0.3 : 0.25;
        const double w = 2.0 * M_PI * (bass ? 2000.0 : 3500.0) / rate, q = bass ? 0.8 : 1.2;
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        pickup = { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    float next()
    {
        if (untilPick == 0)
        {
            picked = &strings[picks++ % 2];
            picked->fed = 0;
            untilPick = static_cast<long long> (std::lround (pickSeconds * rate));
        }
        --untilPick;
        double sum = 0.0;
        for (auto& string : strings)
            sum += string.next (string.fed < string.line.size() ? pull (string) : 0.0);
        const double y = pickup.b0 * sum + pickup.z1;
        pickup.z1 = pickup.b1 * sum - pickup.a1 * y + pickup.z2;
        pickup.z2 = pickup.b2 * sum - pickup.a2 * y;
        return static_cast<float> (gain * y);
    }

private:
    struct String
    {
        std::vector<double> line;
        size_t position = 0;
        size_t fed = ~size_t (0) >> 1; ///< samples of the pick's shape fed so far (past the line: none)
        double loss = 1.0;

        /** One sample: what the loop brings round, plus the excitation. */
        double next (double excitation)
        {
            const size_t following = (position + 1) % line.size();
            const double out = line[position] + excitation;
            line[position] = loss * 0.5 * (out + line[following]);
            position = following;
            return out;
        }
    };

    /** The next sample of the shape a pick pulls the string into: a triangle from the bridge to the apex
        at the pick position and back down to the nut, over one period. */
    double pull (String& string) const
    {
        const double x = double (string.fed++) / double (string.line.size());
        return x < pickPosition ? x / pickPosition : (1.0 - x) / (1.0 - pickPosition);
    }

    double rate;
    String strings[2];
    String* picked = nullptr;
    long long untilPick = 0;
    unsigned picks = 0;
    double pickPosition = 0.125, gain = 0.25;
    struct
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    } pickup {};
};

} // namespace Corvane::Testing
