#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The right-click configuration menu of a control: a mixin beside the JUCE control class (not a component
    itself). The control's owner appends items while building its view; the control opens the menu when a
    mouse button is released with exactly the configuration modifier keys (the right button alone unless
    changed), and swallows the press and drags that lead to it. Message thread only. */
class ConfigurableControl
{
public:
    /** Decides, per item (id and text), whether it is enabled and whether it is ticked. Either callback
        may be empty: an empty enabled callback leaves every item enabled, an empty ticked one unticked. */
    class ConfigurationMenuItemStatusChecker
    {
    public:
        using Callback = std::function<bool (int itemId, const juce::String& itemText)>;

        ConfigurationMenuItemStatusChecker (Callback isEnabled, Callback isTicked)
            : isItemEnabled (std::move (isEnabled)), isItemTicked (std::move (isTicked))
        {
        }

        Callback isItemEnabled;
        Callback isItemTicked;
    };

    /** The right mouse button alone. Read when a control is built. */
    static juce::ModifierKeys defaultConfigurationMenuModifierKeys;

    ConfigurableControl();
    virtual ~ConfigurableControl() = default;

    virtual void setConfigurationMenuModifierKeys (const juce::ModifierKeys& keys);

    /** Appends an enabled, unticked item (item id -1: checkers tell such items apart by their text). */
    virtual void addConfigurationMenuItem (juce::String text, std::function<void()> action);

    /** Appends a separator; the menu ignores one at its very start or after another separator. */
    virtual void addConfigurationMenuSeparator();

    /** Not owned: the checker must outlive the control, or be cleared with nullptr. */
    virtual void setConfigurationMenuItemChecker (const ConfigurationMenuItemStatusChecker* checker);

    /** True when the menu holds an item and the modifier flags (buttons and keys) are exactly the
        configuration keys. */
    virtual bool shouldShowConfigurationPopup (const juce::ModifierKeys& modifiers) const;

    /** Refreshes the item states and shows the menu asynchronously at the mouse position; the chosen
        item's action runs, dismissal does nothing. */
    virtual void showConfigurationPopup();

    /** Recomputes the enabled and ticked states of the top-level items through the checker; without a
        checker nothing changes. */
    virtual void refreshConfigurationMenu();

    const juce::PopupMenu& getConfigurationMenu() const { return configurationMenu; }
    const juce::ModifierKeys& getConfigurationMenuModifierKeys() const { return configurationMenuModifierKeys; }

protected:
    /** The routing every control follows: a press or drag with the configuration keys is swallowed
        (true: do not pass it on); a release with them opens the menu (true: do not pass it on). */
    bool swallowsConfigurationPress (const juce::MouseEvent& e) const { return shouldShowConfigurationPopup (e.mods); }
    bool opensConfigurationMenuOnRelease (const juce::MouseEvent& e);

private:
    juce::ModifierKeys configurationMenuModifierKeys;
    juce::PopupMenu configurationMenu;
    const ConfigurationMenuItemStatusChecker* itemChecker = nullptr;
};
