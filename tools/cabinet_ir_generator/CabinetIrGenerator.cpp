// Synthesises the cabinet impulse responses the product embeds:
//  - the microphone-grid package (a deflated ZIP of "Config.json" and 117 mono 24-bit
//    WAVE_FORMAT_EXTENSIBLE files, 4096 frames at 44100 Hz, on a 7 x 2 x 3 x 3 grid), and
//  - the 64 built-in cabinet impulse responses as float arrays.
//
// Every response comes from one physical picture of a loudspeaker in a cabinet picked up by a
// dynamic microphone:
//  - the driver: its mechanical resonance in the box (second-order high-pass), an open back's
//    acoustic short circuit, cone break-up resonances, and the steep roll-off above break-up;
//  - the cabinet: a rear-wall reflection inside a closed box (or the back wave of an open one)
//    and the floor reflection, whose share grows as the microphone moves away;
//  - the microphone: proximity bass that fades with distance, off-axis darkening and the comb of
//    path differences across the cone as the capsule moves from the dust cap to the edge, the
//    capsule's own presence peak, and a tilt of its axis.
// Left and right halves of a cone are never identical: break-up frequencies differ slightly.
//
// Output is fully deterministic (fixed seeds, no clock, no locale).
//
// Usage: cabinet_ir_generator <output dir> [<wav dir>]
//   writes CabinetIRs.zip, BinaryResourcesIRs.h/.cpp and ImpulseResponses.h/.cpp into <output dir>;
//   with <wav dir>, also every impulse response as a WAV file there (for plots).

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr double speedOfSound = 343.1;

//==============================================================================
// Deterministic random numbers (64-bit LCG, top bits).
class Random
{
public:
    explicit Random (uint64_t seed) : state (seed * 6364136223846793005ull + 1442695040888963407ull) {}
    double next() // 0..1
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double (state >> 11) / double (1ull << 53);
    }
    double between (double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    uint64_t state;
};

