// The three ready-made ways of AudioApplication to fill its banks from disk: one bank file per bank,
// one folder per bank with one file per program, and the one-way conversion between the two layouts.

#include <corvane_components/AudioApplication.h>

#include <corvane_audio/programs/BankFileLimits.h>
#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/streams/FileInputStream.h>

#include <iostream>

namespace Corvane
{
namespace juce_ext
{

namespace
{
// Collects the direct results of the folder's iterator, files and folders alike, so callers must
// test each entry themselves. An empty folder gives an empty array. Sorting goes by type and name
// without regard to case, which makes the loading order independent of the order the file system
// reports.
Array<File> listEntries (const File& folder, bool sorted)
{
    Array<File> entries;
    FileIterator it = folder.iterator();
    while (it.hasNext())
    {
        File f = it.next();
        // An entry with a null path ends the listing, even if the iterator still claims to have
        // more.
        if (f.getFullPath().isNull())
            break;
        entries.add (f);
    }
    if (sorted)
        entries.sort (Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance());
    return entries;
}

// The extension may be given with or without its leading dot: the file's own extension is fetched
// in the same form, so both "abc" and ".abc" match a file named "x.abc".
bool extensionMatches (const File& file, const String& extension)
{
    const bool withDot = extension.startsWithChar ('.');
    return file.getFileExtension (withDot).equals (extension);
}

/** A file beyond the bounds of a bank file (BankFileLimits) is left out like one that does not parse. */
bool readJSON (const File& file, Variant& out)
{
    // The size check comes before the file is opened, so an oversized file is never read into
    // memory.
    if (! BankFileLimits::checkSize (file).isNullOrEmpty())
        return false;
    FileInputStream in (file);
    if (! in.isOpen())
        return false;
    const String text = in.readEntireStreamAsString();
    // The order matters: the program check looks at the variant only once parsing succeeded and
    // gave an object. Callers may use the result only when this returns true.
    return JSONParser::parse (text.isNull() ? String::empty : text, out).isOK() && out.isObject()
           && BankFileLimits::checkPrograms (out).isNullOrEmpty();
}

// Turns a bank or program name into a usable file name. For example "  ..Lead: A/B " is trimmed,
// loses the colon and slash, then its leading dots, and ends as "Lead AB". A name made only of
// dots ends up empty.
String cleanFileName (const String& name)
{
    juce::String cleaned = juce::File::createLegalFileName (name.toJuceString().trim());
    // Leading dots have to go because registerProgramsFromSubFolders skips folders whose name
    // starts with one.
    while (cleaned.startsWithChar ('.'))
        cleaned = cleaned.substring (1);
    return String (cleaned);
}
} // namespace

// Loads each matching file directly inside the folder as one bank. Files that cannot be read or
// applied are skipped silently, so one bad file does not stop the others.
void AudioApplication::registerProgramBanks (const File& folder, const String& extension, const String& defaultBankName,
                                             const Program& prototype)
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (! folder.existsAsDirectory())
    {
        banks.addProgramBank (ProgramBank ("Default", prototype, getProperties()), true);
        return;
    }

    const Array<File> entries = listEntries (folder, true);
    for (int i = 0; i < entries.size(); ++i)
    {
        const File& file = entries[i];
        if (! file.existsAsFile() || ! extensionMatches (file, extension))
            continue;
        ProgramBank bank ("Default", prototype, getProperties());
        Variant json;
        if (! readJSON (file, json) || ! bank.fromJSON (json, getProgramBackwardCompatibilityHandler()).isOK())
            continue;
        bank.sortProgramsByName();
        banks.addProgramBank (bank, false);
    }

