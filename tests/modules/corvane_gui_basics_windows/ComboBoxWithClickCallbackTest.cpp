#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/ComboBoxWithClickCallback.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

// The combo box opens its list at once, in a window of its own: this runs where a display exists.
TEST (ComboBoxWithClickCallback, CallbackRunsBeforeTheListOpens)
{
    ComboBoxWithClickCallback box ("models");
    int itemsWhenCalled = -1;
    box.setClickCallback ([&] {
        box.addItem ("First", 1);
        itemsWhenCalled = box.getNumItems();
    });
    box.setSize (120, 24);
    box.showPopup();
    EXPECT_EQ (itemsWhenCalled, 1);
    EXPECT_EQ (box.getNumItems(), 1);
    EXPECT_TRUE (box.isPopupActive());
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}

