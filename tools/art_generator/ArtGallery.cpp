// Renders the window's pictures and the look and feel's widgets to PNG files so a reader can see them:
//
//   art_gallery <resources folder> <output folder>
//
// Writes one contact sheet per archive group ("<group>.png": every picture, strips shown at their first,
// middle and last frames), the six amplifier faces and the pedal board put together with their controls,
// a sheet of look-and-feel widgets, and "overview.png" combining the lot. Alert boxes need a display:
// run it under Xvfb (scripts/render-art-gallery.sh does).

#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Filled by main before anything is drawn and released there before the JUCE initialiser ends.
// picture() dereferences it without a check, so no drawing function may run outside that span.
std::unique_ptr<PluginResourceLoader> loader;

juce::Image picture (const char* group, const char* name)
{
    return loader->getImage (Corvane::String (group), Corvane::String (name));
}

// Frames lie one below the other, so a frame is a horizontal slice of the strip. A 70 x 220 strip
// of two frames gives h = 110, and index 1 starts at row 110. The frame count must not be zero,
// and the index is not checked against it.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    const int h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, h * index, strip.getWidth(), h });
}

bool save (const juce::Image& image, const juce::File& file)
{
    // A JUCE FileOutputStream opens an existing file at its end, so without the delete a second
    // run would append a new PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** One control on a face: a picture's frame drawn at a centre (reference pixels) with a scale. */
struct Control
{
    // Passed as a bare pointer to the catalogue and the loader, so the text has to outlive the
    // control; string literals do.
    const char* name;
    float x, y, scale;
    // Counted from 0 and handed to frameOf() unchecked, so it must stay below the entry's frame
    // count.
    int frame;
};

/** Draws a film-strip frame the way the widgets do: natural size one double-resolution frame, times scale. */
void drawControl (juce::Graphics& g, const char* group, const Control& c)
{
    // The catalogue supplies the frame count that the picture itself does not carry. A name
    // missing from the catalogue or from the archive is skipped, which leaves a gap on the sheet
    // instead of stopping the run.
    const auto* entry = ResourceCatalogue::find (group, c.name);
    const auto strip = picture (group, c.name);
    if (entry == nullptr || ! strip.isValid())
        return;
    const auto f = frameOf (strip, entry->frames, c.frame);
    // The scale applies to the frame's own pixels, not to reference units: a 140-pixel frame at
    // 0.62 covers 86.8 units of the page, centred on the control's point.
    g.drawImage (f, juce::Rectangle<float> (f.getWidth() * c.scale, f.getHeight() * c.scale).withCentre ({ c.x, c.y }));
}

// Lays knobs out from left to right, the first at x0 and each next one spacing further. For the
// first amplifier, x0 562 and spacing 95 put seven knobs at 562, 657 and so on up to 1132. Each
// shows frame 60, the frame the generator's guide() uses as well, so a knob strip needs more than
// 60 frames.
std::vector<Control> row (std::initializer_list<const char*> names, float x0, float spacing, float y, float scale)
{
    std::vector<Control> out;
    float x = x0;
    for (auto n : names)
    {
        out.push_back ({ n, x, y, scale, 60 });
        x += spacing;
    }
    return out;
}

// Puts one amplifier page together from its archive. The switch only collects names and positions;
// the drawing follows it in a fixed order. The positions repeat those the generator prints legends
// and tick marks for, so moving a control means changing both programs. A number outside 1 to 5
// gives the sixth face.
juce::Image ampPanel (int model)
{
    const juce::String group = "Amp " + juce::String (model);
    std::vector<Control> controls;
    const char* skin = "";
    const char* indicator = nullptr;
    switch (model)
    {
        case 1:
            skin = "AmpSkin1.png";
            controls = row ({ "KnobAmp1Bass.png", "KnobAmp1Middle.png", "KnobAmp1Treble.png", "KnobAmp1Presence.png", "KnobAmp1Contour.png",
                              "KnobAmp1Gain.png", "KnobAmp1Master.png" },
                            562, 95, 603, 0.62f);
            // This strip is inverted, so frame 1 is the released position with the bat up, the
            // amplifier running. The lamp strip below is inverted too and shows full brightness in
            // frame 1.
            controls.push_back ({ "ButtonAmp1PowerSwitch.png", 372, 603, 0.62f, 1 });
            controls.push_back ({ "ButtonAmp1PowerLED.png", 467, 603, 0.62f, 1 });
            break;
        case 2:
            skin = "AmpSkin2.png";
            indicator = "IndicatorAmp2Lead.png";
            controls = row ({ "KnobAmp2Bass.png", "KnobAmp2Mids.png", "KnobAmp2Treble.png", "KnobAmp2Presence.png", "KnobAmp2Gain.png",
                              "KnobAmp2Master.png" },
                            554, 98, 610, 0.6f);
            // The switch strip of this amplifier is not inverted, so its running position is frame
            // 0, while the lamp is still lit in frame 1.
            controls.push_back ({ "ButtonAmp2Powerswitch.png", 392, 610, 0.6f, 0 });
            controls.push_back ({ "ButtonAmp2PowerLED.png", 456, 610, 0.6f, 1 });
            break;
        case 3:
            skin = "AmpSkin3.png";
            indicator = "IndicatorAmp3Clean.png";
            controls = row ({ "KnobAmp3Bass.png", "KnobAmp3Mids.png", "KnobAmp3Treble.png", "KnobAmp3Presence.png", "KnobAmp3Gain.png",
                              "KnobAmp3Master.png" },
                            568, 93, 622, 0.6667f);
            controls.push_back ({ "ButtonAmp3PowerSwitch.png", 415, 622, 0.6f, 0 });
            controls.push_back ({ "ButtonAmp3PowerLED.png", 475, 622, 0.62f, 1 });
            break;
        case 4:
            skin = "AmpSkin4Alt.png";
            controls = row ({ "KnobAmp4Bass.png", "KnobAmp4Mids.png", "KnobAmp4Treble.png", "KnobAmp4Presence.png", "KnobAmp4Gain.png",
                              "KnobAmp4Master.png" },
                            477, 130, 412, 0.62f);
            // Bright switches are inverted strips: frame 0 is on, with the bat up.
            controls.push_back ({ "ButtonAmp4BrightNormal.png", 347, 414, 0.62f, 0 });
            controls.push_back ({ "ButtonAmp4Power.png", 1257, 412, 0.62f, 1 });
            break;
        case 5:
            skin = "AmpSkin5.png";
            controls = row ({ "KnobAmp5Bass.png", "KnobAmp5Mids.png", "KnobAmp5Treble.png", "KnobAmp5Presence.png", "KnobAmp5Gain.png",
                              "KnobAmp5Master.png" },
                            502, 119, 672, 0.667f);
            controls.push_back ({ "ButtonAmp5PowerSwitch.png", 335, 672, 0.667f, 0 });
            controls.push_back ({ "ButtonAmp5PowerLED.png", 398, 672, 0.667f, 1 });
            // Frame 1 of the inverted bright strip is off, bat down, the opposite of the fourth
            // amplifier's setting above.
            controls.push_back ({ "ButtonAmp5BrightNormal.png", 1248, 672, 0.667f, 1 });
            break;
        default:
            skin = "AmpSkin6.png";
            indicator = "IndicatorAmp6Bright.png";
            controls = row ({ "KnobAmp6Volume.png", "KnobAmp6Treble.png", "KnobAmp6Midrange.png", "KnobAmp6Bass.png", "KnobAmp6MasterVol.png" },
                            604, 98, 349, 0.61f);
            controls.push_back ({ "ButtonAmp6UltraHigh.png", 703, 243, 0.61f, 1 });
            // Both outer positions and the middle come from one three-frame strip: frame 0 has the
            // bat up, frame 1 halfway, frame 2 down. The two switches here show halfway and up.
            controls.push_back ({ "ButtonAmp6123.png", 800, 243, 0.61f, 1 });
            controls.push_back ({ "ButtonAmp6123.png", 897, 243, 0.61f, 0 });
            controls.push_back ({ "ButtonAmp6PowerLED.png", 1258, 243, 0.61f, 1 });
            controls.push_back ({ "ButtonAmp6PowerSwitch.png", 1269, 342, 0.61f, 1 });
            break;
    }

    juce::Image out (juce::Image::ARGB, 1600, 900, true);
    juce::Graphics g (out);
    // Back to front: page background, face, lamp overlay, controls, shadow. Face and overlay are
    // transparent full-page pictures, so each lands in register simply by filling the page, and
    // the order decides what covers what.
    g.drawImage (picture ("Commons", "Background.png"), out.getBounds().toFloat());
    g.drawImage (picture (group.toRawUTF8(), skin), out.getBounds().toFloat());
    if (indicator != nullptr)
        g.drawImage (picture (group.toRawUTF8(), indicator), out.getBounds().toFloat());
    for (const auto& c : controls)
        drawControl (g, group.toRawUTF8(), c);
    // Goes on last so that the vignette darkens the controls together with the face.
    g.drawImage (picture ("Commons", "BackgroundShadow.png"), out.getBounds().toFloat());
    return out;
}

// Draws three pedals on one page. Background and shadow are both laid down first, so the vignette
// does not darken the pedals.
juce::Image pedalBoard()
{
    juce::Image out (juce::Image::ARGB, 1600, 900, true);
    juce::Graphics g (out);
    g.drawImage (picture ("Commons", "Background.png"), out.getBounds().toFloat());
    g.drawImage (picture ("Commons", "BackgroundShadow.png"), out.getBounds().toFloat());
    const struct
    {
        const char* group;
        const char* face;
        const char* led;
        // The x of the pedal's middle on the page. Neighbours are about 533 apart while a pedal
        // picture is 650 wide, so the pictures overlap by some 117; only their empty margins meet,
        // as the body is 420 wide.
        float centre;
        bool prePost, on;
    } pedals[] = { { "Screamer", "PedalScreamerB.png", "ButtonLEDScreamer.png", 267, false, true },
                   { "Delay", "PedalDelay.png", "ButtonLEDDelay.png", 800, true, false },
                   { "Reverb", "PedalReverb.png", "ButtonLEDReverb.png", 1334, true, true } };
    for (const auto& p : pedals)
    {
        // Restores the transform after each pedal; otherwise the translations would add up and the
        // second pedal would land off its place.
        juce::Graphics::ScopedSaveState save (g);
        // Moves the origin to the pedal's top left corner, half of 650 from its middle. The first
        // pedal gets 267 - 325 = -58 across and 125 down, and what follows can use coordinates of
        // the pedal itself.
        g.addTransform (juce::AffineTransform::translation (p.centre - 325.0f, 450.0f - 325.0f));
        g.drawImage (picture (p.group, p.face), { 0, 0, 650, 650 });
        // The three centres match the tick rings printed on the face. The frame is derived from x
        // only to turn the knobs differently: 245 gives 30 + 45 = 75, 325 gives 55 and 405 gives
        // 35.
        for (auto k : { juce::Point<float> (245, 325), juce::Point<float> (325, 175), juce::Point<float> (405, 325) })
            drawControl (g, "Commons", { "KnobQJPedals.png", k.x, k.y, 0.75f, 30 + static_cast<int> (k.x) % 50 });
        // Frame 1 of this strip is "pre", the bat pointing up at the printed PRE.
        if (p.prePost)
            drawControl (g, "Commons", { "ButtonPrePost.png", 325, 325, 0.8f, 1 });
        drawControl (g, p.group, { p.led, 325, 425, 0.75f, p.on ? 1 : 0 });
        drawControl (g, "Commons", { "ButtonFootswitch.png", 325, 500, 0.75f, p.on ? 1 : 0 });
        if (juce::String (p.group) == "Delay")
            drawControl (g, "Delay", { "ButtonDelayBPM.png", 413, 140, 0.75f, 1 });
    }
    return out;
}

// Shows both cabinets with a microphone on each and two columns of knobs. The cabinet pictures are
// full pages that already hold their place, and the shadow comes before the controls here, so the
// knobs stay undimmed.
juce::Image cabinetView()
{
    juce::Image out (juce::Image::ARGB, 1600, 900, true);
    juce::Graphics g (out);
    g.drawImage (picture ("Commons", "Background.png"), out.getBounds().toFloat());
    g.drawImage (picture ("Commons", "CabMesa2001LeftBlur2.png"), out.getBounds().toFloat());
    g.drawImage (picture ("Commons", "CabMesa2001RightBlur2.png"), out.getBounds().toFloat());
    g.drawImage (picture ("Commons", "BackgroundShadow.png"), out.getBounds().toFloat());
    // Written as the speaker's centre plus an offset: the speakers are drawn around (582, 506) and
    // (1018, 506), so this microphone stands at (522, 466) and the next at (1068, 536).
    drawControl (g, "Commons", { "KnobMicrophone.png", 582 - 60, 506 - 40, 0.6f, 22 });
    drawControl (g, "Commons", { "KnobMicrophone.png", 1018 + 50, 506 + 30, 0.7f, 35 });
    for (int i = 0; i < 5; ++i)
    {
        // The left column climbs through frames 10, 30, 50, 70 and 90 while the right one falls
        // through 100, 80, 60, 40 and 20, so ten different knob positions are seen.
        drawControl (g, "Commons", { "KnobDefault.png", 202, 309.0f + 80.0f * static_cast<float> (i), 0.5f, 20 * i + 10 });
        drawControl (g, "Commons", { "KnobDefault.png", 1401, 309.0f + 80.0f * static_cast<float> (i), 0.5f, 100 - 20 * i });
    }
    return out;
}

/** The look and feel's widgets, as components on a themed background. */
juce::Image widgetSheet()
{
    // The same instance that main installs as the default look and feel. The components below pick
    // it up through that default, and the direct calls further down use the reference.
    auto& lnf = Corvane::Singleton<DravelLookAndFeel>::getInstance();
    juce::Component sheet;
    sheet.setSize (1600, 330);
    // Owns the widgets, since addAndMakeVisible does not. Declared after the sheet so that it is
    // destroyed first, and each widget leaves its parent while the parent still exists.
    juce::OwnedArray<juce::Component> parts;
    auto add = [&] (juce::Component* c, juce::Rectangle<int> r) {
        parts.add (c);
        sheet.addAndMakeVisible (c);
        c->setBounds (r);
    };
    auto* plain = new juce::TextButton ("Save");
    add (plain, { 20, 20, 110, 32 });
    auto* on = new juce::TextButton ("Locked");
    on->setToggleState (true, juce::dontSendNotification);
    add (on, { 140, 20, 110, 32 });
    auto* pill = new juce::TextButton ("TAP");
    pill->getProperties().set ("l&f_fully_rounded", true);
    pill->getProperties().set ("l&f_font_style", 1);
    add (pill, { 260, 20, 98, 34 });
    auto* left = new juce::TextButton ("Mono");
    // The connected edges of this button and the next face each other, and 380 + 90 = 470 makes
    // them touch, so the pair reads as one segmented control.
    left->setConnectedEdges (juce::Button::ConnectedOnRight);
    add (left, { 380, 20, 90, 32 });
    auto* right = new juce::TextButton ("Stereo");
    right->setConnectedEdges (juce::Button::ConnectedOnLeft);
    right->setToggleState (true, juce::dontSendNotification);
    add (right, { 470, 20, 90, 32 });
    auto* disabled = new juce::TextButton ("Disabled");
    disabled->setEnabled (false);
    add (disabled, { 580, 20, 110, 32 });
    auto* combo = new juce::ComboBox();
    // Item ids start at 1 because a combo box uses 0 for no selection; selecting id 1 below shows
    // the first item.
    combo->addItemList ({ "Factory Bank - Clean Start", "User" }, 1);
    combo->setSelectedId (1, juce::dontSendNotification);
    add (combo, { 20, 70, 340, 36 });
    auto* slider = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider->setRange (0, 1);
    slider->setValue (0.62, juce::dontSendNotification);
    add (slider, { 380, 72, 300, 30 });
    auto* vslider = new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vslider->setRange (0, 1);
    vslider->setValue (0.4, juce::dontSendNotification);
    add (vslider, { 700, 20, 30, 150 });
    auto* label = new juce::Label ({}, "120.0");
    label->setColour (juce::Label::outlineColourId, DravelLookAndFeel::getThemeSecondaryColour());
    label->setColour (juce::Label::backgroundColourId, DravelLookAndFeel::getThemeBackgroundColour().brighter (0.04f));
    label->setJustificationType (juce::Justification::centred);
    add (label, { 20, 125, 120, 34 });
    auto* editor = new juce::TextEditor();
    editor->setText ("440.0 Hz");
    add (editor, { 160, 125, 200, 34 });
    auto* header = new juce::TableHeaderComponent();
    header->addColumn ("Message", 1, 110);
    header->addColumn ("Target", 2, 120);
    header->addColumn ("Min", 3, 70);
    header->setSortColumnId (2, true);
    add (header, { 380, 125, 300, 28 });
    auto* toggle = new juce::ToggleButton ("Link distance");
    toggle->setToggleState (true, juce::dontSendNotification);
    add (toggle, { 380, 165, 200, 28 });

    juce::Image out (juce::Image::ARGB, 1600, 330, true);
    juce::Graphics g (out);
    g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
    // Renders the component tree straight into an image, so the sheet never needs a window. The
    // widgets must have their bounds and states by now.
    const auto snapshot = sheet.createComponentSnapshot (sheet.getLocalBounds());
    g.drawImageAt (snapshot, 0, 0);

    // a pop-up menu, a tooltip and the title-bar buttons, drawn through the look and feel directly
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (870, 20);
        g.reduceClipRegion (0, 0, 260, 150); // the menu background fills its whole clip
        lnf.drawPopupMenuBackground (g, 260, 150);
        // The rows are stacked by hand: a 28 high header, three items of 28, a separator of 10 and
        // two more... the y values 0, 28, 56, 84, 94 and 122 end at 150, the height of the clip.
        lnf.drawPopupMenuSectionHeader (g, { 0, 0, 260, 28 }, "Preset");
        // The five flags after the area are separator, active, highlighted, ticked and
        // has-submenu. Each row sets a different mix so that the states can be compared side by
        // side.
        lnf.drawPopupMenuItem (g, { 0, 28, 260, 28 }, false, true, true, false, false, "Save current Preset", "Ctrl+S", nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 56, 260, 28 }, false, true, false, true, false, "MIDI Learn - Preset", {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 84, 260, 10 }, true, false, false, false, false, {}, {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 94, 260, 28 }, false, true, false, false, true, "Banks", {}, nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 122, 260, 28 }, false, false, false, false, false, "Paste (empty clipboard)", {}, nullptr, nullptr);
    }
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (1150, 20);
        lnf.drawTooltip (g, "Lock Audio Routing on Preset change", 280, 28);
    }
    int x = 1150;
    for (int type : { juce::DocumentWindow::minimiseButton, juce::DocumentWindow::maximiseButton, juce::DocumentWindow::closeButton })
    {
        // The look and feel hands over a new button that the caller owns. It needs a size before
        // the snapshot, which would otherwise be empty.
        std::unique_ptr<juce::Button> b (lnf.createDocumentWindowButton (type));
        b->setSize (40, 28);
        g.drawImageAt (b->createComponentSnapshot (b->getLocalBounds()), x, 70);
        x += 44;
    }

    // an alert box (needs a display to lay itself out)
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        // The alert window is created by the look and feel, owned here and never shown modally:
        // only its snapshot is used, drawn at 0.55 of its size to fit the space left at the lower
        // edge.
        std::unique_ptr<juce::AlertWindow> alert (lnf.createAlertWindow ("Warning", "Discard the temporary preset?", "Yes", "No", {},
                                                                         juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        const auto snap = alert->createComponentSnapshot (alert->getLocalBounds());
        g.drawImage (snap, juce::Rectangle<float> (20, 200, snap.getWidth() * 0.55f, snap.getHeight() * 0.55f).withY (200));
    }

    // knob and switch frames of the window's own controls
    float kx = 700;
    for (const char* name : { "KnobDefault.png", "KnobTuner.png", "KnobQJPedals.png" })
        for (int f : { 0, 55, 110 })
        {
            // Nine frames, three for each knob, 56 apart from x 700; they leave kx at 1204, from
            // where the module buttons continue. Frame 110 is asked for, so these strips need at
            // least 111 frames.
            drawControl (g, "Commons", { name, kx, 260, 0.5f, f });
            kx += 56;
        }
    for (const char* name : { "ButtonStompModule.png", "ButtonAmpModule.png", "ButtonCabModule.png", "ButtonTunerModule.png",
                              "ButtonMidiSettingsModule.png" })
    {
        // Released state in the upper row, pressed state below it, in the same column.
        drawControl (g, "Commons", { name, kx + 10, 235, 0.5f, 0 });
        drawControl (g, "Commons", { name, kx + 10, 290, 0.5f, 1 });
        kx += 80;
    }
    return out;
}

