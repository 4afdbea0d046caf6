#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Corvane::Testing
{

/** A generated stand-in for a guitar or a bass recording: one string (Karplus-Strong: a delay line of one
    period with a damping loop filter) picked every quarter second, alternating between two notes, so
    steady playing repeats itself every half second. Each pick fills the line with the same burst of
    noise (a fixed seed), shaped by the pick position and darkened for the bass, so every pick has the
    same attack. The string is heard through a pickup: a resonant low-pass (3.5 kHz for the guitar, 2.5 kHz
    for the bass) that leaves the pick's treble as a magnetic pickup does. Streams forever, sample by
    sample; the same for the same rate. */
class PluckedString
{
public:
    enum class Instrument
    {
        guitar, ///< D3 and A3, peaks near -11 dBFS, ringing ~1.5 s
        bass    ///< A1 and D2, peaks near -8 dBFS, ringing ~3 s, a darker pick
    };

    /** How often a note is picked, and so half of the period of steady playing. */
    static constexpr double pickSeconds = 0.25;

    PluckedString (Instrument i, double r) : instrument (i), rate (r)
    {
        const bool bass = instrument == Instrument::bass;
        notes[0] = bass ? 55.0 : 146.83;
        notes[1] = bass ? 73.42 : 220.0;
        line.assign (size_t (rate / notes[0]) + 2, 0.0);
        const double w = 2.0 * M_PI * (bass ? 2500.0 : 3500.0) / rate, q = bass ? 0.9 : 1.5;
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        pickup = { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    float next()
    {
        if (untilPick == 0)
            pick();
        --untilPick;
        // The loop: averaging two neighbours (a low-pass at the line's end) with a loss per period that
        // gives the note's ringing time.
        const double out = line[position];
        const size_t following = (position + 1) % length;
        const double averaged = loss * ((1.0 - brightness) * line[position] + brightness * line[following]);
        line[position] = averaged;
        position = following;
        const double y = pickup.b0 * out + pickup.z1;
        pickup.z1 = pickup.b1 * out - pickup.a1 * y + pickup.z2;
        pickup.z2 = pickup.b2 * out - pickup.a2 * y;
        return static_cast<float> (gain * y);
    }

private:
    void pick()
    {
        const bool bass = instrument == Instrument::bass;
        const double frequency = notes[picks++ % 2];
        length = size_t (std::lround (rate / frequency));
        position = 0;
        untilPick = static_cast<long long> (std::lround (pickSeconds * rate));
        // The same burst every pick: uniform noise, low-passed once (twice for the bass), then combed at
        // the pick position (an eighth of the string for the guitar, a fifth for the bass).
        std::uint32_t seed = 0x2545f491u;
        std::vector<double> burst (length);
        double smooth = 0.0, smoother = 0.0;
        const double lowPass = bass ? 0.35 : 0.6;
        for (auto& x : burst)
        {
            seed = seed * 1664525u + 1013904223u;
            const double white = double (seed >> 8) / double (1u << 24) * 2.0 - 1.0;
            smooth += lowPass * (white - smooth);
            smoother += lowPass * (smooth - smoother);
            x = bass ? smoother : smooth;
        }
        const size_t comb = std::max<size_t> (1, length / (bass ? 5 : 8));
        for (size_t n = length; n-- > comb;)
            burst[n] -= burst[n - comb];
        double mean = 0.0;
        for (double x : burst)
            mean += x / double (length);
        double peak = 1e-9;
        for (double x : burst)
            peak = std::max (peak, std::abs (x - mean));
        // A new pick replaces what the string rang with.
        for (size_t n = 0; n < length; ++n)
            line[n] = (burst[n] - mean) / peak;
        const double ringSeconds = bass ? 3.0 : 1.5; // to -60 dB
        loss = std::pow (10.0, -3.0 / (ringSeconds * frequency));
        brightness = 0.5;
        gain = bass ? 0.4 : 0.3;
    }

    Instrument instrument;
    double rate;
    double notes[2] {};
    std::vector<double> line;
    size_t length = 1, position = 0;
    long long untilPick = 0;
    unsigned picks = 0;
    double loss = 1.0, brightness = 0.5, gain = 0.3;
    struct
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    } pickup {};
};

} // namespace Corvane::Testing
