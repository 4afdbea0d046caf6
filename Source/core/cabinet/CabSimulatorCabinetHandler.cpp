/*
 * Builds the library of built-in cabinets that the slots choose from. The constructor reads the
 * engine's grid out of an embedded zip archive, turns each row of the static table into a
 * heap-allocated cabinet scaled to its own peak, and then has a temporary engine compute one
 * matching filter per cabinet. That order matters: the engine needs the grid, and the filter loop
 * walks the cabinets already stored. Cabinets and filters sit in two maps under the same ids, so
 * an id found in one leads to its counterpart in the other. Both maps hold raw pointers, which the
 * handler's destructor frees.
 */
#include <core/cabinet/CabSimulator.h>

#include <BinaryResourcesIRs.h>
#include <ImpulseResponses.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Corvane;

namespace
{
// One row of the static table. It only refers to the sample data; the constructor passes its
// fields to addEntry, which makes the lasting copy.
struct Entry
{
    // Key of both the cabinet map and the filter map, so it must be unique in the table.
    const char* id;
    // Null is accepted here: addEntry turns it into an empty name.
    const char* displayName;
    int category; // index into the category set, -1 for none
    // Borrowed, not owned: BuiltInIR copies the samples before scaling them, so this data stays
    // untouched.
    const float* source;
    // Counted in floats, not bytes, because it is used directly as the end offset of the copy.
    int length;
    // Absolute peak the copy is scaled to, not the peak of the source data. It acts as a level per
    // cabinet and may exceed 1: "Cab 8" is scaled to 6.0, "Cab 59" to 0.32.
    float peak;
};

// The library in table order; categories: 0 "Custom Bass", 1 "Custom Guitar", 2 "Vantrel Guitar", 3 "Vantrel Bass".
const Entry entries[] = {
    { "Cab 1", "Matching Amp 1", -1, ImpulseResponses::Rhythm1IR, ImpulseResponses::Rhythm1IRSize, 1.0f },
    { "Cab 2", "Matching Amp 2", -1, ImpulseResponses::Rhythm2IR, ImpulseResponses::Rhythm2IRSize, 1.0f },
    { "Cab 3", "Matching Amp 3", -1, ImpulseResponses::LeadIR, ImpulseResponses::LeadIRSize, 1.0f },
    { "Cab 4", "Matching Amp 4", -1, ImpulseResponses::Clean1IR, ImpulseResponses::Clean1IRSize, 1.0f },
    { "Cab 5", "Matching Amp 5", -1, ImpulseResponses::Clean2IR, ImpulseResponses::Clean2IRSize, 1.0f },
    { "Cab 6", "Matching Amp 6", -1, ImpulseResponses::Bass1IR, ImpulseResponses::Bass1IRSize, 1.0f },
    { "Cab 7", ArdmoorImpulseResponses::titles[0], 0, ArdmoorImpulseResponses::IRBased001, ArdmoorImpulseResponses::IRBased001Size, 1.85f },
    { "Cab 8", ArdmoorImpulseResponses::titles[1], 0, ArdmoorImpulseResponses::IRBased002, ArdmoorImpulseResponses::IRBased002Size, 6.0f },
    { "Cab 9", ArdmoorImpulseResponses::titles[2], 0, ArdmoorImpulseResponses::IRBased003, ArdmoorImpulseResponses::IRBased003Size, 1.5f },
    { "Cab 10", ArdmoorImpulseResponses::titles[3], 0, ArdmoorImpulseResponses::IRBased004, ArdmoorImpulseResponses::IRBased004Size, 1.85f },
    { "Cab 11", ArdmoorImpulseResponses::titles[4], 0, ArdmoorImpulseResponses::IRBased005, ArdmoorImpulseResponses::IRBased005Size, 6.0f },
    { "Cab 12", ArdmoorImpulseResponses::titles[5], 0, ArdmoorImpulseResponses::IRBased006, ArdmoorImpulseResponses::IRBased006Size, 1.85f },
    { "Cab 13", ArdmoorImpulseResponses::titles[6], 0, ArdmoorImpulseResponses::IRBased007, ArdmoorImpulseResponses::IRBased007Size, 4.5f },
    { "Cab 14", ArdmoorImpulseResponses::titles[7], 0, ArdmoorImpulseResponses::IRBased008, ArdmoorImpulseResponses::IRBased008Size, 3.0f },
    { "Cab 15", ArdmoorImpulseResponses::titles[8], 0, ArdmoorImpulseResponses::IRBased009, ArdmoorImpulseResponses::IRBased009Size, 1.85f },
    { "Cab 16", ArdmoorImpulseResponses::titles[9], 0, ArdmoorImpulseResponses::IRBased010, ArdmoorImpulseResponses::IRBased010Size, 1.85f },
    { "Cab 17", ArdmoorImpulseResponses::titles[10], 0, ArdmoorImpulseResponses::IRBased011, ArdmoorImpulseResponses::IRBased011Size, 1.85f },
    { "Cab 18", ArdmoorImpulseResponses::titles[11], 0, ArdmoorImpulseResponses::IRBased012, ArdmoorImpulseResponses::IRBased012Size, 1.85f },
    { "Cab 19", "High Gain 1", 1, ArdmoorImpulseResponses::IRBased013, ArdmoorImpulseResponses::IRBased013Size, 1.0f },
    { "Cab 20", "High Gain 2", 1, ArdmoorImpulseResponses::IRBased014, ArdmoorImpulseResponses::IRBased014Size, 1.0f },
    { "Cab 21", "High Gain 3", 1, ArdmoorImpulseResponses::IRBased015, ArdmoorImpulseResponses::IRBased015Size, 1.0f },
    { "Cab 22", "High Gain 4", 1, ArdmoorImpulseResponses::IRBased016, ArdmoorImpulseResponses::IRBased016Size, 1.0f },
    { "Cab 23", "High Gain 5", 1, ArdmoorImpulseResponses::IRBased017, ArdmoorImpulseResponses::IRBased017Size, 1.0f },
    { "Cab 24", "High Gain 6", 1, ArdmoorImpulseResponses::IRBased018, ArdmoorImpulseResponses::IRBased018Size, 1.0f },
    { "Cab 25", "Rock 1", 1, ArdmoorImpulseResponses::IRBased019, ArdmoorImpulseResponses::IRBased019Size, 1.0f },
    { "Cab 26", "Rock 2", 1, ArdmoorImpulseResponses::IRBased020, ArdmoorImpulseResponses::IRBased020Size, 1.0f },
    { "Cab 27", "Rock 3", 1, ArdmoorImpulseResponses::IRBased021, ArdmoorImpulseResponses::IRBased021Size, 1.0f },
    { "Cab 28", "Rock 4", 1, ArdmoorImpulseResponses::IRBased022, ArdmoorImpulseResponses::IRBased022Size, 1.0f },
    { "Cab 29", "Clean 1", 1, ArdmoorImpulseResponses::IRBased023, ArdmoorImpulseResponses::IRBased023Size, 1.0f },
    { "Cab 30", "Clean 2", 1, ArdmoorImpulseResponses::IRBased024, ArdmoorImpulseResponses::IRBased024Size, 1.0f },
    { "Cab 31", ArdmoorImpulseResponses::titles[24], 2, ArdmoorImpulseResponses::IRBased025, ArdmoorImpulseResponses::IRBased025Size, 0.8f },
    { "Cab 32", ArdmoorImpulseResponses::titles[25], 2, ArdmoorImpulseResponses::IRBased026, ArdmoorImpulseResponses::IRBased026Size, 0.8f },
    { "Cab 33", ArdmoorImpulseResponses::titles[26], 2, ArdmoorImpulseResponses::IRBased027, ArdmoorImpulseResponses::IRBased027Size, 0.8f },
    { "Cab 34", ArdmoorImpulseResponses::titles[27], 2, ArdmoorImpulseResponses::IRBased028, ArdmoorImpulseResponses::IRBased028Size, 2.0f },
    { "Cab 35", ArdmoorImpulseResponses::titles[28], 2, ArdmoorImpulseResponses::IRBased029, ArdmoorImpulseResponses::IRBased029Size, 0.8f },
    { "Cab 36", ArdmoorImpulseResponses::titles[29], 2, ArdmoorImpulseResponses::IRBased030, ArdmoorImpulseResponses::IRBased030Size, 0.8f },
    { "Cab 37", ArdmoorImpulseResponses::titles[30], 2, ArdmoorImpulseResponses::IRBased031, ArdmoorImpulseResponses::IRBased031Size, 0.8f },
    { "Cab 38", ArdmoorImpulseResponses::titles[31], 2, ArdmoorImpulseResponses::IRBased032, ArdmoorImpulseResponses::IRBased032Size, 0.8f },
    { "Cab 39", ArdmoorImpulseResponses::titles[32], 2, ArdmoorImpulseResponses::IRBased033, ArdmoorImpulseResponses::IRBased033Size, 1.2f },
    { "Cab 40", ArdmoorImpulseResponses::titles[33], 2, ArdmoorImpulseResponses::IRBased034, ArdmoorImpulseResponses::IRBased034Size, 0.8f },
    { "Cab 41", ArdmoorImpulseResponses::titles[34], 2, ArdmoorImpulseResponses::IRBased035, ArdmoorImpulseResponses::IRBased035Size, 0.8f },
    { "Cab 42", ArdmoorImpulseResponses::titles[35], 2, ArdmoorImpulseResponses::IRBased036, ArdmoorImpulseResponses::IRBased036Size, 0.8f },
    { "Cab 43", ArdmoorImpulseResponses::titles[36], 2, ArdmoorImpulseResponses::IRBased037, ArdmoorImpulseResponses::IRBased037Size, 0.8f },
    { "Cab 44", ArdmoorImpulseResponses::titles[37], 2, ArdmoorImpulseResponses::IRBased038, ArdmoorImpulseResponses::IRBased038Size, 0.8f },
    { "Cab 45", ArdmoorImpulseResponses::titles[38], 2, ArdmoorImpulseResponses::IRBased039, ArdmoorImpulseResponses::IRBased039Size, 1.0f },
    { "Cab 46", ArdmoorImpulseResponses::titles[39], 2, ArdmoorImpulseResponses::IRBased040, ArdmoorImpulseResponses::IRBased040Size, 0.8f },
    { "Cab 47", ArdmoorImpulseResponses::titles[40], 2, ArdmoorImpulseResponses::IRBased041, ArdmoorImpulseResponses::IRBased041Size, 0.8f },
    { "Cab 48", ArdmoorImpulseResponses::titles[41], 2, ArdmoorImpulseResponses::IRBased042, ArdmoorImpulseResponses::IRBased042Size, 0.5f },
    { "Cab 49", ArdmoorImpulseResponses::titles[42], 2, ArdmoorImpulseResponses::IRBased043, ArdmoorImpulseResponses::IRBased043Size, 0.8f },
    { "Cab 50", ArdmoorImpulseResponses::titles[43], 2, ArdmoorImpulseResponses::IRBased044, ArdmoorImpulseResponses::IRBased044Size, 0.8f },
    { "Cab 51", ArdmoorImpulseResponses::titles[44], 3, ArdmoorImpulseResponses::IRBased045, ArdmoorImpulseResponses::IRBased045Size, 1.5f },
    { "Cab 52", ArdmoorImpulseResponses::titles[45], 3, ArdmoorImpulseResponses::IRBased046, ArdmoorImpulseResponses::IRBased046Size, 1.4f },
    { "Cab 53", ArdmoorImpulseResponses::titles[46], 3, ArdmoorImpulseResponses::IRBased047, ArdmoorImpulseResponses::IRBased047Size, 1.0f },
    { "Cab 54", ArdmoorImpulseResponses::titles[47], 3, ArdmoorImpulseResponses::IRBased048, ArdmoorImpulseResponses::IRBased048Size, 0.7f },
    { "Cab 55", ArdmoorImpulseResponses::titles[48], 3, ArdmoorImpulseResponses::IRBased049, ArdmoorImpulseResponses::IRBased049Size, 1.6f },
    { "Cab 56", ArdmoorImpulseResponses::titles[49], 3, ArdmoorImpulseResponses::IRBased050, ArdmoorImpulseResponses::IRBased050Size, 0.5f },
    { "Cab 57", ArdmoorImpulseResponses::titles[50], 3, ArdmoorImpulseResponses::IRBased051, ArdmoorImpulseResponses::IRBased051Size, 0.5f },
    { "Cab 58", ArdmoorImpulseResponses::titles[51], 3, ArdmoorImpulseResponses::IRBased052, ArdmoorImpulseResponses::IRBased052Size, 1.0f },
    { "Cab 59", ArdmoorImpulseResponses::titles[52], 3, ArdmoorImpulseResponses::IRBased053, ArdmoorImpulseResponses::IRBased053Size, 0.32f },
    { "Cab 60", ArdmoorImpulseResponses::titles[53], 3, ArdmoorImpulseResponses::IRBased054, ArdmoorImpulseResponses::IRBased054Size, 1.0f },
    { "Cab 61", ArdmoorImpulseResponses::titles[54], 3, ArdmoorImpulseResponses::IRBased055, ArdmoorImpulseResponses::IRBased055Size, 1.0f },
    { "Cab 62", ArdmoorImpulseResponses::titles[55], 3, ArdmoorImpulseResponses::IRBased056, ArdmoorImpulseResponses::IRBased056Size, 1.0f },
    { "Cab 63", ArdmoorImpulseResponses::titles[56], 3, ArdmoorImpulseResponses::IRBased057, ArdmoorImpulseResponses::IRBased057Size, 1.62f },
    { "Cab 64", ArdmoorImpulseResponses::titles[57], 3, ArdmoorImpulseResponses::IRBased058, ArdmoorImpulseResponses::IRBased058Size, 0.5f },};
} // namespace