// Collects one labelled tile per readable picture of the group, then places the tiles in a grid of
// four columns. Two passes are needed because the sheet's height depends on the number of tiles,
// which is only known once unreadable pictures have been left out.
juce::Image contactSheet (const char* group)
{
    std::vector<std::pair<juce::String, juce::Image>> tiles;
    for (const auto& e : ResourceCatalogue::entries)
    {
        // Wrapping one side in a juce::String compares the text; two bare pointers would compare
        // addresses.
        if (juce::String (e.group) != group)
            continue;
        const auto img = picture (e.group, e.name);
        if (! img.isValid())
            continue;
        if (e.frames == 1)
        {
            tiles.push_back ({ e.name, img });
            continue;
        }
        // Three sample frames; a strip of 111 would give 0, 55 and 110. With two frames the
        // formula gives 0, 1, 1, so that case is replaced below to avoid showing the second frame
        // twice.
        std::vector<int> frames { 0, e.frames / 2, e.frames - 1 };
        if (e.frames == 2)
            frames = { 0, 1 };
        const auto f0 = frameOf (img, e.frames, 0);
        // Every sample is followed by a gap of 8 pixels, the last one too: three frames of 70
        // pixels make a row of 234.
        juce::Image row (juce::Image::ARGB, f0.getWidth() * static_cast<int> (frames.size()) + 8 * static_cast<int> (frames.size()), f0.getHeight(), true);
        juce::Graphics rg (row);
        int x = 0;
        for (int f : frames)
        {
            rg.drawImageAt (frameOf (img, e.frames, f), x, 0);
            x += f0.getWidth() + 8;
        }
        tiles.push_back ({ juce::String (e.name) + " (" + juce::String (e.frames) + " frames)", row });
    }
    const int cell = 420, cols = 4;
    // Division rounded up, so a partly filled last row still gets its height: 9 tiles need (9 + 3)
    // / 4 = 3 rows.
    const int rows = (static_cast<int> (tiles.size()) + cols - 1) / cols;
    juce::Image out (juce::Image::ARGB, cols * cell, rows * (cell / 2 + 40), true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff202124));
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        // Column from the remainder, row from the quotient. Tile 5 sits in column 1 of row 1, at
        // (420, 250), as each row is 210 for the picture plus 40 for the caption.
        const int cx = static_cast<int> (i) % cols * cell, cy = static_cast<int> (i) / cols * (cell / 2 + 40);
        // Large pictures shrink to the cell with their proportions kept; small ones such as icons
        // stay at their own pixel size instead of being blown up.
        g.drawImageWithin (tiles[i].second, cx + 10, cy + 10, cell - 20, cell / 2 - 10, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText (tiles[i].first, cx, cy + cell / 2 + 5, cell, 24, juce::Justification::centred);
    }
    return out;
}
} // namespace

