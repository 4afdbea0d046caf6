/*
 * Builds preset menus from generated banks and checks the ids, ticks, column breaks, order and
 * enabled states that come out. Fixture supplies the banks, small helpers find entries in the
 * finished menu, and lookUp turns ids from it back into bank and preset indices. The expected
 * preset ids follow (bank + 1) * 1000 + preset + 1 with zero-based indices, until an index grows
 * too large for that pattern. Commands and the save-into list use id ranges of their own.
 */
#include "graphics/PresetSelectorMenu.h"

#include <corvane_audio/application/AudioApplicationDescriptor.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::ProgramBankAggregator;

namespace
{
struct Fixture
{
    /** Banks of the given sizes named "Bank 0", "Bank 1", ...; presets "P0", "P1", ... */
    explicit Fixture (const std::vector<int>& sizes) : banks (nullptr)
    {
        for (size_t b = 0; b < sizes.size(); ++b)
        {
            const Corvane::String name (("Bank " + std::to_string (b)).c_str());
            // The bank is constructed with "P0" already in it, so size 0 needs the removal below
            // and the loop for further presets starts at 1. Size 3, for example, adds "P1" and
            // "P2".
            ProgramBank bank (name, Program ("P0", 2, "m"), nullptr);
            if (sizes[b] == 0)
                bank.removeProgram (0);
            for (int p = 1; p < sizes[b]; ++p)
                bank.addProgram (Program (("P" + std::to_string (p)).c_str(), 2, "m"), false);
            banks.addProgramBank (bank, b == 0);
        }
    }
    ProgramBankAggregator banks;
};

// Searches the top level alone and passes over entries with the right title but no submenu. The
// result points into the menu, so it must not outlive it; null means no match.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Searches submenus too, since preset items sit one level below the root. The first match wins and
// a missing id gives null, so a caller that dereferences at once relies on the item being there.
const juce::PopupMenu::Item* item (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

/** Indices (1-based) of the items of a bank submenu after which a column break follows. */
std::vector<int> columnBreaks (const juce::PopupMenu& bank)
{
    std::vector<int> breaks;
    int n = 0;
    for (juce::PopupMenu::MenuItemIterator it (bank); it.next();)
    {
        ++n;
        if (it.getItem().shouldBreakAfter)
            breaks.push_back (n);
    }
    return breaks;
}
} // namespace

TEST (PresetSelectorMenu, IdsTicksAndColumnBreaks)
{
    // 45 presets run past two full columns, 20 fill exactly one, and the last bank is empty.
    Fixture f ({ 3, 45, 20, 0 });
    f.banks.setDefaultProgramBankIndex (1);
    f.banks[1].setDefaultProgramIndex (4);
    PresetSelectorMenu menu;
    juce::PopupMenu root;
    // build returns the id of the current preset, here the default program 4 of the default bank
    // 1: (1 + 1) * 1000 + 4 + 1 = 2005.
    EXPECT_EQ (menu.build (root, f.banks, false, {}, {}), 2005);

    const juce::PopupMenu* bank1 = subMenu (root, "Bank 1");
    ASSERT_NE (bank1, nullptr);
    EXPECT_EQ (columnBreaks (*bank1), (std::vector<int> { 20, 40 }));
    // The break is flagged after the 20th item even though no item follows it.
    EXPECT_EQ (columnBreaks (*subMenu (root, "Bank 2")), (std::vector<int> { 20 }));
    // An empty bank keeps its entry in the root, with a submenu that holds nothing.
    EXPECT_EQ (subMenu (root, "Bank 3")->getNumItems(), 0);
    EXPECT_TRUE (item (root, 2005)->isTicked);
    EXPECT_FALSE (item (root, 1001)->isTicked);
    EXPECT_EQ (item (root, 3005)->text, "P4");

    // The way back from an id: 3005 / 1000 - 1 gives bank 2, and 3005 % 1000 - 1 gives preset 4.
    const auto entry = menu.lookUp (3005);
    EXPECT_EQ (entry.kind, PresetSelectorMenu::Entry::presetItem);
    EXPECT_EQ (entry.bank, 2);
    EXPECT_EQ (entry.preset, 4);
    EXPECT_EQ (menu.lookUp (100003).kind, PresetSelectorMenu::Entry::commandItem);
    EXPECT_EQ (menu.lookUp (1000000).kind, PresetSelectorMenu::Entry::saveIntoItem);
    // An id below the first preset id, 1001, must not be taken for a preset.
    EXPECT_EQ (menu.lookUp (5).kind, PresetSelectorMenu::Entry::nothing);

    // The root in order: header, banks, separator, "Edit", the two submenus, separator, "Create", commands.
    std::vector<std::string> texts;
    for (juce::PopupMenu::MenuItemIterator it (root); it.next();)
        texts.push_back (it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
    EXPECT_EQ (texts, (std::vector<std::string> { "Load", "Bank 0", "Bank 1", "Bank 2", "Bank 3", "-", "Edit",
                                                   "Current preset", "Current bank", "-", "Create", "New Preset",
                                                   "New Bank" }));
}

TEST (PresetSelectorMenu, CommandsFollowTheEnableRules)
{
    struct Case
    {
        const char* what;
        std::vector<int> sizes;
        bool bankReadOnly, presetReadOnly, modified, clipboard;
        // Commands expected to be greyed out; those not listed here must be enabled.
        std::set<int> disabled;
    };
    using C = PresetSelectorMenu;
    // The rows after "plain" set both modified and clipboard, so that revert, save and paste are
    // not disabled for lack of a change or a copied preset, and what remains disabled comes from
    // the rule the row is about.
    const std::vector<Case> cases {
        { "plain", { 2, 2 }, false, false, false, false, { C::revertPreset, C::savePreset, C::pastePreset } },
        { "modified, clipboard", { 2, 2 }, false, false, true, true, {} },
        { "one preset, one bank", { 1 }, false, false, true, true, { C::deletePreset, C::deleteBank } },
        { "read-only bank", { 2, 2 }, true, false, true, true, { C::newPreset, C::renameBank, C::deleteBank } },
        { "read-only preset", { 2, 2 }, false, true, true, true, { C::renamePreset, C::savePreset, C::deletePreset } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Fixture f (c.sizes);
        f.banks[0].setReadOnly (c.bankReadOnly);
        f.banks[0].getDefaultProgram()->setReadOnly (c.presetReadOnly);
        if (c.modified)
            f.banks[0].getDefaultProgram()->markAsModified();
        PresetSelectorMenu menu;
        juce::PopupMenu root;
        menu.build (root, f.banks, c.clipboard, {}, {});
        // Walks the command ids as one unbroken run, so a gap in the enumeration or a command left
        // out of the menu stops the test at the null check.
        for (int id = C::newPreset; id <= C::deleteBank; ++id)
        {
            const auto* found = item (root, id);
            ASSERT_NE (found, nullptr) << id;
            EXPECT_EQ (found->isEnabled, c.disabled.count (id) == 0) << id;
        }
        // Whatever the read-only flags say, the presets themselves stay selectable. Bank 0 starts
        // at id 1001.
        for (int p = 0; p < f.banks[0].size(); ++p)
            EXPECT_TRUE (item (root, 1001 + p)->isEnabled);
    }
}

TEST (PresetSelectorMenu, SaveIntoBankListsWritableOtherBanksThenNewBank)
{
    // Bank 1 is current and bank 2 read-only, which leaves banks 0 and 3 as targets.
    Fixture f ({ 1, 1, 1, 1 });
    f.banks.setDefaultProgramBankIndex (1);
    f.banks[2].setReadOnly (true);
    PresetSelectorMenu menu;
    juce::PopupMenu list;
    int chosen = -1;
    bool added = false;
    menu.populateSaveIntoBankMenu (list, f.banks, [&] (int b) { chosen = b; }, [&] { added = true; });

    std::vector<std::pair<int, std::string>> items;
    for (juce::PopupMenu::MenuItemIterator it (list); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().isSeparator ? "-" : it.getItem().text.toStdString() });
    EXPECT_EQ (items, (std::vector<std::pair<int, std::string>> {
                          { 1000000, "Bank 0" }, { 1000003, "Bank 3" }, { 0, "-" }, { 2000000, "New Bank..." } }));
    // The id is 1000000 plus the bank index, not the position in the list: "Bank 3" is the second
    // entry, yet its callback must receive 3.
    item (list, 1000003)->action();
    item (list, 2000000)->action();
    EXPECT_EQ (chosen, 3);
    EXPECT_TRUE (added);

    // Every other bank read-only: only "New Bank...".
    f.banks[0].setReadOnly (true);
    f.banks[3].setReadOnly (true);
    juce::PopupMenu only;
    menu.populateSaveIntoBankMenu (only, f.banks, {}, {});
    // A count of one also shows that the separator goes away when no bank stands above it.
    EXPECT_EQ (only.getNumItems(), 1);
}

TEST (PresetSelectorMenu, ManyBanksAndPresetsNeverReachCommandIds)
{
    // Goes past the id pattern in both directions: bank 0 has more presets than a block of 1000
    // ids can take, and the bank count runs beyond index 98.
    std::vector<int> sizes (101, 1);
    sizes[0] = 1001;
    Fixture f (sizes);
    f.banks.setDefaultProgramBankIndex (100);
    PresetSelectorMenu menu;
    juce::PopupMenu root;
    const int current = menu.build (root, f.banks, false, {}, {});

    std::set<int> ids;
    int presets = 0;
    for (juce::PopupMenu::MenuItemIterator it (root, true); it.next();)
    {
        const int id = it.getItem().itemID;
        // Separators and titles carry id 0, and bank entries only open a submenu, so neither takes
        // part in the uniqueness check.
        if (id == 0 || it.getItem().subMenu != nullptr)
            continue;
        EXPECT_TRUE (ids.insert (id).second) << "duplicate id " << id;
        const auto entry = menu.lookUp (id);
        if (entry.kind == PresetSelectorMenu::Entry::presetItem)
        {
            ++presets;
            EXPECT_TRUE (id < PresetSelectorMenu::newPreset || id >= PresetSelectorMenu::overflowBase) << id;
            EXPECT_EQ (it.getItem().text, f.banks[entry.bank][entry.preset].getName().toJuceString());
        }
    }
    // 1001 presets in bank 0 and one in each of the other 100 banks; a smaller count would mean
    // that some preset id resolves to something else.
    EXPECT_EQ (presets, 1001 + 100);
    EXPECT_EQ (menu.lookUp (current).bank, 100);
    // 1999 is the last id in the block of bank 0. Index 999 would give 2000 and run into the next
    // block, so it moves to the overflow range.
    EXPECT_EQ (menu.getPresetId (0, 998), 1999);
    EXPECT_GE (menu.getPresetId (0, 999), PresetSelectorMenu::overflowBase);
    // Bank 98 still fits the pattern. Bank 99 would start at 100001, and its third preset would
    // collide with the command id 100003.
    EXPECT_EQ (menu.getPresetId (98, 0), 99001);
}