    // The default can only be looked up once all files are in. If no loaded bank has that name, a
    // bank built from the prototype is added, so there is a bank even when nothing was loaded.
    const int index = banks.getProgramBankIndex (defaultBankName);
    if (index >= 0)
        banks.setDefaultProgramBankIndex (index);
    else
        banks.addProgramBank (ProgramBank ("Default", prototype, getProperties()), true);
}

// Loads each visible subfolder as one bank and each matching file in it as one program. File and
// folder names win over the names stored inside the files, so renaming on disk is enough to rename
// a program. A subfolder without usable files still goes through as a bank.
void AudioApplication::registerProgramsFromSubFolders (const File& root, const String& extension,
                                                       const String& defaultBankName, const Program& prototype)
{
    ProgramBankAggregator& banks = getProgramBanks();
    if (! root.existsAsDirectory())
    {
        banks.addProgramBank (ProgramBank ("Default", prototype, getProperties()), true);
        return;
    }

    const Array<File> folders = listEntries (root, true);
    for (int f = 0; f < folders.size(); ++f)
    {
        const File& folder = folders[f];
        const String folderName = folder.getFileName (true);
        if (! folder.existsAsDirectory() || folder.isHidden() || folderName.startsWithChar ('.'))
            continue;

        ProgramBank bank (folderName, prototype, getProperties());
        const String folderNameWithoutExtension = folder.getFileName (false);

        const Array<File> files = listEntries (folder, true);
        for (int i = 0; i < files.size(); ++i)
        {
            const File& file = files[i];
            if (! file.existsAsFile() || ! extensionMatches (file, extension))
                continue;
            // Each file starts from a fresh copy of the prototype, so nothing read from the
            // previous file carries over.
            Program program (prototype);
            Variant json;
            if (! readJSON (file, json) || ! program.fromJSON (json, getProgramBackwardCompatibilityHandler()).isOK())
                continue;

            // A file "Warm" whose content says "Old" is loaded as "Warm".
            const String fileName = file.getFileName (false);
            if (! program.getName().equals (fileName))
            {
                std::cout << "Loaded program file '" << file.getFileName (true) << "' with mismatched name '"
                          << program.getName() << "'. Correcting... " << std::endl;
                program.setName (fileName);
            }
            if (! program.getBankName().equals (folderNameWithoutExtension))
            {
                std::cout << "Loaded program file from folder '" << folderName << "' with mismatched bank name '"
                          << program.getBankName() << "'. Correcting... " << std::endl;
                program.setBankName (folderNameWithoutExtension);
            }

            // Name and version are taken before the program is added and written back afterwards,
            // so the stored program keeps them whatever adding does to its bank reference. It is
            // found again by name, not by an assumed position.
            const String carriedBankName = program.getBankName();
            const int carriedBankVersion = program.getBankVersion();
            bank.addProgram (program, false);
            const int added = bank.getProgramIndex (program.getName());
            if (added >= 0)
                bank[added].setBankReference (carriedBankName, carriedBankVersion);
        }

        bank.sortProgramsByName();
        // Versions are noted after sorting, so that position i here is the same program as
        // position i in the bank handed over next.
        Array<int> versions;
        for (int i = 0; i < bank.size(); ++i)
            versions.add (bank[i].getBankVersion());
        banks.addProgramBank (bank, false);
        const int bankIndex = banks.getProgramBankIndex (folderName);
        if (bankIndex >= 0)
        {
            ProgramBank& added = banks[bankIndex];
            // Only the version is put back; the bank name stays as the added bank has it. The
            // double bound keeps the index inside both lists.
            for (int i = 0; i < added.size() && i < versions.size(); ++i)
                added[i].setBankReference (added[i].getBankName(), versions[i]);
        }
    }

    const int index = banks.getProgramBankIndex (defaultBankName);
    if (index >= 0)
        banks.setDefaultProgramBankIndex (index);
    else
        banks.addProgramBank (ProgramBank ("Default", prototype, getProperties()), true);
}

// Writes each program of each readable bank file to its own file under programsRoot, in a folder
// per bank, the layout registerProgramsFromSubFolders reads. Bank files are left in place, and the
// application's banks are not touched.
bool AudioApplication::createProgramFilesFromBankFiles (const File& bankFolder, const String& bankExtension,
                                                        const File& programsRoot, const String& programExtension,
                                                        const Program& prototype)
{
    // No bank folder means nothing to convert, which counts as success.
    if (! bankFolder.existsAsDirectory())
        return true;

    const Array<File> entries = listEntries (bankFolder, false);
    for (int i = 0; i < entries.size(); ++i)
    {
        const File& file = entries[i];
        if (! file.existsAsFile() || ! extensionMatches (file, bankExtension))
            continue;
        ProgramBank bank ("Default", prototype, getProperties());
        Variant json;
        if (! readJSON (file, json) || ! bank.fromJSON (json, getProgramBackwardCompatibilityHandler()).isOK())
            continue;

        // The name "Default" is replaced because the loaders use it for their fallback bank.
        const String folderName = bank.getName().equals ("Default") ? newNameForStoredDefaultBank : cleanFileName (bank.getName());
        const File folder = programsRoot.getChildFile (folderName);
        // The result is not tested here; a folder that could not be made shows up as a failed
        // write below.
        folder.createDirectory();

        for (int p = 0; p < bank.size(); ++p)
        {
            Program copy (bank[p]);
            const String fileName = copy.getName().equals ("Default") ? newNameForStoredDefaultProgram
                                                                       : cleanFileName (copy.getName());
            // The read-only flag is lifted for the renaming and restored before the copy is
            // serialised.
            const bool readOnly = copy.isReadOnly();
            copy.setReadOnly (false);
            copy.setName (fileName);
            copy.setReadOnly (readOnly);
            copy.setBankName (folderName);

            Variant object (Variant::objectType);
            copy.toJSON (object);
            // The dot is added here, so programExtension must come without one.
            const File target = folder.getChildFile (fileName + "." + programExtension);
            // An existing file is replaced whole (never appended to).
            if (FileReplacer::replaceWithText (target, JSONSerializer::serialize (object)).isOK())
                std::cout << "Created program file: " << target.getFullPath() << std::endl;
            else
            {
                std::cout << "Error creating program file '" << target.getFullPath() << "' - quitting process."
                          << std::endl;
                // The first failed write ends the conversion; files already written stay on disk.
                return false;
            }
        }
    }
    return true;
}

} // namespace juce_ext
} // namespace Corvane
