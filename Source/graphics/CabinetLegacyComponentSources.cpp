// CabinetLegacyComponent: what each slot plays. The built-in cabinet menus and the user file menu, the
// file chooser, the checks of a user file and the error alert, and stepping through the files of a folder.

#include "graphics/CabinetLegacyComponent.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <core/cabinet/CabSimulator.h>

#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/FileIterator.h>
#include <corvane_core/memory/Singleton.h>
#include <corvane_core/text/JuceStringConversion.h>
#include <corvane_gui_basics/AlertManager.h>

#include <sys/stat.h>

#include <vector>

using Corvane::String;
using Corvane::Variant;
using CabinetKeys = CabSimulator::Metadata;

namespace
{
// Menu ids are row numbers of this handler's table, worked out in populateCabinetSelectors and
// turned back into rows by the item actions, so both sides must read the same instance.
const CabSimulator::CabinetHandler& builtInCabinets()
{
    return Corvane::Singleton<CabSimulator::CabinetHandler>::getInstance();
}
} // namespace

//==============================================================================
CabinetLegacyComponent::FileCheck CabinetLegacyComponent::checkImpulseResponseFile (const juce::String& path)
{
    if (path.isEmpty())
        return FileCheck::missing;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes. Any failure, such as a
    // folder on the way that may not be searched, also comes back as missing. The file is not
    // opened, so a FIFO cannot block here.
    if (::stat (path.toRawUTF8(), &status) != 0)
        return FileCheck::missing;
    if (! S_ISREG (status.st_mode))
        return FileCheck::notRegular;
    // A file of exactly the limit passes, and so does one of zero bytes, since the content is not
    // looked at.
    if (static_cast<juce::int64> (status.st_size) > maxImpulseResponseBytes)
        return FileCheck::tooLarge;
    return FileCheck::usable;
}