//==============================================================================
CabSimulator::BuiltInIR::BuiltInIR (const String& name, const String& categoryName, const float* source, int count,
                                    float peak)
    : displayName (name)
    , category (categoryName)
    , samples (new float[static_cast<size_t> (std::max (count, 1))]())
    , length (count)
{
    // The buffer was allocated with at least one zeroed element, so getSamples() points to real
    // memory even for a count of 0, while getLength() still reports 0.
    std::copy (source, source + count, samples);
    // Both extremes start at 0, so smallest is never positive and largest never negative. The
    // larger of their magnitudes is therefore the absolute peak, whichever sign it has: samples
    // 0.2, -0.5, 0.1 give smallest -0.5, largest 0.2 and a current peak of 0.5.
    float smallest = 0.0f, largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        smallest = std::min (smallest, samples[i]);
        largest = std::max (largest, samples[i]);
    }
    const float current = std::max (std::fabs (smallest), std::fabs (largest));
    // An empty or all-zero response has no peak to scale from and is left as it is, which avoids a
    // division by zero. Otherwise one common factor keeps the shape of the response: with a
    // current peak of 0.5 and a wanted peak of 1.85 the factor is 3.7, so -0.5 becomes -1.85 and
    // 0.2 becomes 0.74.
    if (current > 0.0f)
        for (int i = 0; i < count; ++i)
            samples[i] *= peak / current;
}

