/*
 * Turns a cabinet archive into a table of impulse responses, indexed by radius, side, z and w,
 * whose slots point straight into decoded WAV samples. The configuration entry is read first
 * because its counts size the table; each matching WAV entry is then extracted, decoded and kept,
 * and its sample pointer goes into the slot its name encodes. The JSON readers give 0 or false for
 * a missing or mistyped member, so the range checks on the counts also catch absent ones. The
 * first failure ends the loading and leaves its cause in the result.
 */
#include <models/Talvik4CabinetHandler.h>

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/streams/MemoryOutputStream.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <string>

namespace Corvane
{

namespace
{
/** The number at a character position of a name, as far as its digits go (0 without any). */
int numberAt (const String& name, long long position)
{
    int value = 0;
    for (long long i = position; i < name.length(); ++i)
    {
        const wchar_t c = name.charAt (i);
        // The limit is tested before each multiplication, so value reaches at most 100000 * 10 + 9
        // = 1000009 and cannot overflow, however many digits follow.
        if (c < L'0' || c > L'9' || value > 100000)
            break;
        value = value * 10 + static_cast<int> (c - L'0');
    }
    return value;
}

/** An integer or a double member as float; anything else (or a missing member) reads as 0. */
float numberOf (const NamedVariantSet& object, const char* name)
{
    if (! object.contains (name))
        return 0.0f;
    const Variant& v = object.get (name);
    if (v.isInteger())
        return static_cast<float> (v.intValue());
    if (v.isDouble())
        return static_cast<float> (v.doubleValue());
    return 0.0f;
}

int intOf (const NamedVariantSet& object, const char* name)
{
    if (! object.contains (name))
        return 0;
    const Variant& v = object.get (name);
    if (v.isInteger())
        return v.intValue();
    // The bounds keep the cast defined: NaN, infinities and larger values fail them and read as 0,
    // while 2.9 is cut to 2.
    if (v.isDouble() && v.doubleValue() > -1.0e9 && v.doubleValue() < 1.0e9)
        return static_cast<int> (v.doubleValue());
    return 0;
}

// Any integer but 0 counts as true; a member that is neither boolean nor integer reads as false.
bool boolOf (const NamedVariantSet& object, const char* name)
{
    if (! object.contains (name))
        return false;
    const Variant& v = object.get (name);
    if (v.isBoolean())
        return v.boolValue();
    if (v.isInteger())
        return v.intValue() != 0;
    return false;
}

// The size is set even when the extraction fails, so callers check the result before they use the
// bytes.
Result extract (const ZipFile& archive, const ZipFile::Entry& entry, HeapBlock<unsigned char, StandardAllocator>& block,
                long long& size)
{
    MemoryOutputStream stream (block);
    const Result extracted = archive.extractEntryTo (entry.index, stream);
    size = stream.getPosition();
    return extracted;
}
} // namespace

Talvik4CabinetHandler::Talvik4CabinetHandler (const ZipFile& archive)
    : result (true, "Not initialized", 0)
{
    result = initialize (archive);
}

Talvik4CabinetHandler::~Talvik4CabinetHandler()
{
    // The table holds bare pointers into the audio files' samples, so the grid goes before its
    // files.
    irHandler.reset();
    audioFiles.clear();
}

// "P_Z03_XL05_W01.wav" gives z 3, side 1, radial 5 and w 1. The offsets are fixed, so z and radial
// need exactly two digits; a third would shift the fields behind it. Letters other than L give
// side 0, so C and R share it.
void Talvik4CabinetHandler::resolveIndexes (const String& name, int& radial, int& side, int& z, int& w)
{
    radial = numberAt (name, 8);
    z = numberAt (name, 3);
    w = numberAt (name, 12);
    side = name.length() > 7 && name.charAt (7) == L'L' ? 1 : 0;
}

Result Talvik4CabinetHandler::initialize (const ZipFile& archive)
{
    auto fail = [this] (const char* message) {
        result = Result (false, message, 0);
        return result;
    };

    ZipFile::Entry* config = archive.getEntry (String ("Config.json"));
    if (config == nullptr)
        return fail ("Error retrieving Cabinet config file, content may be corrupted");

    HeapBlock<unsigned char, StandardAllocator> block;
    long long size = 0;
    const Result extracted = extract (archive, *config, block, size);
    if (! extracted.isOK())
    {
        result = extracted;
        return result;
    }

    Variant root;
    // The length is passed explicitly, as the extracted bytes need not end with a zero.
    const std::string text (reinterpret_cast<const char*> (block.getData()), static_cast<size_t> (size > 0 ? size : 0));
    if (! JSONParser::parse (String (text), root).isOK() || ! root.isObject())
        return fail ("Error parsing Cabinet config file");
    const NamedVariantSet& object = root.objectValue();
    // "Load" only has to be present; its content is not used here.
    if (! object.contains ("IRs") || ! object.contains ("Load") || ! object.contains ("Render")
        || ! object.get ("IRs").isObject() || ! object.get ("Render").isObject())
        return fail ("Cabinet config file is missing mandatory data");

    const NamedVariantSet& irs = object.get ("IRs").objectValue();
    const NamedVariantSet& render = object.get ("Render").objectValue();
    // A grid the engine cannot blend (fewer than two positions on an interpolated axis) is as unusable as
    // a missing one.
    if (intOf (irs, "nc") < 2 || intOf (irs, "na") < 1 || intOf (irs, "nd") < 2 || intOf (irs, "nr") < 2
        || intOf (irs, "ns") < 1 || intOf (irs, "ns") > (1 << 20))
        return fail ("Cabinet config file is missing mandatory data");
    // From here on a failure leaves a grid behind, possibly partly filled, so callers go by the
    // result and not by the pointer alone.
    irHandler = std::make_unique<IRHandler> (intOf (irs, "nc"), intOf (irs, "na"), intOf (irs, "nd"), intOf (irs, "nr"),
                                             intOf (irs, "ns"), numberOf (irs, "sr"));
    IRHandler& grid = *irHandler;

    const bool sdd = boolOf (render, "sdd");
    const float zmin = numberOf (render, "zmin"), zmax = numberOf (render, "zmax");
    const float rgl = numberOf (render, "rgl"), zgl = numberOf (render, "zgl"), wgl = numberOf (render, "wgl");

    for (int position = 0; position < archive.getNumEntries(); ++position)
    {
        const ZipFile::Entry& entry = *archive.getEntry (position);
        const String& name = entry.filename;
        if (! name.startsWith ("P") || ! name.endsWith (".wav"))
            continue;

        int radial, side, z, w;
        resolveIndexes (name, radial, side, z, w);

        HeapBlock<unsigned char, StandardAllocator> data;
        long long dataSize = 0;
        // The upper limit is the largest signed 32-bit value, so the cast to unsigned int below
        // loses nothing.
        if (! extract (archive, entry, data, dataSize).isOK() || dataSize <= 0 || dataSize > 0x7fffffffLL)
            return fail ("Error extracting IR, data may be corrupted");

        auto file = std::make_unique<AudioFile>();
        if (file->LoadFromMemory (data.getData(), static_cast<unsigned int> (dataSize), 0, 0, false) != 0)
            return fail ("Error loading IR, data may be corrupted");
        const float* samples = file->GetSafePt (0, false);
        // A response shorter than the grid's length would be read past its end: refuse it as damaged.
        if (samples == nullptr || static_cast<int> (file->GetSize()) < grid.ns)
            return fail ("Error loading IR, data may be corrupted");
        // Moving the unique_ptr leaves the AudioFile itself in place, so samples stays valid, even
        // when the vector grows.
        audioFiles.push_back (std::move (file));

        if (radial < 0 || radial >= grid.nc || side < 0 || side >= grid.na || z < 0 || z >= grid.nd || w < 0 || w >= grid.nr
            || grid.table == nullptr)
            continue; // a name outside the grid fills nothing
        // Radius 0 has no side, so its one response goes into the slot of each side: with na = 2,
        // "P_Z03_XC00_W01.wav" fills (0, 0, 3, 1) and (0, 1, 3, 1). When two entries decode to the
        // same slot, the later one in the archive wins.
        if (radial > 0)
            grid.table[IRHandler::indexOf (radial, side, z, w, grid.na, grid.nd, grid.nr)] = samples;
        else
            for (int s = 0; s < grid.na; ++s)
                grid.table[IRHandler::indexOf (0, s, z, w, grid.na, grid.nd, grid.nr)] = samples;
    }

    // Set only once every entry has loaded; a load that fails earlier leaves these fields as the
    // grid's constructor made them.
    grid.distanceDelay = sdd;
    grid.zMin = zmin;
    grid.zMax = zmax;
    grid.radiusGainSlope = rgl;
    grid.zGainSlope = zgl;
    grid.wGainSlope = wgl;
    grid.gainOffset = 0.0f;
    result = Result::OK;
    return result;
}

} // namespace Corvane
