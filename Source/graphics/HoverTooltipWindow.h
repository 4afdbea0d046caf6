#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A tooltip window over an area (a window's content or a panel) that exists only while the mouse is
    over that area.

    A tooltip window looks at the mouse eight times a second, and keeps the desktop's own mouse polling
    going, for as long as it exists; one that is built when the mouse enters the area and goes when the
    mouse leaves it shows the same tips after the same delay, and costs nothing while the user is
    elsewhere. The window is a child of the area. Message thread only. */
class HoverTooltipWindow : private juce::MouseListener
{
public:
    HoverTooltipWindow (juce::Component& area, int millisecondsBeforeTipAppears);
    ~HoverTooltipWindow() override;

    /** The tooltip window while the mouse is over the area, else null. */
    juce::TooltipWindow* getWindow() const { return window.get(); }

private:
    void mouseEnter (const juce::MouseEvent&) override { open(); }
    void mouseMove (const juce::MouseEvent&) override { open(); }
    void mouseExit (const juce::MouseEvent&) override;
    void open();

    juce::Component& area;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltipWindow)
};
