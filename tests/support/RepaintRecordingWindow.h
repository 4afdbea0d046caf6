#pragma once

// A top-level window that needs no display: its peer records every area that is asked to be repainted
// instead of drawing it. Content placed in it is showing (idle passes run), so a test or a benchmark
// can count what an idle pass repaints, and which component asked for it. Header only; the including
// target links JUCE's GUI module. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Corvane
{
namespace Testing
{
class RepaintRecordingWindow : public juce::Component
{
public:
    RepaintRecordingWindow() { setOpaque (true); }
    ~RepaintRecordingWindow() override { removeFromDesktop(); }

    /** Puts the content in at its size and the window on the desktop. */
    void open (juce::Component& content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics&) override {}

    /** The window's minimised state as its peer reports it, and how often the peer was asked for it
        (each question is a round trip to a real window system). */
    void setMinimisedState (bool shouldBeMinimised) { minimised = shouldBeMinimised; }
    int getMinimisedQueries() const { return minimisedQueries; }

    /** The areas asked for since the last clear, in window coordinates, one per request. */
    const std::vector<juce::Rectangle<int>>& getAreas() const { return areas; }
    void clear() { areas.clear(); }

    /** The smallest showing component whose area on screen holds the whole area (the window itself when
        none does). Areas are compared as drawn, with every transform applied, so an overlay that covers
        the window (a dimmer) does not take the requests of the controls beneath it. */
    juce::Component* findOwner (juce::Rectangle<int> area)
    {
        juce::Component* owner = this;
        auto best = (juce::int64) getWidth() * getHeight();
        visitShowing (*this, [&] (juce::Component& c) {
            const auto drawn = getLocalArea (&c, c.getLocalBounds());
            const auto size = (juce::int64) drawn.getWidth() * drawn.getHeight();
            if (drawn.contains (area) && size <= best)
            {
                owner = &c;
                best = size;
            }
        });
        return owner;
    }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer (RepaintRecordingWindow& w, int flags) : juce::ComponentPeer (w, flags), window (w) {}

        using juce::ComponentPeer::globalToLocal;
        using juce::ComponentPeer::localToGlobal;

        // Not null: components build their accessibility handlers only inside a window that has a handle.
        void* getNativeHandle() const override { return const_cast<Peer*> (this); }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override
        {
            ++window.minimisedQueries;
            return window.minimised;
        }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return true; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>& area) override { window.areas.push_back (area); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "recording" }; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        RepaintRecordingWindow& window;
        juce::Rectangle<int> bounds;
    };

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

    template <typename Visit>
    static void visitShowing (juce::Component& parent, Visit&& visit)
    {
        for (auto* child : parent.getChildren())
            if (child->isVisible())
            {
                visit (*child);
                visitShowing (*child, visit);
            }
    }

    std::vector<juce::Rectangle<int>> areas;
    bool minimised = false;
    mutable int minimisedQueries = 0;
};
} // namespace Testing
} // namespace Corvane
