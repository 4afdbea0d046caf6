#include "graphics/resources/BinaryResources.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
const juce::File builtResources (juce::String (CORVANE_BINARY_DIR) + "/Resources");

Corvane::String cs (const char* text)
{
    return Corvane::String (text);
}

/** A fresh temporary folder, removed afterwards. */
struct TempFolder
{
    juce::File dir = juce::File::createTempFile ("resources");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

juce::MemoryBlock pngBytes (int w, int h, juce::Colour colour = juce::Colours::red)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    img.clear (img.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (img, out);
    return out.getMemoryBlock();
}

/** Writes a ZIP of named byte blocks, stored (uncompressed) or deflated at the given level. */
void writeZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries, int level = 0)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), level, name, juce::Time());
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

/** Sets the uncompressed size of the central-directory record of an entry. */
/** Writes a 32-bit field (at `offset` in the entry's central-directory record) of an entry of a ZIP file. */
void patchDirectoryField (const juce::File& file, const juce::String& entryName, size_t offset, juce::uint32 value)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<unsigned char*> (data.getData());
    bool patched = false;
    for (size_t i = 0; i + 46 < data.getSize(); ++i)
    {
        if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02)
        {
            const int nameLength = bytes[i + 28] | (bytes[i + 29] << 8);
            if (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + i + 46), nameLength) == entryName)
            {
                for (int k = 0; k < 4; ++k)
                    bytes[i + offset + static_cast<size_t> (k)] = static_cast<unsigned char> ((value >> (8 * k)) & 0xff);
                patched = true;
            }
        }
    }
    ASSERT_TRUE (patched);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

void patchDeclaredSize (const juce::File& file, const juce::String& entryName, juce::uint32 size)
{
    patchDirectoryField (file, entryName, 24, size);
}

void patchChecksum (const juce::File& file, const juce::String& entryName, juce::uint32 checksum)
{
    patchDirectoryField (file, entryName, 16, checksum);
}
} // namespace

TEST (ResourceCatalogue, NamesEveryPictureOnceInItsGroup)
{
    const std::map<std::string, int> expectedPerGroup { { "Commons", 37 }, { "Amp 1", 11 }, { "Amp 2", 12 }, { "Amp 3", 12 },
                                                         { "Amp 4", 10 },  { "Amp 5", 11 }, { "Amp 6", 13 }, { "Reverb", 2 },
                                                         { "Delay", 3 },   { "Screamer", 2 } };
    std::map<std::string, int> perGroup;
    std::set<std::string> names;
    for (const auto& e : ResourceCatalogue::entries)
    {
        ++perGroup[e.group];
        EXPECT_TRUE (names.insert (std::string (e.group) + "/" + e.name).second) << e.name;
        EXPECT_TRUE (juce::String (e.name).endsWith (".png")) << e.name;
    }
    EXPECT_EQ (perGroup, expectedPerGroup);
}

// Every picture the window asks for is in the archives the build made, decodes, and has whole frames;
// a clickable control is hit-tested on alpha, so the centre of each of its frames must be opaque.
TEST (ImageArchives, EveryCataloguedPictureLoadsWithWholeFramesAndOpaqueControlCentres)
{
    PluginResourceLoader loader (builtResources, "rsc");
    for (const auto& e : ResourceCatalogue::entries)
    {
        SCOPED_TRACE (juce::String (e.group) + "/" + e.name);
        const auto image = loader.getImage (cs (e.group), cs (e.name));
        ASSERT_TRUE (image.isValid());
        ASSERT_GT (image.getWidth(), 0);
        ASSERT_EQ (image.getHeight() % e.frames, 0);
        const int frameHeight = image.getHeight() / e.frames;
        if (! e.clickable)
            continue;
        for (int f = 0; f < e.frames; ++f)
            EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, f * frameHeight + frameHeight / 2).getAlpha(), 255) << "frame " << f;
    }
}

