/*
 * Holds a control's configuration menu and decides when it opens. Items are appended once and
 * kept; each opening first passes them through the optional checker, then shows the menu
 * asynchronously. The control's mouse handlers call the press and release helpers, which share one
 * test of the modifier keys.
 */
#include <corvane_gui_basics/ConfigurableControl.h>

juce::ModifierKeys ConfigurableControl::defaultConfigurationMenuModifierKeys { juce::ModifierKeys::rightButtonModifier };

ConfigurableControl::ConfigurableControl() : configurationMenuModifierKeys (defaultConfigurationMenuModifierKeys)
{
}

void ConfigurableControl::setConfigurationMenuModifierKeys (const juce::ModifierKeys& keys)
{
    configurationMenuModifierKeys = keys;
}

void ConfigurableControl::addConfigurationMenuItem (juce::String text, std::function<void()> action)
{
    // PopupMenu gives an item made from text and action the id -1.
    configurationMenu.addItem (std::move (text), true, false, std::move (action));
}

void ConfigurableControl::addConfigurationMenuSeparator()
{
    configurationMenu.addSeparator();
}

void ConfigurableControl::setConfigurationMenuItemChecker (const ConfigurationMenuItemStatusChecker* checker)
{
    itemChecker = checker;
}

bool ConfigurableControl::shouldShowConfigurationPopup (const juce::ModifierKeys& modifiers) const
{
    // Exact comparison, not a subset test: with the right button configured, right button plus
    // Shift does not match.
    return configurationMenu.getNumItems() > 0
        && modifiers.getRawFlags() == configurationMenuModifierKeys.getRawFlags();
}

void ConfigurableControl::showConfigurationPopup()
{
    // Must precede showing, so that the menu opens with current states.
    refreshConfigurationMenu();
    configurationMenu.showMenuAsync (juce::PopupMenu::Options()
                                         .withMousePosition()
                                         .withItemThatMustBeVisible (0)
                                         .withMinimumWidth (128)
                                         .withMaximumNumColumns (28));
}

void ConfigurableControl::refreshConfigurationMenu()
{
    if (itemChecker == nullptr)
        return;

    // The false keeps the iterator out of submenus.
    for (juce::PopupMenu::MenuItemIterator it (configurationMenu, false); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // Both states are overwritten on each refresh, so earlier values do not survive once a
        // checker is set.
        item.isEnabled = itemChecker->isItemEnabled ? itemChecker->isItemEnabled (item.itemID, item.text) : true;
        item.isTicked = itemChecker->isItemTicked ? itemChecker->isItemTicked (item.itemID, item.text) : false;
    }
}

bool ConfigurableControl::opensConfigurationMenuOnRelease (const juce::MouseEvent& e)
{
    // On release, JUCE's event modifiers still include the button being let go.
    if (!shouldShowConfigurationPopup (e.mods))
        return false;
    showConfigurationPopup();
    return true;
}
