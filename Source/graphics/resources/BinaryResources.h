#pragma once

#include <atomic>

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The window's pictures, by archive group and entry name (see ResourceCatalogue for every name).

    Pictures are drawn at twice the reference resolution: getImageTransform() shows one at its
    reference size. A missing archive or entry gives an invalid (empty) image. */
namespace BinaryResources
{
/** The picture of an entry of the group "Commons". */
juce::Image getImage (const juce::String& name);

/** The picture of an entry of a group's archive. */
juce::Image getImage (const juce::String& group, const juce::String& name);

/** Decodes every catalogued picture of a group on several threads at once and returns them: while the
    caller holds them, asking for any of them gives the decoded picture at once. Once `stop` (when given)
    is set, no further picture is begun: the pictures being decoded are finished and the rest left out. */
std::vector<juce::Image> decodeGroup (const juce::String& group, const std::atomic<bool>* stop = nullptr);

/** The picture of an entry of a group's archive, kept at the size it is drawn: the full picture is
    decoded when the picture is first drawn (or now, and held until then, with decodeNow), and again when
    the drawn size changes. */
ScreenSizedPicture getScreenSizedPicture (const juce::String& group, const juce::String& name, bool decodeNow = false);

/** Lets a knob whose strip is that entry keep the strip only at the size it is drawn. */
void keepStripAtDrawnSize (FilmStripKnob& knob, const juce::String& group, const juce::String& name);

/** Starts decoding, on worker threads, the pictures every start of the window needs (its header, footer,
    pop-up panels and the controls of its pages), so that this runs while the application builds its
    processor; they are held until releaseStartPictures(). Later calls do nothing. */
void prefetchStartPictures();

/** Starts decoding every catalogued picture of a group on worker threads, held like the start pictures
    until releaseStartPictures(). */
void prefetchGroup (const juce::String& group);

/** Lets go of what prefetchStartPictures() and prefetchGroup() decoded (waiting for its decoder first); nothing when nothing
    was prefetched. Message thread. */
void releaseStartPictures();

/** A new drawable holding getImage (name) of the group "Commons". */
std::unique_ptr<juce::Drawable> getDrawableImage (const juce::String& name);

/** The one process-wide half-scale transform for double-resolution pictures. */
const juce::AffineTransform& getImageTransform();
} // namespace BinaryResources
