#pragma once

#include <corvane_audio/programs/ProgramBankAggregator.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The preset selector's menu: every bank as a submenu of its presets, then the commands on the current
    preset and bank and the commands that create a preset or a bank.

    Item ids: a preset of bank b (0..98) at index p (0..998) is 1001 + 1000 b + p; commands are 100000 to
    100009; "Save into Bank" targets are 1000000 + bank index and its "New Bank..." 2000000. Presets beyond
    that range get ids from 3000000 on, so they never reach a command id. Every id the menu holds maps
    through the table built with it, so the dispatch never decodes ids by arithmetic alone.

    Message thread only; rebuilt each time the menu opens. */
class PresetSelectorMenu
{
public:
    enum Command
    {
        newPreset = 100000,
        revertPreset = 100001,
        renamePreset = 100002,
        savePreset = 100003,
        deletePreset = 100004,
        copyPreset = 100005,
        pastePreset = 100006,
        newBank = 100007,
        renameBank = 100008,
        deleteBank = 100009
    };

    static constexpr int saveIntoBankBase = 1000000;
    static constexpr int saveIntoNewBank = 2000000;
    static constexpr int overflowBase = 3000000;
    static constexpr int presetsPerColumn = 20;

    struct Entry
    {
        enum Kind
        {
            nothing,
            presetItem,
            commandItem,
            saveIntoItem ///< an entry of "Save into Bank": its own action does the work
        };
        Kind kind = nothing;
        int bank = -1;
        int preset = -1;
        int command = 0;
    };

    /** Fills root (cleared first) from the bank list; returns the current preset's id (0 when none). */
    int build (juce::PopupMenu& root, const Corvane::ProgramBankAggregator& banks, bool clipboardHoldsPreset,
               std::function<void (int bank)> saveIntoBank, std::function<void()> addBank);

    /** Appends the "Save into Bank" targets: every bank that is not read-only and not the current one,
        a separator, then "New Bank...". Also registers the ids in the table. */
    void populateSaveIntoBankMenu (juce::PopupMenu& menu, const Corvane::ProgramBankAggregator& banks,
                                   std::function<void (int bank)> saveIntoBank, std::function<void()> addBank);

    /** What an id of the last build stands for (kind nothing when unknown). */
    Entry lookUp (int id) const;
    /** The id of a preset in the last build (0 when unknown). */
    int getPresetId (int bank, int preset) const;

private:
    int registerPreset (int bank, int preset);

    std::map<int, Entry> table;
    std::map<std::pair<int, int>, int> presetIds;
    int nextOverflowId = overflowBase;
};