// Every catalogued picture's copy at the window's sizes (the reference 1600 x 900 window, which draws the
// stored pictures at half their size, and a size the window takes while its corner is dragged) has the
// pixels JUCE's renderer draws it with, frame by frame; only the last column, which the renderer leaves
// 254/256 as strong, is drawn whole.
TEST (ImageArchives, EveryCataloguedPictureCopiesAsTheRendererDrawsIt)
{
    PluginResourceLoader loader (builtResources, "rsc");
    for (const auto& e : ResourceCatalogue::entries)
    {
        const auto image = loader.getImage (cs (e.group), cs (e.name));
        ASSERT_TRUE (image.isValid());
        const int frameHeight = image.getHeight() / e.frames;
        for (const double scale : { 0.5, 1495.0 / 3200.0 })
        {
            SCOPED_TRACE (juce::String (e.group) + "/" + e.name + " at " + juce::String (scale));
            const int width = juce::jmax (1, juce::roundToInt (image.getWidth() * scale));
            const int height = juce::jmax (1, juce::roundToInt (frameHeight * scale));
            const auto copy = ScreenSizedPicture::resample (image, e.frames, width, height, 2);
            juce::Image drawn (juce::Image::ARGB, width, height * e.frames, true, juce::SoftwareImageType());
            {
                juce::Graphics g (drawn);
                for (int f = 0; f < e.frames; ++f)
                {
                    const juce::Graphics::ScopedSaveState state (g);
                    g.reduceClipRegion (0, f * height, width, height);
                    g.drawImage (image, 0, f * height, width, height, 0, f * frameHeight, image.getWidth(), frameHeight);
                }
            }
            const juce::Image::BitmapData a (copy, juce::Image::BitmapData::readOnly), b (drawn, juce::Image::BitmapData::readOnly);
            int differing = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < width; ++x)
                    for (int channel = 0; channel < 4; ++channel)
                    {
                        const int ours = a.getPixelPointer (x, y)[channel];
                        differing += b.getPixelPointer (x, y)[channel] != (x == width - 1 ? (ours * 254) >> 8 : ours);
                    }
            EXPECT_EQ (differing, 0);
        }
    }
}

// The amplifier faces and the cabinets are drawn over the whole page, under the footer: nothing of them
// (shadows included) reaches the footer band, which starts 760 reference pixels down. The model selector
// draws a guide at the height of its 152-pixel cell, where the model's name starts 382 pixels in: the guide
// keeps that column clear.
TEST (ImageArchives, PagePicturesStayAboveTheFooterAndGuidesLeaveTheNameFree)
{
    PluginResourceLoader loader (builtResources, "rsc");
    const auto lowestVisibleRow = [] (const juce::Image& image) {
        for (int y = image.getHeight(); --y >= 0;)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 8)
                    return y;
        return -1;
    };
    const auto rightmostVisibleColumn = [] (const juce::Image& image) {
        for (int x = image.getWidth(); --x >= 0;)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 8)
                    return x;
        return -1;
    };
    int pages = 0, guides = 0;
    for (const auto& e : ResourceCatalogue::entries)
    {
        const juce::String name (e.name);
        SCOPED_TRACE (juce::String (e.group) + "/" + name);
        const auto image = loader.getImage (cs (e.group), cs (e.name));
        ASSERT_TRUE (image.isValid());
        if (name.startsWith ("AmpSkin") || name.startsWith ("CabMesa"))
        {
            ++pages;
            ASSERT_EQ (image.getHeight(), 1800);
            EXPECT_LT (lowestVisibleRow (image), 2 * 760);
        }
        else if (name.endsWith ("Guide.png"))
        {
            ++guides;
            // Drawn 152 high: one picture pixel is 152 / height reference pixels.
            const double toCell = 152.0 / image.getHeight();
            EXPECT_LT ((rightmostVisibleColumn (image) + 1) * toCell, 382.0);
        }
    }
    EXPECT_EQ (pages, 8);
    EXPECT_EQ (guides, 6);
}

TEST (ImageArchives, KnobFramesDifferFromEachOther)
{
    // The film strips animate: neighbouring frames of a knob are not the same picture.
    PluginResourceLoader loader (builtResources, "rsc");
    const auto knob = loader.getImage (cs ("Commons"), cs ("KnobDefault.png"));
    ASSERT_TRUE (knob.isValid());
    const int h = knob.getHeight() / ResourceCatalogue::knobFrames;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < knob.getWidth(); ++x)
            differing += knob.getPixelAt (x, y) != knob.getPixelAt (x, y + h) ? 1 : 0;
    EXPECT_GT (differing, 20);
}

// A picture someone holds is handed out again without decoding; once nobody holds it, decoding another
// picture lets it go, and the next request gives the same picture again.
TEST (PluginResourceLoader, HeldPicturesAreSharedAndUnheldOnesAreDropped)
{
    PluginResourceLoader loader (builtResources, "rsc");
    auto held = loader.getImage (cs ("Commons"), cs ("IconPrev.png"));
    ASSERT_TRUE (held.isValid());
    const auto* pixels = held.getPixelData();
    loader.getImage (cs ("Commons"), cs ("IconNext.png")); // decoded and not kept by anyone
    EXPECT_EQ (loader.getImage (cs ("Commons"), cs ("IconPrev.png")).getPixelData(), pixels);
    EXPECT_EQ (held.getReferenceCount(), 2); // the holder and the loader

    const juce::Image copy = held.createCopy();
    held = {};
    loader.getImage (cs ("Commons"), cs ("IconClose.png")); // the next decode drops IconPrev
    const auto again = loader.getImage (cs ("Commons"), cs ("IconPrev.png"));
    ASSERT_TRUE (again.isValid());
    EXPECT_EQ (again.getReferenceCount(), 2); // a fresh picture, shared with the loader only
    for (int y = 0; y < again.getHeight(); ++y)
        for (int x = 0; x < again.getWidth(); ++x)
            ASSERT_EQ (again.getPixelAt (x, y), copy.getPixelAt (x, y)) << x << "," << y;
}