// Returns 0 when every sheet was written, 1 when any could not be saved and 2 for a wrong argument
// count. Relative paths are taken from the working directory.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: art_gallery <resources folder> <output folder>" << std::endl;
        return 2;
    }
    // JUCE regards the process as a standalone application once this pointer is set. The function
    // may return null because no application object is ever run.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Has to come before the first component, and outlives everything drawn below because it is
    // destroyed when main returns.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::LookAndFeel::setDefaultLookAndFeel (&Corvane::Singleton<DravelLookAndFeel>::getInstance());

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    loader = std::make_unique<PluginResourceLoader> (cwd.getChildFile (argv[1]), "rsc");
    const auto outDir = cwd.getChildFile (argv[2]);
    outDir.createDirectory();

    bool ok = true;
    // The save call stands before "&& ok", here and below, so that one failure does not
    // short-circuit the remaining sheets.
    for (auto* group : ResourceCatalogue::groups)
        ok = save (contactSheet (group), outDir.getChildFile (juce::String (group) + ".png")) && ok;

    std::vector<juce::Image> amps;
    for (int m = 1; m <= 6; ++m)
    {
        amps.push_back (ampPanel (m));
        ok = save (amps.back(), outDir.getChildFile ("amp-panel-" + juce::String (m) + ".png")) && ok;
    }
    const auto board = pedalBoard();
    const auto cabs = cabinetView();
    const auto widgets = widgetSheet();
    ok = save (board, outDir.getChildFile ("pedal-board.png")) && ok;
    ok = save (cabs, outDir.getChildFile ("cabinet-view.png")) && ok;
    ok = save (widgets, outDir.getChildFile ("widgets.png")) && ok;

    // overview: six amplifiers (3 x 2), pedal board and cabinets side by side, widgets below
    juce::Image overview (juce::Image::RGB, 1600, 600 + 450 + 330, true);
    {
        juce::Graphics g (overview);
        g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
        // A third of 1600 x 900 is 533.33 x 300, so the faces keep their proportions. Index 4 goes
        // to column 1 of row 1, at (533.33, 300).
        for (int i = 0; i < 6; ++i)
            g.drawImage (amps[static_cast<size_t> (i)], juce::Rectangle<float> (533.33f * static_cast<float> (i % 3), 300.0f * static_cast<float> (i / 3), 533.33f, 300.0f));
        g.drawImage (board, { 0, 600, 800, 450 });
        g.drawImage (cabs, { 800, 600, 800, 450 });
        g.drawImageAt (widgets, 0, 1050);
    }
    ok = save (overview, outDir.getChildFile ("overview.png")) && ok;
    // Loader and default look and feel are let go while JUCE is still initialised, so no picture
    // and no pointer to the look and feel is used during its shutdown.
    loader.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