//==============================================================================
void CabinetLegacyComponent::populateCabinetSelectors()
{
    // Both menus are built together in three passes: the first resets each menu and reads what the
    // slot plays, the second walks the table once and makes an item per slot, the third hangs in
    // the submenus. The arrays of two carry the per-slot state between the passes.
    const auto& handler = builtInCabinets();
    const auto& table = handler.getBuiltInIrs();
    const auto& categories = handler.getCategories();

    String current[2];
    bool builtIn[2];
    int selected[2] { 0, 0 };
    std::vector<juce::PopupMenu> submenus[2];
    int tickedCategory[2] { -1, -1 };
    for (int s = 0; s < 2; ++s)
    {
        auto& menu = getSlot (s).cabinetMenu;
        menu.clear (juce::dontSendNotification);
        menu.setTextWhenNothingSelected ("Select a cabinet...");
        menu.addSectionHeading ("Internal cabinets");
        const Variant& value = processor.getMetadataValue (getAudioProcessorMetadataKey (cabinetModelKey (s)));
        current[s] = value.isString() ? value.stringValue() : String ("");
        // Below 0.5 the source parameter stands for the built-in cabinet, from 0.5 on for the user
        // file; stepUserFile tests the same threshold.
        builtIn[s] = parameterValue (sourceParameterOf (s)) < 0.5f;
        submenus[s].resize (static_cast<size_t> (categories.size()));
    }

    // An item's action runs when the item is picked, possibly after the component has been
    // deleted; the SafePointer is null by then.
    juce::Component::SafePointer<CabinetLegacyComponent> self (this);
    for (int i = 0; i < table.size(); ++i)
    {
        const String& identifier = table.getKeyAt (i);
        const CabSimulator::BuiltInIR* entry = table.getValueAt (i);
        // Row 3 of the table gets firstCabinetItemId + 3 in both menus, and the action subtracts
        // firstCabinetItemId to find the row again.
        const int id = firstCabinetItemId + i;
        const juce::String text = identifier.toJuceString() + " - " + entry->getDisplayName().toJuceString();
        // Stays -1 when no category matches; such an entry goes straight into the root menu
        // instead of a submenu.
        int category = -1;
        for (int c = 0; c < categories.size(); ++c)
            if (categories[c] == entry->getCategory())
                category = c;

        for (int s = 0; s < 2; ++s)
        {
            juce::PopupMenu::Item item (text);
            item.itemID = id;
            item.action = [self, s, id] {
                if (self == nullptr || id < firstCabinetItemId)
                    return;
                const auto& ids = builtInCabinets().getBuiltInIrs();
                const int position = id - firstCabinetItemId;
                // The table is fetched anew at the moment of the pick, so the row is checked
                // against its size at that time.
                if (position >= ids.size())
                    return;
                // A pick also moves the slot back to the built-in source, so it takes effect even
                // while a user file was playing.
                if (auto* source = self->parameter (sourceParameterOf (s)))
                    source->setValueNotifyingHost (0.0f);
                self->processor.setMetadataValue (self->getAudioProcessorMetadataKey (cabinetModelKey (s)),
                                                  Variant (ids.getKeyAt (position)));
                // This key takes no slot number: a pick in either slot clears the same flag.
                self->processor.setMetadataValue (self->getAudioProcessorMetadataKey (CabinetKeys::AmpLock),
                                                  Variant (false));
            };
            const bool isCurrent = identifier == current[s];
            // Noted even while a user file plays; the last pass decides whether the id is shown in
            // the box.
            if (isCurrent)
                selected[s] = id;
            if (category < 0)
            {
                // Root items land below the "Internal cabinets" heading of the first pass and
                // above the "Internal IRs" heading of the last one, so the order of the passes
                // sets the layout of the menu.
                getSlot (s).cabinetMenu.getRootMenu()->addItem (item);
                continue;
            }
            item.isTicked = isCurrent;
            // The stored cabinet keeps its own tick in the submenu, but its category is ticked
            // only while the slot really plays the built-in source.
            if (isCurrent && builtIn[s])
                tickedCategory[s] = category;
            submenus[s][static_cast<size_t> (category)].addItem (item);
        }
    }

    for (int s = 0; s < 2; ++s)
    {
        auto& menu = getSlot (s).cabinetMenu;
        if (categories.size() > 0)
        {
            menu.addSectionHeading ("Internal IRs");
            // addSubMenu takes its menu by value, so the submenus must be complete before this
            // loop runs.
            for (int c = 0; c < categories.size(); ++c)
                menu.getRootMenu()->addSubMenu (categories[c].toJuceString(), submenus[s][static_cast<size_t> (c)], true,
                                                nullptr, c == tickedCategory[s]);
        }
        // While a user file plays nothing is selected and the box shows its "Select a cabinet..."
        // text. The selection is silent because comboBoxChanged calls this method for a cabinet
        // id, and a notification would start the rebuild again.
        if (builtIn[s] && selected[s] != 0)
            menu.setSelectedId (selected[s], juce::dontSendNotification);
    }
}