//==============================================================================
// Second-order sections designed by the bilinear transform with prewarping at the centre frequency.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad q;
        q.b0 = b0 / a0;
        q.b1 = b1 / a0;
        q.b2 = b2 / a0;
        q.a1 = a1 / a0;
        q.a2 = a2 / a0;
        return q;
    }

    static Biquad lowPass (double f, double q)
    {
        const double w = 2 * pi * f / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return make ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad highPass (double f, double q)
    {
        const double w = 2 * pi * f / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad peak (double f, double q, double gainDb)
    {
        const double a = std::pow (10.0, gainDb / 40), w = 2 * pi * f / sampleRate;
        const double c = std::cos (w), alpha = std::sin (w) / (2 * q);
        return make (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    }

    static Biquad shelf (double f, double gainDb, bool high)
    {
        const double a = std::pow (10.0, gainDb / 40), w = 2 * pi * f / sampleRate;
        const double c = std::cos (w), alpha = std::sin (w) / 2 * std::sqrt (2.0), sa = 2 * std::sqrt (a) * alpha;
        if (high)
            return make (a * ((a + 1) + (a - 1) * c + sa), -2 * a * ((a - 1) + (a + 1) * c),
                         a * ((a + 1) + (a - 1) * c - sa), (a + 1) - (a - 1) * c + sa, 2 * ((a - 1) - (a + 1) * c),
                         (a + 1) - (a - 1) * c - sa);
        return make (a * ((a + 1) - (a - 1) * c + sa), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - sa),
                     (a + 1) + (a - 1) * c + sa, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - sa);
    }

    static Biquad onePoleLowPass (double f)
    {
        const double k = std::tan (pi * f / sampleRate);
        return make (k, k, 0, k + 1, k - 1, 0);
    }

    static Biquad onePoleHighPass (double f)
    {
        const double k = std::tan (pi * f / sampleRate);
        return make (1, -1, 0, k + 1, k - 1, 0);
    }
};

using Signal = std::vector<double>;

void runThrough (Signal& x, Biquad q)
{
    for (auto& v : x)
        v = q.process (v);
}

//==============================================================================
/** A loudspeaker in its cabinet. */
struct Speaker
{
    double resonanceHz = 95, resonanceQ = 1.1; // driver in the box
    bool openBack = false;
    double depthMetres = 0.28;                  // front baffle to rear wall
    double breakupHz[4] { 1300, 2500, 3600, 4700 };
    double breakupDb[4] { 2.5, 6.0, 4.0, 3.0 };
    double breakupQ[4] { 1.8, 2.6, 3.5, 4.0 };
    double dipHz = 1800, dipDb = -4;             // cone anti-resonance between break-up modes
    double topHz = 5200;                         // start of the steep top end
    int topSections = 3;                         // 12 dB/octave each
    double bodyHz = 160, bodyDb = 2.0;           // panel resonance of the box
    double coneRadiusMetres = 0.15;
    double sideSpread = 0.03;                    // relative break-up detuning between the cone halves
    uint64_t seed = 1;
};

/** Where the microphone is: radius 0 (dust cap) .. 1 (cone edge), a side, distance from the grille, axis tilt 0..1. */
struct MicPosition
{
    double radius = 0;
    int side = 0; // 0 right, 1 left
    double distanceMetres = 0;
    double tilt = 0;
};

Signal render (const Speaker& s, const MicPosition& m, int length)
{
    const int n = length + 512;
    Signal direct (static_cast<size_t> (n), 0.0);
    direct[0] = 1.0;

    // The driver's resonance in the box; an open back short-circuits the low end further.
    runThrough (direct, Biquad::highPass (s.resonanceHz, s.resonanceQ));
    if (s.openBack)
        runThrough (direct, Biquad::onePoleHighPass (s.resonanceHz * 1.3));
    runThrough (direct, Biquad::peak (s.bodyHz, 2.0, s.bodyDb));

    // Cone break-up: the two halves of a real cone differ a little; the difference shows off-centre.
    const double sideSign = (m.side == 1 ? 1.0 : -1.0);
    const double detune = 1.0 + sideSign * s.sideSpread * m.radius;
    for (int i = 0; i < 4; ++i)
    {
        const double gain = s.breakupDb[i] * (1.0 - 0.55 * m.radius) * (i == 3 ? 1.0 - 0.5 * m.tilt : 1.0);
        runThrough (direct, Biquad::peak (s.breakupHz[i] * detune * (1.0 - 0.06 * m.radius * i / 3.0), s.breakupQ[i], gain));
    }
    runThrough (direct, Biquad::peak (s.dipHz * detune, 2.5, s.dipDb * (1.0 + 0.5 * m.radius)));

    // Above break-up the cone stops radiating pistonically: a steep roll-off, lower off-axis.
    const double top = s.topHz * (1.0 - 0.42 * m.radius) * (1.0 - 0.15 * m.tilt);
    for (int i = 0; i < s.topSections; ++i)
        runThrough (direct, Biquad::lowPass (top * (1.0 + 0.12 * i), i == 0 ? 1.05 : 0.62));

    // Small, fixed irregularities of this particular driver and side.
    Random irregular (s.seed * 31 + static_cast<uint64_t> (m.side) + 7);
    for (int i = 0; i < 3; ++i)
        runThrough (direct, Biquad::peak (irregular.between (600, 5000), irregular.between (2, 6),
                                          irregular.between (-1.5, 1.5) * (0.4 + m.radius)));

    // Path differences across the cone seen from an off-centre capsule: a shallow comb.
    const int combDelay = static_cast<int> (std::lround (m.radius * s.coneRadiusMetres * 0.6 / speedOfSound * sampleRate));
    if (combDelay > 0)
    {
        Signal combed = direct;
        for (int i = combDelay; i < n; ++i)
            combed[static_cast<size_t> (i)] -= 0.22 * m.radius * direct[static_cast<size_t> (i - combDelay)];
        direct.swap (combed);
    }

    // The microphone: proximity bass fading with distance, presence peak, tilt darkening.
    const double d0 = 0.012; // capsule to cone at the grille
    const double proximityDb = 9.0 * d0 / (d0 + m.distanceMetres) * (1.0 - 0.4 * m.tilt);
    runThrough (direct, Biquad::shelf (220, proximityDb, false));
    runThrough (direct, Biquad::highPass (45, 0.7));
    runThrough (direct, Biquad::peak (5200, 1.4, 3.5 * (1.0 - 0.6 * m.tilt)));
    runThrough (direct, Biquad::shelf (3500, -7.0 * m.tilt, true));
    runThrough (direct, Biquad::lowPass (15000, 0.7));

    Signal out (static_cast<size_t> (n), 0.0);
    auto addPath = [&] (const Signal& path, double delaySamples, double gain) {
        const int whole = static_cast<int> (std::floor (delaySamples));
        const double frac = delaySamples - whole;
        for (int i = 0; i + whole + 1 < n; ++i)
        {
            out[static_cast<size_t> (i + whole)] += gain * (1 - frac) * path[static_cast<size_t> (i)];
            out[static_cast<size_t> (i + whole + 1)] += gain * frac * path[static_cast<size_t> (i)];
        }
    };
    addPath (direct, 0.0, 1.0);

    // Inside a closed box the back wave returns from the rear wall through the cone, darkened;
    // an open back lets it out around the cabinet, later and stronger.
    Signal back = direct;
    runThrough (back, Biquad::lowPass (s.openBack ? 1400 : 700, 0.7));
    const double backDelay = (s.openBack ? 2.6 * s.depthMetres : 2.0 * s.depthMetres) / speedOfSound * sampleRate;
    addPath (back, backDelay, s.openBack ? -0.30 : -0.16);

    // Floor reflection: its share grows as the microphone backs away from the grille.
    const double heightMetres = 0.35;
    const double directPath = d0 + m.distanceMetres;
    const double floorPath = std::sqrt (directPath * directPath + 4 * heightMetres * heightMetres);
    Signal floor = direct;
    runThrough (floor, Biquad::lowPass (3000, 0.7));
    addPath (floor, (floorPath - directPath) / speedOfSound * sampleRate, 0.9 * directPath / floorPath * 3.0);

    out.resize (static_cast<size_t> (length));
    return out;
}

double peakOf (const Signal& x)
{
    double p = 0;
    for (double v : x)
        p = std::max (p, std::abs (v));
    return p;
}

/** Ends a response cut short with a short half-cosine fade, so truncation does not click. */
void fadeTail (Signal& x)
{
    const size_t fade = std::max<size_t> (8, x.size() / 16);
    for (size_t i = 0; i < fade && i < x.size(); ++i)
        x[x.size() - 1 - i] *= 0.5 - 0.5 * std::cos (pi * double (i) / double (fade));
}

//==============================================================================
// Speaker families for the built-in cabinets.
Speaker guitarSpeaker (Random& r, bool openBack, double brightness)
{
    Speaker s;
    s.openBack = openBack;
    s.resonanceHz = r.between (75, 115);
    s.resonanceQ = openBack ? r.between (0.7, 0.9) : r.between (1.0, 1.5);
    s.depthMetres = r.between (0.22, 0.36);
    const double base = r.between (1100, 1500) * brightness;
    s.breakupHz[0] = base;
    s.breakupHz[1] = base * r.between (1.8, 2.1);
    s.breakupHz[2] = base * r.between (2.6, 3.0);
    s.breakupHz[3] = base * r.between (3.4, 3.9);
    for (int i = 0; i < 4; ++i)
    {
        s.breakupDb[i] = r.between (1.5, 7.0);
        s.breakupQ[i] = r.between (1.5, 4.5);
    }
    s.dipHz = base * r.between (1.3, 1.6);
    s.dipDb = r.between (-6, -2);
    s.topHz = r.between (4600, 6200) * brightness;
    s.topSections = 3;
    s.bodyHz = r.between (110, 220);
    s.bodyDb = r.between (0.5, 3.5);
    s.coneRadiusMetres = r.between (0.12, 0.16);
    s.seed = static_cast<uint64_t> (r.between (1, 1e9));
    return s;
}

Speaker bassSpeaker (Random& r)
{
    Speaker s;
    s.openBack = false;
    s.resonanceHz = r.between (38, 62);
    s.resonanceQ = r.between (0.7, 1.1);
    s.depthMetres = r.between (0.35, 0.55);
    const double base = r.between (700, 1000);
    s.breakupHz[0] = base;
    s.breakupHz[1] = base * r.between (1.9, 2.3);
    s.breakupHz[2] = base * r.between (3.0, 3.5);
    s.breakupHz[3] = base * r.between (4.0, 4.8);
    for (int i = 0; i < 4; ++i)
    {
        s.breakupDb[i] = r.between (1.0, 4.5);
        s.breakupQ[i] = r.between (1.2, 3.0);
    }
    s.dipHz = base * r.between (1.4, 1.7);
    s.dipDb = r.between (-4, -1.5);
    s.topHz = r.between (3200, 4800);
    s.topSections = 2;
    s.bodyHz = r.between (70, 140);
    s.bodyDb = r.between (1.0, 4.0);
    s.coneRadiusMetres = r.between (0.11, 0.19);
    s.seed = static_cast<uint64_t> (r.between (1, 1e9));
    return s;
}

//==============================================================================
// Little-endian byte writers.
void put16 (std::string& b, uint32_t v)
{
    b += char (v & 0xff);
    b += char ((v >> 8) & 0xff);
}

void put32 (std::string& b, uint32_t v)
{
    put16 (b, v & 0xffff);
    put16 (b, v >> 16);
}

/** Mono 24-bit WAVE_FORMAT_EXTENSIBLE with a "fact" chunk. */
std::string wav24Extensible (const std::vector<int32_t>& samples, uint32_t rate)
{
    std::string fmt;
    put16 (fmt, 0xFFFE);   // format tag
    put16 (fmt, 1);        // channels
    put32 (fmt, rate);
    put32 (fmt, rate * 3); // bytes per second
    put16 (fmt, 3);        // block align
    put16 (fmt, 24);       // bits per sample
    put16 (fmt, 22);       // extension size
    put16 (fmt, 24);       // valid bits
    put32 (fmt, 0);        // channel mask
    const unsigned char pcmGuid[16] = { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    fmt.append (reinterpret_cast<const char*> (pcmGuid), 16);

    std::string data;
    for (int32_t s : samples)
    {
        data += char (s & 0xff);
        data += char ((s >> 8) & 0xff);
        data += char ((s >> 16) & 0xff);
    }

    std::string body = "WAVE";
    body += "fmt ";
    put32 (body, static_cast<uint32_t> (fmt.size()));
    body += fmt;
    body += "fact";
    put32 (body, 4);
    put32 (body, static_cast<uint32_t> (samples.size()));
    body += "data";
    put32 (body, static_cast<uint32_t> (data.size()));
    body += data;

    std::string file = "RIFF";
    put32 (file, static_cast<uint32_t> (body.size()));
    return file + body;
}

/** Writes a deflated ZIP archive of the given members, in order. */
class ZipWriter
{
public:
    void add (const std::string& name, const std::string& content)
    {
        std::string deflated (compressBound (static_cast<uLong> (content.size())) + 64, '\0');
        z_stream z {};
        if (deflateInit2 (&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error ("deflateInit2 failed");
        z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (content.data()));
        z.avail_in = static_cast<uInt> (content.size());
        z.next_out = reinterpret_cast<Bytef*> (&deflated[0]);
        z.avail_out = static_cast<uInt> (deflated.size());
        if (deflate (&z, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error ("deflate failed");
        deflated.resize (z.total_out);
        deflateEnd (&z);

        const uint32_t crc = static_cast<uint32_t> (
            crc32 (0, reinterpret_cast<const Bytef*> (content.data()), static_cast<uInt> (content.size())));
        Entry e { name, crc, static_cast<uint32_t> (deflated.size()), static_cast<uint32_t> (content.size()),
                  static_cast<uint32_t> (archive.size()) };

        put32 (archive, 0x04034b50);
        put16 (archive, 20); // version needed
        put16 (archive, 0);  // flags
        put16 (archive, 8);  // deflate
        put16 (archive, 0);  // time
        put16 (archive, 0x21); // date 1980-01-01
        put32 (archive, crc);
        put32 (archive, e.compressedSize);
        put32 (archive, e.size);
        put16 (archive, static_cast<uint32_t> (name.size()));
        put16 (archive, 0);
        archive += name;
        archive += deflated;
        entries.push_back (e);
    }

    std::string finish()
    {
        const uint32_t directoryStart = static_cast<uint32_t> (archive.size());
        for (const auto& e : entries)
        {
            put32 (archive, 0x02014b50);
            put16 (archive, 20);
            put16 (archive, 20);
            put16 (archive, 0);
            put16 (archive, 8);
            put16 (archive, 0);
            put16 (archive, 0x21);
            put32 (archive, e.crc);
            put32 (archive, e.compressedSize);
            put32 (archive, e.size);
            put16 (archive, static_cast<uint32_t> (e.name.size()));
            put16 (archive, 0); // extra
            put16 (archive, 0); // comment
            put16 (archive, 0); // disk
            put16 (archive, 0); // internal attributes
            put32 (archive, 0); // external attributes
            put32 (archive, e.offset);
            archive += e.name;
        }
        const uint32_t directorySize = static_cast<uint32_t> (archive.size()) - directoryStart;
        put32 (archive, 0x06054b50);
        put16 (archive, 0);
        put16 (archive, 0);
        put16 (archive, static_cast<uint32_t> (entries.size()));
        put16 (archive, static_cast<uint32_t> (entries.size()));
        put32 (archive, directorySize);
        put32 (archive, directoryStart);
        put16 (archive, 0);
        return archive;
    }

private:
    struct Entry
    {
        std::string name;
        uint32_t crc, compressedSize, size, offset;
    };
    std::vector<Entry> entries;
    std::string archive;
};

std::string twoDigits (int v)
{
    char b[8];
    std::snprintf (b, sizeof (b), "%02d", v);
    return b;
}

void writeFile (const std::string& path, const std::string& content)
{
    std::ofstream f (path, std::ios::binary);
    f.write (content.data(), static_cast<std::streamsize> (content.size()));
    if (! f)
        throw std::runtime_error ("cannot write " + path);
}

std::string floatText (double v)
{
    char b[32];
    std::snprintf (b, sizeof (b), "%.9gf", static_cast<double> (static_cast<float> (v)));
    std::string s = b;
    if (s.find_first_of (".e") == std::string::npos)
        s.insert (s.size() - 1, ".0");
    return s;
}

//==============================================================================
// The microphone-grid package.
constexpr int gridRadii = 7, gridSides = 2, gridZ = 3, gridW = 3, gridFrames = 4096;
constexpr double gridZMaxMetres = 0.04;

std::string makePackage (const std::string& wavDir)
{
    Speaker speaker; // a closed-back guitar cabinet with a classic twelve-inch driver
    speaker.seed = 4242;

    struct Member
    {
        std::string name;
        Signal response;
    };
    std::vector<Member> members;
    double loudest = 0;
    for (int z = 0; z < gridZ; ++z)
        for (int sideLetter = 0; sideLetter < 3; ++sideLetter) // C, L, R
            for (int radial = (sideLetter == 0 ? 0 : 1); radial <= (sideLetter == 0 ? 0 : gridRadii - 1); ++radial)
                for (int w = 0; w < gridW; ++w)
                {
                    MicPosition m;
                    m.radius = double (radial) / (gridRadii - 1);
                    m.side = (sideLetter == 1 ? 1 : 0);
                    m.distanceMetres = gridZMaxMetres * z / (gridZ - 1);
                    m.tilt = double (w) / (gridW - 1);
                    const char letter = "CLR"[sideLetter];
                    std::string name = "P_Z" + twoDigits (z) + "_X" + letter + twoDigits (radial) + "_W" + twoDigits (w) + ".wav";
                    Signal r = render (speaker, m, gridFrames);
                    loudest = std::max (loudest, peakOf (r));
                    members.push_back ({ name, std::move (r) });
                }

    ZipWriter zip;
    zip.add ("Config.json",
             "{ \"IRs\" : { \"nc\" : 7, \"na\" : 2, \"nd\" : 3, \"nr\" : 3, \"ns\" : 2048, \"sr\" : 44100 }, "
             "\"Load\" : { \"R0\" : 32, \"R1\" : 0.9425, \"R2\" : 64.32, \"R3\" : 21.3, \"R4\" : 3.79, \"RP\" : 14525.8, "
             "\"RX\" : 0.0103, \"C1\" : 0.00042, \"L1\" : 0.0004875, \"L2\" : 0.0095, \"L3\" : 0.0067 }, "
             "\"Render\" : { \"sdd\" : true, \"zmin\" : 0.0, \"zmax\" : 0.04, \"rgl\" : 0.0, \"zgl\" : 0.0, \"wgl\" : 0.0 } }");

    // One common scale keeps the level differences between positions; the loudest peaks at -1 dBFS.
    const double scale = std::pow (10.0, -1.0 / 20) * 8388607.0 / loudest;
    for (const auto& member : members)
    {
        std::vector<int32_t> pcm;
        pcm.reserve (member.response.size());
        for (double v : member.response)
            pcm.push_back (static_cast<int32_t> (std::lround (std::clamp (v * scale, -8388608.0, 8388607.0))));
        const std::string wav = wav24Extensible (pcm, 44100);
        zip.add (member.name, wav);
        if (! wavDir.empty())
            writeFile (wavDir + "/" + member.name, wav);
    }
    return zip.finish();
}

//==============================================================================
// The 64 built-in cabinets: source array, length and peak as the library expects them.
struct BuiltIn
{
    std::string ns, array;
    int length;
    double peak;
    enum Kind { guitarClosed, guitarOpen, bass } kind;
    double brightness;
    const char* title; // nullptr where the library names the entry itself
};

std::vector<BuiltIn> builtInTable()
{
    std::vector<BuiltIn> t;
    auto add = [&t] (const char* ns, std::string array, int length, double peak, BuiltIn::Kind kind, double brightness,
                     const char* title) { t.push_back ({ ns, std::move (array), length, peak, kind, brightness, title }); };

    add ("ImpulseResponses", "Rhythm1IR", 2200, 1, BuiltIn::guitarClosed, 1.0, nullptr);
    add ("ImpulseResponses", "Rhythm2IR", 2207, 1, BuiltIn::guitarClosed, 0.95, nullptr);
    add ("ImpulseResponses", "LeadIR", 920, 1, BuiltIn::guitarClosed, 1.08, nullptr);
    add ("ImpulseResponses", "Clean1IR", 1058, 1, BuiltIn::guitarOpen, 1.05, nullptr);
    add ("ImpulseResponses", "Clean2IR", 1286, 1, BuiltIn::guitarOpen, 1.0, nullptr);
    add ("ImpulseResponses", "Bass1IR", 272, 1, BuiltIn::bass, 1.0, nullptr);

    const char* customBassTitles[12] = { "Round Low",  "Deep Box",       "Tight Punch", "Warm Felt",
                                         "Big Cellar", "Dry Thump",      "Studio Wall", "Soft Knuckle",
                                         "Wide Floor", "Old Oak Cabinet", "Night Shift", "Low Line Stack" };
    const double customBassPeaks[12] = { 1.85, 6, 1.5, 1.85, 6, 1.85, 4.5, 3, 1.85, 1.85, 1.85, 1.85 };
    int k = 1;
    auto arrayName = [&k] {
        char b[16];
        std::snprintf (b, sizeof (b), "IRBased%03d", k++);
        return std::string (b);
    };
    for (int i = 0; i < 12; ++i)
        add ("ArdmoorImpulseResponses", arrayName(), 272, customBassPeaks[i], BuiltIn::bass, 1.0, customBassTitles[i]);

    const int customGuitarLengths[12] = { 2756, 2756, 2756, 2756, 2756, 2756, 2756, 1700, 2756, 2756, 2802, 2803 };
    for (int i = 0; i < 12; ++i)
        add ("ArdmoorImpulseResponses", arrayName(), customGuitarLengths[i], 1, i < 10 ? BuiltIn::guitarClosed : BuiltIn::guitarOpen,
             i < 6 ? 1.04 : 0.98, nullptr);

    // Twenty guitar cabinets in seven groups, one per source recording.
    const char* guitarTitles[20] = { "Granite Riff",      "Granite Rhyt",   "Granite Lead",   "Copper Hall",
                                     "North Ridge Rhyt 1", "North Ridge Rhyt 2", "North Ridge Verse", "North Ridge Lead",
                                     "Amber Power",       "Amber Chorus",   "Amber Octv",     "Slate Room Riff",
                                     "Slate Room Rhyt",   "Slate Room Lead", "Old Pine Verse", "Old Pine Chorus",
                                     "Old Pine Lead",     "Harbor Rhyt",    "Harbor Power",   "Harbor Lead" };
    const int guitarLengths[20] = { 1838, 1487, 1838, 1838, 1838, 1838, 1838, 1838, 919, 1838,
                                    1838, 1838, 1838, 1838, 919, 1838, 1838, 1838, 1838, 1838 };
    const double guitarPeaks[20] = { 0.8, 0.8, 0.8, 2, 0.8, 0.8, 0.8, 0.8, 1.2, 0.8, 0.8, 0.8, 0.8, 0.8, 1, 0.8, 0.8, 0.5, 0.8, 0.8 };
    for (int i = 0; i < 20; ++i)
        add ("ArdmoorImpulseResponses", arrayName(), guitarLengths[i], guitarPeaks[i],
             (i == 3 || (i >= 14 && i <= 16)) ? BuiltIn::guitarOpen : BuiltIn::guitarClosed, 0.94 + 0.006 * i, guitarTitles[i]);

    const char* bassTitles[14] = { "Low Tide",     "Marrow Clean", "Marrow Dirty", "Deep Well", "Quarry Clean",
                                   "Quarry Dirty", "Cellar Clean", "Cellar Dirty", "Bedrock",   "Anvil Clean",
                                   "Anvil Dirty",  "Iron Floor",   "Basalt Clean", "Basalt Dirty" };
    const double bassPeaks[14] = { 1.5, 1.4, 1, 0.7, 1.6, 0.5, 0.5, 1, 0.32, 1, 1, 1, 1.62, 0.5 };
    for (int i = 0; i < 14; ++i)
        add ("ArdmoorImpulseResponses", arrayName(), 736, bassPeaks[i], BuiltIn::bass, 1.0, bassTitles[i]);
    return t;
}

void writeBuiltIns (const std::string& outDir, const std::string& wavDir)
{
    const auto table = builtInTable();
    std::ostringstream header, source;
    header << "// Generated by cabinet_ir_generator: the built-in cabinet impulse responses (mono, 44100 Hz).\n"
              "#pragma once\n\n";
    source << "// Generated by cabinet_ir_generator.\n#include \"ImpulseResponses.h\"\n\n";

    std::string currentNamespace;
    std::vector<std::string> titles;
    Random r (20261216);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        Speaker s = e.kind == BuiltIn::bass ? bassSpeaker (r) : guitarSpeaker (r, e.kind == BuiltIn::guitarOpen, e.brightness);
        MicPosition m;
        m.radius = r.between (0.05, 0.55);
        m.side = r.next() < 0.5 ? 0 : 1;
        m.distanceMetres = r.between (0.0, 0.05);
        m.tilt = r.between (0.0, 0.4);
        Signal x = render (s, m, e.length);
        if (e.length < 1500)
            fadeTail (x);
        const double scale = e.peak / peakOf (x);
        for (auto& v : x)
            v *= scale;

        if (e.ns != currentNamespace)
        {
            if (! currentNamespace.empty())
            {
                header << "}\n\n";
                source << "}\n\n";
            }
            currentNamespace = e.ns;
            header << "namespace " << e.ns << "\n{\n";
            source << "namespace " << e.ns << "\n{\n";
        }
        header << "extern const float " << e.array << "[" << e.length << "];\n";
        header << "constexpr int " << e.array << "Size = " << e.length << ";\n";
        source << "const float " << e.array << "[" << e.length << "] = {";
        for (int j = 0; j < e.length; ++j)
            source << (j % 8 == 0 ? "\n    " : " ") << floatText (x[static_cast<size_t> (j)]) << ",";
        source << "\n};\n";
        if (e.ns == "ArdmoorImpulseResponses")
            titles.push_back (e.title != nullptr ? std::string ("\"") + e.title + "\"" : "nullptr");

        if (! wavDir.empty())
        {
            std::vector<int32_t> pcm;
            const double toPcm = 8388607.0 * std::min (1.0, 1.0 / e.peak);
            for (double v : x)
                pcm.push_back (static_cast<int32_t> (std::lround (v * toPcm)));
            writeFile (wavDir + "/" + e.array + ".wav", wav24Extensible (pcm, 44100));
        }
    }
    header << "\n/** Display names that come with the data, by array (IRBased001 first); nullptr where the\n"
              "    cabinet library gives the name itself. */\n"
              "extern const char* const titles["
           << titles.size() << "];\n}\n";
    source << "\nconst char* const titles[" << titles.size() << "] = {";
    for (const auto& t : titles)
        source << "\n    " << t << ",";
    source << "\n};\n}\n";

    writeFile (outDir + "/ImpulseResponses.h", header.str());
    writeFile (outDir + "/ImpulseResponses.cpp", source.str());
}

void writePackageSource (const std::string& outDir, const std::string& zip)
{
    writeFile (outDir + "/CabinetIRs.zip", zip);
    std::ostringstream header, source;
    header << "// Generated by cabinet_ir_generator: the microphone-grid cabinet package.\n#pragma once\n\n"
              "namespace BinaryResourcesIRs\n{\nextern const unsigned char CabinetIRs_zip[];\nconstexpr int CabinetIRs_zipSize = "
           << zip.size() << ";\n}\n";
    source << "// Generated by cabinet_ir_generator.\n#include \"BinaryResourcesIRs.h\"\n\n"
              "namespace BinaryResourcesIRs\n{\nconst unsigned char CabinetIRs_zip["
           << zip.size() << "] = {";
    for (size_t i = 0; i < zip.size(); ++i)
        source << (i % 24 == 0 ? "\n" : "") << unsigned (static_cast<unsigned char> (zip[i])) << ",";
    source << "\n};\n}\n";
    writeFile (outDir + "/BinaryResourcesIRs.h", header.str());
    writeFile (outDir + "/BinaryResourcesIRs.cpp", source.str());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: cabinet_ir_generator <output dir> [<wav dir>]\n";
        return 2;
    }
    try
    {
        const std::string outDir = argv[1];
        const std::string wavDir = argc > 2 ? argv[2] : "";
        std::filesystem::create_directories (outDir);
        if (! wavDir.empty())
            std::filesystem::create_directories (wavDir);
        writePackageSource (outDir, makePackage (wavDir));
        writeBuiltIns (outDir, wavDir);
    }
    catch (const std::exception& e)
    {
        std::cerr << "cabinet_ir_generator: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