// The object is the sole owner of its sample buffer; the deleted copy operations in the class keep
// two objects from freeing the same one.
CabSimulator::BuiltInIR::~BuiltInIR()
{
    delete[] samples;
}

//==============================================================================
CabSimulator::CabinetHandler::CabinetHandler()
    : categories (16)
{
    {
        // The const_cast is there because the archive takes a pointer to non-const bytes. The
        // archive lives only inside this block, whereas the package made from it stays for the
        // life of the handler.
        ZipFile archive (const_cast<unsigned char*> (BinaryResourcesIRs::CabinetIRs_zip),
                         static_cast<unsigned long> (BinaryResourcesIRs::CabinetIRs_zipSize));
        package = std::make_unique<Talvik4CabinetHandler> (archive);
    }
    // The package is part of the program: failing to read it means a damaged build, and no engine could
    // be built on a missing grid.
    if (! package->getResult().isOK() || package->getIRHandler() == nullptr)
        throw std::runtime_error (package->getResult().getMessage().toStdString());

    // The order of insertion gives the categories their indices, and Entry::category relies on it:
    // these two must be 0 and 1, the two added later 2 and 3.
    categories.insertLast ("Custom Bass");
    categories.insertLast ("Custom Guitar");
    // Taken from the array itself, so adding a row needs no change here.
    const int count = static_cast<int> (sizeof (entries) / sizeof (entries[0]));
    for (int i = 0; i < count; ++i)
    {
        // Index 30 is "Cab 31", the first row with category 2, and addEntry looks the category up
        // at once, so the names must be in the set before that row is added. The test goes by
        // position: if a row before "Cab 31" were removed, that cabinet would come at index 29 and
        // ask for a category not yet inserted.
        if (i == 30)
        {
            categories.insertLast ("Vantrel Guitar");
            categories.insertLast ("Vantrel Bass");
        }
        const Entry& e = entries[i];
        addEntry (e.id, e.displayName, e.category, e.source, e.length, e.peak);
    }

    // This second pass starts only when all cabinets are stored. The grid still belongs to the
    // package, and its ns is the number of taps in every filter.
    const auto* grid = package->getIRHandler();
    const int n = grid->ns;
    // A throwaway engine at the grid's own rate, used only to compute the filters and never to
    // play audio; it goes away when the constructor returns.
    Talvik4 engine (grid, grid->sampleRate);
    for (int i = 0; i < builtInIrs.size(); ++i)
    {
        const BuiltInIR* ir = builtInIrs.getValueAt (i);
        float* filter = new float[static_cast<size_t> (n)]();
        // The engine writes its result into the zeroed buffer of n taps. It is given the scaled
        // samples held by the cabinet, not the table's raw data, so changing a row's peak also
        // changes what is matched. The last four arguments are the microphone position the filter
        // is valid for; they have to agree with the position regarded as the default elsewhere.
        engine.getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter, ir->getSamples(), ir->getLength(), 0.3f,
                                                                        0.5f, 0.0f, 0.0f);
        // Stored under the cabinet's own key, which lets getFilter take the same id as the cabinet
        // table. From here on the map's owner, the handler, is responsible for the array.
        filters.put (builtInIrs.getKeyAt (i), filter);
    }
}