void CabinetLegacyComponent::populateIRSelector (int s)
{
    Slot& slot = getSlot (s);
    slot.irMenu.clear (juce::dontSendNotification);
    slot.irMenu.addItem ("Load...", loadItemId);
    slot.irMenu.addSeparator();

    // The stored path decides everything below: which folder is listed, which entry is selected
    // and whether the warning shows.
    const String path = metadataText (getAudioProcessorMetadataKey (irPathKey (s)));
    listedPath[static_cast<size_t> (s)] = path.toJuceString();
    const Corvane::File f = path.isNullOrEmpty() ? Corvane::File() : Corvane::File (path);
    const juce::String fullPath = f.getFullPath().isNull() ? juce::String() : f.getFullPath().toJuceString();
    const FileCheck check = checkImpulseResponseFile (fullPath);

    if (check == FileCheck::usable)
    {
        // The list is replaced only for a usable path. Otherwise the previous list stays, so
        // stepUserFile can still move on from a file that has disappeared since it was listed.
        slot.files.clear();
        Corvane::FileIterator entries = f.getParentDirectory().iterator();
        while (entries.hasNext())
        {
            const Corvane::File entry = entries.next();
            // An entry without a path ends the listing; the files found up to then are kept.
            if (entry.getFullPath().isNull())
                break;
            // Only regular files: a FIFO or device named ".wav" is never offered.
            if (entry.getFileExtension (true).equalsIgnoreCase (String (".wav"))
                && checkImpulseResponseFile (entry.getFullPath().toJuceString()) == FileCheck::usable)
                slot.files.add (entry);
        }
        // Sorting has to come before the ids are given out: an id is firstFileItemId plus the
        // index in slot.files, and comboBoxChanged and stepUserFile rely on the same index. The
        // third file after sorting gets firstFileItemId + 2.
        slot.files.sort (Corvane::Singleton<Corvane::File::CaseInsensitiveTypeAndNameComparator>::getInstance());
        for (int i = 0; i < slot.files.size(); ++i)
            slot.irMenu.addItem (slot.files[i].getFileName (false).toJuceString(), firstFileItemId + i);
        // A usable file whose extension is not .wav is missing from the list, so nothing is
        // selected for it. The selection is silent, or comboBoxChanged would request the file that
        // is already stored.
        for (int i = 0; i < slot.files.size(); ++i)
            if (slot.files[i] == f)
                slot.irMenu.setSelectedId (firstFileItemId + i, juce::dontSendNotification);
    }

    juce::String tooltip = "Error loading IR from path:\n" + fullPath;
    if (check == FileCheck::notRegular)
        tooltip << ".\nIt is not a regular file";
    else if (check == FileCheck::tooLarge)
        tooltip << ".\nThe file is larger than " << juce::String (maxImpulseResponseBytes / (1024 * 1024)) << " MB";
    else
        tooltip << ".\nCheck if the file exists on your drive";
    slot.missingFileWarning.setTooltip (tooltip);
    // An empty path also checks as missing, but a slot without a user file is no error and shows
    // no warning.
    slot.missingFileWarning.setVisible (check != FileCheck::usable && ! path.isNullOrEmpty());
}

void CabinetLegacyComponent::comboBoxChanged (juce::ComboBox* box)
{
    const int id = box->getSelectedId();
    for (int s = 0; s < 2; ++s)
    {
        Slot& slot = getSlot (s);
        if (box == &slot.cabinetMenu)
        {
            // Storing the cabinet is the job of the item's action; here the menus are only rebuilt
            // so that ticks and selection match the stored state. An id of 0, nothing selected, is
            // ignored.
            if (id >= 1)
            {
                populateCabinetSelectors();
                repaint();
            }
            return;
        }
        if (box != &slot.irMenu)
            continue;
        // With nothing selected the stored path is replaced by an empty Variant, which leaves the
        // slot without a user file.
        if (id < 1)
            processor.setMetadataValue (getAudioProcessorMetadataKey (irPathKey (s)), Variant());
        else if (id == loadItemId)
            loadUserFile (s);
        else
        {
            const int position = id - firstFileItemId;
            if (position >= 0 && position < slot.files.size())
                requestUserFile (s, slot.files[position].getFullPath().toJuceString());
            repaint();
        }
        return;
    }
}

bool CabinetLegacyComponent::requestUserFile (int s, const juce::String& path)
{
    // The processor reads whatever it is given; what is not a regular file of a sensible size is refused here.
    const bool accepted = checkImpulseResponseFile (path) == FileCheck::usable
                          && processor.setMetadataValue (getAudioProcessorMetadataKey (irPathKey (s)),
                                                         Variant (Corvane::juce_ext::fromJuceString (path)))
                                 .isOK();
    // A refusal by the file check and one by the processor end in the same alert. Closing it
    // rebuilds the menu, which brings the box back to the stored path.
    if (! accepted)
        showIRLoadingErrorAlert (s);
    return accepted;
}