TEST (PluginResourceLoader, MissingArchiveIsLookedForOnceAndStaysEmpty)
{
    TempFolder temp;
    PluginResourceLoader loader (temp.dir, "rsc");
    EXPECT_FALSE (loader.getImage (cs ("Commons"), cs ("A.png")).isValid());

    writeZip (temp.dir.getChildFile ("Commons.rsc"), { { "A.png", pngBytes (4, 4) } });
    EXPECT_FALSE (loader.getImage (cs ("Commons"), cs ("A.png")).isValid());
    EXPECT_EQ (loader.getArchive (cs ("Commons")).getNumEntries(), 0);

    // a loader made afterwards finds it
    PluginResourceLoader fresh (temp.dir, "rsc");
    EXPECT_TRUE (fresh.getImage (cs ("Commons"), cs ("A.png")).isValid());
}

TEST (PluginResourceLoader, EntryNamesMatchExactlyIncludingCaseAndFolder)
{
    TempFolder temp;
    writeZip (temp.dir.getChildFile ("G.rsc"), { { "Knob.png", pngBytes (2, 2) }, { "sub/Icon.png", pngBytes (3, 3) } });
    PluginResourceLoader loader (temp.dir, "rsc");
    const struct
    {
        const char* name;
        bool found;
    } cases[] = { { "Knob.png", true }, { "knob.png", false }, { "KNOB.PNG", false },
                  { "sub/Icon.png", true }, { "Icon.png", false }, { "Missing.png", false } };
    for (const auto& c : cases)
        EXPECT_EQ (loader.getImage (cs ("G"), cs (c.name)).isValid(), c.found) << c.name;
}

// Entries whose bytes are the same are one picture: one shared name, one decode, the same pixels;
// entries of the same size with other bytes stay apart, even when their recorded checksums agree.
TEST (PluginResourceLoader, EntriesWithTheSameBytesShareOnePicture)
{
    for (const int level : { 0, 9 })
    {
        SCOPED_TRACE (level);
        TempFolder temp;
        const auto file = temp.dir.getChildFile ("G.rsc");
        const auto blue = pngBytes (4, 4, juce::Colours::blue);
        ASSERT_EQ (blue.getSize(), pngBytes (4, 4).getSize());
        writeZip (file, { { "A.png", pngBytes (4, 4) }, { "B.png", pngBytes (4, 4) }, { "C.png", blue } }, level);
        for (const char* name : { "A.png", "B.png", "C.png" })
            patchChecksum (file, name, 0x12345678u);
        PluginResourceLoader loader (temp.dir, "rsc");
        EXPECT_EQ (loader.getSharedName (cs ("G"), cs ("A.png")), "G/A.png");
        EXPECT_EQ (loader.getSharedName (cs ("G"), cs ("B.png")), "G/A.png");
        EXPECT_EQ (loader.getSharedName (cs ("G"), cs ("C.png")), "G/C.png");
        EXPECT_EQ (loader.getSharedName (cs ("G"), cs ("D.png")), "");

        const auto a = loader.getImage (cs ("G"), cs ("A.png"));
        const auto b = loader.getImage (cs ("G"), cs ("B.png"));
        const auto c = loader.getImage (cs ("G"), cs ("C.png"));
        EXPECT_EQ (loader.getDecodeCount(), 2);
        EXPECT_EQ (a.getPixelData(), b.getPixelData());
        EXPECT_EQ (c.getPixelAt (1, 1), juce::Colours::blue);
        EXPECT_TRUE (loader.isDecoded (cs ("G"), cs ("B.png")));
    }
}