// Creates the cabinet and hands it to the map. The category's name must already be in the set when
// this is called.
void CabSimulator::CabinetHandler::addEntry (const char* id, const char* displayName, int categoryIndex,
                                              const float* source, int length, float peak)
{
    // A negative index means no category and gives an empty string, as for "Cab 1"; "Cab 7" has
    // index 0 and gets "Custom Bass".
    const String category = categoryIndex >= 0 ? categories[categoryIndex] : String ("");
    builtInIrs.put (String (id), new BuiltInIR (String (displayName != nullptr ? displayName : ""), category, source,
                                                length, peak));
}

CabSimulator::CabinetHandler::~CabinetHandler()
{
    // The maps store plain pointers, so their contents are released by hand: each cabinet is a
    // single object and takes delete, each filter is an array and takes delete[]. Pointers
    // obtained from getBuiltInIrs() or getFilter() are invalid after this.
    for (int i = 0; i < builtInIrs.size(); ++i)
        delete builtInIrs.getValueAt (i);
    for (int i = 0; i < filters.size(); ++i)
        delete[] filters.getValueAt (i);
}

const float* CabSimulator::CabinetHandler::getFilter (const String& id) const
{
    // The key is checked first, so the null for an unknown id does not depend on how the map
    // answers a missing key. The array returned still belongs to the handler, and callers must not
    // free it.
    return filters.containsKey (id) ? filters.get (id) : nullptr;
}