void CabinetLegacyComponent::loadUserFile (int s)
{
    const juce::String own = metadataText (getAudioProcessorMetadataKey (irPathKey (s))).toJuceString();
    const juce::String other = metadataText (getAudioProcessorMetadataKey (irPathKey (1 - s))).toJuceString();
    juce::File start;
    // The check alone would let a relative path through, as stat resolves it against the working
    // directory, but juce::File expects an absolute one. The slot's own file is tried first, then
    // the other slot's, then the documents folder.
    if (checkImpulseResponseFile (own) == FileCheck::usable && juce::File::isAbsolutePath (own))
        start = juce::File (own);
    else if (checkImpulseResponseFile (other) == FileCheck::usable && juce::File::isAbsolutePath (other))
        start = juce::File (other);
    else
        start = Corvane::File::getSpecialLocation (Corvane::File::SpecialLocation::userDocumentsDirectory).toJuceFile();

    juce::Component::SafePointer<CabinetLegacyComponent> self (this);
    chooserLauncher (start, [self, s] (const juce::File& picked) {
        if (self == nullptr)
            return;
        // An empty File means the chooser was cancelled, and the stored path stays.
        if (picked != juce::File())
            self->requestUserFile (s, picked.getFullPathName());
        // Needed after a cancel too: the box still has "Load..." selected, and the rebuild returns
        // it to the stored file.
        self->populateIRSelector (s);
    });
}

CabinetLegacyComponent::FileChooserLauncher CabinetLegacyComponent::makeDefaultFileChooserLauncher()
{
    juce::Component::SafePointer<CabinetLegacyComponent> self (this);
    return [self] (const juce::File& start, std::function<void (const juce::File&)> done) {
        // If this environment variable is set, its value answers in place of the dialog. A path
        // that is not absolute counts as a cancel.
        if (const char* answer = std::getenv (chooserAnswerVariable))
        {
            const juce::String path = juce::String::fromUTF8 (answer);
            // The answer is delivered later through the message loop, as the real dialog does, so
            // a caller sees the launcher return before done runs. The text was copied into path
            // first because the pointer from getenv may not last that long.
            juce::MessageManager::callAsync ([done, path] {
                done (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
            });
            return;
        }
        if (self == nullptr)
            return;
        // Held in a member because a FileChooser must outlive launchAsync until its callback has
        // run; a local one would close the dialog at once.
        self->chooser = std::make_unique<juce::FileChooser> (chooserTitle, start, "*.wav", true);
        self->chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [done] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };
}

void CabinetLegacyComponent::showIRLoadingErrorAlert (int s)
{
    juce::Component* parent = AlertManager::getTopLevelAudioProcessorEditor (this);
    if (parent == nullptr)
        parent = this;
    auto* alert = AlertManager::createAndInitializeAlert (juce::MessageBoxIconType::WarningIcon, "Error", loadErrorMessage,
                                                          parent, nullptr);
    alert->addButton ("OK", 0);
    errorAlert = alert;
    juce::Component::SafePointer<CabinetLegacyComponent> self (this);
    // The menu is rebuilt once the alert is closed, provided the component still exists.
    AlertManager::showAlert (alert, juce::ModalCallbackFunction::create ([self, s] (int) {
                                 if (self != nullptr)
                                     self->populateIRSelector (s);
                             }),
                             false, nullptr, 0);
}

void CabinetLegacyComponent::stepUserFile (int s, int direction)
{
    if (parameterValue (sourceParameterOf (s)) < 0.5f)
        return;
    Slot& slot = getSlot (s);
    const String path = metadataText (getAudioProcessorMetadataKey (irPathKey (s)));
    if (path.isNullOrEmpty())
        return;
    const Corvane::File f (path);
    int k = -1;
    for (int i = 0; i < slot.files.size() && k < 0; ++i)
        if (slot.files[i] == f)
            k = i;
    const int count = slot.files.size();
    // There is nothing to step to when the stored file is not in the list or is the only one in
    // it.
    if (k < 0 || count < 2)
        return;
    // Stepping wraps around at both ends. With three files, forward from index 2 gives 0 and back
    // from 0 gives 2; a direction of 0 counts as back.
    const int next = direction > 0 ? (k + 1 < count ? k + 1 : 0) : (k > 0 ? k - 1 : count - 1);
    // The box moves only after the file was accepted, and silently, since a notification would
    // request the same file a second time.
    if (requestUserFile (s, slot.files[next].getFullPath().toJuceString()))
        slot.irMenu.setSelectedId (firstFileItemId + next, juce::dontSendNotification);
}
