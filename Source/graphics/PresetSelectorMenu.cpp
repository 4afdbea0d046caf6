/*
 * Turns the bank list into a popup menu and records what each item id stands for. A build walks
 * the banks, gives every preset an id, then adds the commands, ticked or greyed out by the state
 * of the list at that moment. The maps filled on the way lead from a chosen id back to bank and
 * preset indices, or from a preset to its id. They hold indices, so they fit the list only until
 * it changes.
 */
#include "graphics/PresetSelectorMenu.h"

#include <corvane_core/text/JuceStringConversion.h>

using Corvane::ProgramBank;
using Corvane::ProgramBankAggregator;

int PresetSelectorMenu::registerPreset (int bank, int preset)
{
    // The limits keep ids unique: bank 2, preset 5 gives 1001 + 2000 + 5 = 3006, and bank 98,
    // preset 998 gives 99999, just below newPreset. Bank 98, preset 999 would already give 100000
    // and take that command's id.
    const bool regular = bank >= 0 && bank < 99 && preset >= 0 && preset < 999;
    const int id = regular ? 1001 + 1000 * bank + preset : nextOverflowId++;
    table[id] = Entry { Entry::presetItem, bank, preset, 0 };
    presetIds[{ bank, preset }] = id;
    return id;
}

int PresetSelectorMenu::build (juce::PopupMenu& root, const ProgramBankAggregator& banks, bool clipboardHoldsPreset,
                               std::function<void (int)> saveIntoBank, std::function<void()> addBank)
{
    // Ids from an earlier build must not survive, or they would resolve to indices that may now
    // belong to another preset.
    table.clear();
    presetIds.clear();
    nextOverflowId = overflowBase;
    root.clear();

    const int currentBankIndex = banks.getDefaultProgramBankIndex();
    const ProgramBank* currentBank = banks.getDefaultProgramBank();
    const auto* currentPreset = currentBank != nullptr ? currentBank->getDefaultProgram() : nullptr;
    // A missing bank or preset counts as read-only, which greys out renaming, saving and deleting
    // it.
    const bool bankReadOnly = currentBank == nullptr || currentBank->isReadOnly();
    const bool presetModified = currentPreset != nullptr && currentPreset->isModified();
    const bool presetReadOnly = currentPreset == nullptr || currentPreset->isReadOnly();

    root.addSectionHeader ("Load");
    for (int b = 0; b < banks.size(); ++b)
    {
        const ProgramBank& bank = banks[b];
        juce::PopupMenu presets;
        bool holdsTicked = false;
        for (int p = 0; p < bank.size(); ++p)
        {
            const bool ticked = b == currentBankIndex && p == bank.getDefaultProgramIndex();
            // Carries the tick up to the submenu, so the current bank shows in the top menu too.
            holdsTicked = holdsTicked || ticked;
            presets.addItem (registerPreset (b, p), bank[p].getName().toJuceString(), true, ticked);
            if ((p + 1) % presetsPerColumn == 0)
                presets.addColumnBreak();
        }
        root.addSubMenu (bank.getName().toJuceString(), presets, true, nullptr, holdsTicked);
    }
    root.addSeparator();

    auto addCommand = [this] (juce::PopupMenu& menu, Command c, const juce::String& text, bool enabled) {
        table[c] = Entry { Entry::commandItem, -1, -1, c };
        menu.addItem (c, text, enabled);
    };

    juce::PopupMenu bankMenu;
    addCommand (bankMenu, renameBank, "Rename", ! bankReadOnly);
    // The only bank left cannot be deleted; the same rule guards a bank's last preset below.
    addCommand (bankMenu, deleteBank, "Delete", ! bankReadOnly && banks.size() >= 2);

    juce::PopupMenu presetMenu;
    addCommand (presetMenu, renamePreset, "Rename", ! presetReadOnly);
    addCommand (presetMenu, revertPreset, "Revert", presetModified);
    addCommand (presetMenu, savePreset, "Save", ! presetReadOnly && presetModified);
    juce::PopupMenu saveInto;
    // Has to be filled before addSubMenu, which takes the menu by value.
    populateSaveIntoBankMenu (saveInto, banks, std::move (saveIntoBank), std::move (addBank));
    presetMenu.addSubMenu ("Save into Bank", saveInto, saveInto.getNumItems() > 0);
    addCommand (presetMenu, deletePreset, "Delete", ! presetReadOnly && currentBank != nullptr && currentBank->size() >= 2);
    presetMenu.addSeparator();
    addCommand (presetMenu, copyPreset, "Copy", true);
    addCommand (presetMenu, pastePreset, "Paste", clipboardHoldsPreset);

    root.addSectionHeader ("Edit");
    root.addSubMenu ("Current preset", presetMenu, true);
    root.addSubMenu ("Current bank", bankMenu, true);
    root.addSeparator();
    root.addSectionHeader ("Create");
    addCommand (root, newPreset, "New Preset", ! bankReadOnly);
    addCommand (root, newBank, "New Bank", true);

    return currentBank != nullptr ? getPresetId (currentBankIndex, currentBank->getDefaultProgramIndex()) : 0;
}

void PresetSelectorMenu::populateSaveIntoBankMenu (juce::PopupMenu& menu, const ProgramBankAggregator& banks,
                                                   std::function<void (int)> saveIntoBank,
                                                   std::function<void()> addBank)
{
    const ProgramBank* current = banks.getDefaultProgramBank();
    for (int b = 0; b < banks.size(); ++b)
    {
        const ProgramBank& bank = banks[b];
        // The current bank is recognised by its name, not its index.
        if (bank.isReadOnly() || (current != nullptr && bank.getName().equals (current->getName())))
            continue;
        juce::PopupMenu::Item item (bank.getName().toJuceString());
        item.itemID = saveIntoBankBase + b;
        // The action runs after this function has returned, so it captures the callback and index
        // by value; an empty callback makes the choice do nothing.
        item.action = [saveIntoBank, b] {
            if (saveIntoBank)
                saveIntoBank (b);
        };
        table[item.itemID] = Entry { Entry::saveIntoItem, b, -1, 0 };
        menu.addItem (std::move (item));
    }
    menu.addSeparator();
    juce::PopupMenu::Item item ("New Bank...");
    item.itemID = saveIntoNewBank;
    item.action = [addBank] {
        if (addBank)
            addBank();
    };
    table[saveIntoNewBank] = Entry { Entry::saveIntoItem, -1, -1, 0 };
    menu.addItem (std::move (item));
}

// An id that was never registered, such as the 0 JUCE reports for a dismissed menu, yields a
// default entry.
PresetSelectorMenu::Entry PresetSelectorMenu::lookUp (int id) const
{
    const auto found = table.find (id);
    return found != table.end() ? found->second : Entry {};
}

// 0 can mean unknown because preset ids start at 1001.
int PresetSelectorMenu::getPresetId (int bank, int preset) const
{
    const auto found = presetIds.find ({ bank, preset });
    return found != presetIds.end() ? found->second : 0;
}