TEST (PluginResourceLoader, DamagedEntriesAreSkippedAndTheRestLoad)
{
    TempFolder temp;
    const auto file = temp.dir.getChildFile ("G.rsc");
    const auto good = pngBytes (5, 5);
    writeZip (file, { { "Good.png", good }, { "Huge.png", pngBytes (6, 6) }, { "Short.png", pngBytes (7, 7) } });
    // declared sizes that do not match the stored bytes: one absurdly large, one larger than what is there
    patchDeclaredSize (file, "Huge.png", 0x7fffffffu);
    patchDeclaredSize (file, "Short.png", static_cast<juce::uint32> (pngBytes (7, 7).getSize() + 100));

    PluginResourceLoader loader (temp.dir, "rsc");
    const auto& archive = loader.getArchive (cs ("G"));
    EXPECT_EQ (archive.getNumEntries(), 1);
    ASSERT_NE (archive.getBinaryFile (cs ("Good.png")), nullptr);
    EXPECT_EQ (archive.getBinaryFile (cs ("Good.png"))->getSize(), static_cast<std::int64_t> (good.getSize()));
    EXPECT_EQ (archive.getBinaryFile (cs ("Huge.png")), nullptr);
    EXPECT_EQ (archive.getBinaryFile (cs ("Short.png")), nullptr);
    EXPECT_EQ (loader.getImage (cs ("G"), cs ("Good.png")).getWidth(), 5);
}

TEST (PluginResourceLoader, StoredAndDeflatedEntriesGiveTheSamePictures)
{
    TempFolder temp;
    const auto bytes = pngBytes (9, 7);
    writeZip (temp.dir.getChildFile ("Stored.rsc"), { { "A.png", bytes }, { "B.png", pngBytes (3, 3) } }, 0);
    writeZip (temp.dir.getChildFile ("Deflated.rsc"), { { "A.png", bytes }, { "B.png", pngBytes (3, 3) } }, 9);
    PluginResourceLoader loader (temp.dir, "rsc");
    for (const char* group : { "Stored", "Deflated" })
    {
        SCOPED_TRACE (group);
        const auto* entry = loader.getArchive (cs (group)).getBinaryFile (cs ("A.png"));
        ASSERT_NE (entry, nullptr);
        ASSERT_EQ (entry->getSize(), static_cast<std::int64_t> (bytes.getSize()));
        EXPECT_EQ (std::memcmp (entry->getData(), bytes.getData(), bytes.getSize()), 0);
        // Reading again after the pages were let go gives the same bytes.
        const auto image = loader.getImage (cs (group), cs ("A.png"));
        EXPECT_EQ (image.getWidth(), 9);
        EXPECT_EQ (std::memcmp (entry->getData(), bytes.getData(), bytes.getSize()), 0);
        EXPECT_EQ (loader.getImage (cs (group), cs ("B.png")).getWidth(), 3);
    }
}

TEST (PluginResourceLoader, FileThatIsNoZipGivesAnEmptyArchive)
{
    TempFolder temp;
    temp.dir.getChildFile ("G.rsc").replaceWithText ("not a zip file at all");
    PluginResourceLoader loader (temp.dir, "rsc");
    EXPECT_EQ (loader.getArchive (cs ("G")).getNumEntries(), 0);
    EXPECT_FALSE (loader.getImage (cs ("G"), cs ("A.png")).isValid());
}

TEST (PluginResourceLoader, TwoThreadsOpeningOneGroupShareOneArchive)
{
    TempFolder temp;
    writeZip (temp.dir.getChildFile ("G.rsc"), { { "A.png", pngBytes (2, 2) }, { "B.png", pngBytes (3, 3) } });
    PluginResourceLoader loader (temp.dir, "rsc");
    const PluginResourceLoader::Archive* seen[2] = {};
    std::thread a ([&] { seen[0] = &loader.getArchive (cs ("G")); });
    std::thread b ([&] { seen[1] = &loader.getArchive (cs ("G")); });
    a.join();
    b.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0]->getNumEntries(), 2);
}

TEST (PluginResourceLoader, ThreadsDecodingOnePictureAtOnceShareOneCopy)
{
    TempFolder temp;
    writeZip (temp.dir.getChildFile ("G.rsc"), { { "A.png", pngBytes (40, 30) } });
    PluginResourceLoader loader (temp.dir, "rsc");
    juce::Image seen[4];
    std::vector<std::thread> threads;
    for (auto& image : seen)
        threads.emplace_back ([&] { image = loader.getImage (cs ("G"), cs ("A.png")); });
    for (auto& t : threads)
        t.join();
    for (const auto& image : seen)
    {
        ASSERT_EQ (image.getWidth(), 40);
        EXPECT_EQ (image.getPixelData(), seen[0].getPixelData());
    }
}

TEST (BinaryResources, ImageTransformIsOneSharedHalfScale)
{
    const auto& t = BinaryResources::getImageTransform();
    EXPECT_EQ (&t, &BinaryResources::getImageTransform());
    float x = 100.0f, y = 40.0f;
    t.transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 50.0f);
    EXPECT_FLOAT_EQ (y, 20.0f);
}
