/*
 * Builds the plug-in's window and keeps it in step with the processor, which holds the presets,
 * banks and settings shown here. Clicks and menu picks change the processor, directly or through
 * operations; in the other direction onIdle polls the processor and corrects the controls that
 * differ from it. Leaving a temporary preset asks first, so the switch itself may run later, from
 * the question's callback. Commands that need a name or a confirmation share one modal box, and
 * report turns the outcome of such a command into a closed box, an error or another try.
 */
#include "QRVVelmoraQJAudioApplicationEditor.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/Clipboard.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "utils/DocumentLauncher.h"
#include "utils/UserManual.h"

#include <corvane_gui_basics/AlertManager.h>

#include <corvane_core/memory/Singleton.h>
#include <corvane_core/values/NamedVariantSet.h>
#include <corvane_core/tempo/TapTempoCalculator.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/text/JuceStringConversion.h>

using Corvane::Program;
using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using Outcome = PresetBankOperations::Outcome;

namespace
{
// The layout is written in these units and scaled to the window's real size; the size limits and
// the fixed 16:9 ratio also come from them.
constexpr int referenceWidth = 1600;
constexpr int referenceHeight = 900;

const PluginProperties& productProperties()
{
    return Corvane::Singleton<PluginProperties const>::getInstance();
}

// A model parameter counts as switched on from 0.5 upwards, and one of the two cabinets is enough.
// A null preset gives false, so callers can pass a lookup result without testing it first.
bool playsUserImpulseResponse (const Program* preset)
{
    return preset != nullptr && (preset->getParameterValue (ApplicationParameters::CabModel) >= 0.5f
                                 || preset->getParameterValue (ApplicationParameters::Cab2Model) >= 0.5f);
}

/** Whether the box still owes its listeners a change notification (a pick not yet delivered). The box keeps
    its asynchronous updater as a private base; an explicit cast reaches it without changing anything. */
bool hasPendingChange (juce::ComboBox& box)
{
    // The C-style cast is needed: a static_cast to an inaccessible base does not compile, while
    // this form ignores the access and still adjusts the pointer correctly.
    return ((juce::AsyncUpdater*) &box)->isUpdatePending();
}
} // namespace

//==============================================================================
QRVVelmoraQJAudioApplicationEditor::QRVVelmoraQJAudioApplicationEditor (QRVVelmoraQJAudioApplication& p)
    : AudioApplicationEditor (p, {}),
      processor (p),
      background (BinaryResources::getScreenSizedPicture ("Commons", "Background.png")),
      operations (p, QRVVelmoraQJAudioApplication::getProgramBanksFolder()),
      previousButton (BinaryResources::getImage ("IconPrev.png"), 0.75f, "previousButton"),
      nextButton (BinaryResources::getImage ("IconNext.png"), 0.75f, "nextButton"),
      resizeButton (BinaryResources::getImage ("IconResize.png"), 0.75f, "resizeButton"),
      routingLock (BinaryResources::getImage ("ButtonLock.png"), 0.75f, "routingLock"),
      footer (p, "Footer", *this),
      pedalsView (p, "Pedals View"),
      ampView (p, "Amp View"),
      cabView (p, 0, "CabinetView"),
      presetLearnPreprocessor ([this] (MidiLearnRequest& request) {
          // Runs when a learn request is made, so the request carries the names of the bank and
          // preset current at that moment. Without a current bank the object stays empty, and
          // without a current preset it holds the bank alone.
          Variant data (Variant::objectType);
          if (const auto* bank = processor.getProgramBanks().getDefaultProgramBank())
          {
              data.objectValue().set ("Bank", Variant (bank->getName()));
              if (const auto* preset = bank->getDefaultProgram())
                  data.objectValue().set ("Preset", Variant (preset->getName()));
          }
          request.data.data = data;
      })
{
    // The pages are laid out from the same top left corner as the footer, so the footer must stay
    // above whichever page is shown.
    footer.setAlwaysOnTop (true);
    // A change of amplifier model shows the new face at once: the page readies the other faces ahead.
    ampView.setPreparesFacesAhead (true);
    // The three pages are added hidden; setActiveView below shows the one to start with.
    addChildComponent (ampView);
    addChildComponent (pedalsView);
    addChildComponent (cabView);
    addAndMakeVisible (resizeButton);
    addMakeVisibleAndListen (presetSelector);
    addMakeVisibleAndListen (nextButton);
    addMakeVisibleAndListen (previousButton);
    addMakeVisibleAndListen (manualButton);
    addMakeVisibleAndListen (routingLock);
    addMakeVisibleAndListen (routingSelector);
    addAndMakeVisible (presetsCaption);
    addAndMakeVisible (routingCaption);
    addAndMakeVisible (versionLabel);
    // The tempo controls are added hidden as well and shown further down if the application runs
    // standalone with a play head.
    addChildComponent (tempoCaption);
    addChildComponent (tempoLabel);
    addChildComponent (tapButton);
    addAndMakeVisible (footer);
    addAndMakeVisible (resizer);

    // Id 1 must remain the mono entry, because onIdle and clickRoutingSelector select it by number
    // when there are fewer than two outputs. The item texts are the very strings stored as the
    // routing metadata, so they can be compared with it directly.
    routingSelector.addItem (M::Value::RoutingMono.toJuceString(), 1);
    routingSelector.addItem (M::Value::RoutingMonoToStereo.toJuceString(), 2);
    routingSelector.addItem (M::Value::RoutingStereo.toJuceString(), 3);
    routingSelector.setClickCallback ([this] { clickRoutingSelector(); });
    presetSelector.setClickCallback ([this] {
        // Banks another instance changed show their presets of now, and bank files put into the folder
        // meanwhile are listed.
        operations.refreshBanksFromFiles();
        // Both file steps come before the rebuild, because the menu is made from the banks as they
        // stand at that moment.
        operations.listNewBankFiles();
        refreshPresetSelector (false);
    });

    versionLabel.setText ("v" + productProperties().getVersionAsString (false).toJuceString() + " x86_64", juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    for (auto* caption : { &presetsCaption, &tempoCaption, &routingCaption })
    {
        caption->setJustificationType (juce::Justification::centred);
        // The captions are hidden from screen readers; the tempo label and the icon buttons get
        // spoken titles of their own below.
        caption->setAccessible (false);
    }
    // The header's texts are 0.45 of their label's height and never squeezed sideways: the captions and
    // the version in the default typeface, the tempo in the label font of the look and feel.
    for (auto* label : { &presetsCaption, &tempoCaption, &routingCaption, &versionLabel, &tempoLabel })
    {
        const juce::Font font = label == &tempoLabel ? getLookAndFeel().getLabelFont (tempoLabel)
                                                     : juce::Font (DravelLookAndFeel::Fonts::getDefaultFont()).withStyle (juce::Font::plain);
        label->setFont (font, 0.45f);
        label->setMinimumHorizontalScale (1.0f);
    }
    tempoLabel.setJustificationType (juce::Justification::centred);
    // A single click does nothing, a double click opens the editor, and losing the focus discards
    // what was typed. A new tempo therefore has to be confirmed with the return key.
    tempoLabel.setEditable (false, true, true);
    tempoLabel.setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    tempoLabel.setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));

    // A missing value, one that is not a string or an unknown name falls back to the amplifier
    // page. setActiveView then writes the chosen page back, so the session holds a valid name from
    // here on.
    const Variant& storedView = processor.getSessionMetadataValue (M::Session::ActiveView);
    View::Value view = View::Amp;
    if (storedView.isString() && storedView.stringValue().equals (M::Session::Value::ActiveViewStomps))
        view = View::Stomps;
    else if (storedView.isString() && storedView.stringValue().equals (M::Session::Value::ActiveViewCab))
        view = View::Cab;
    setActiveView (view);

    // The product is cut to whole pixels: a factor of 0.75 gives 1200 by 675.
    resizeButton.onClick = [this] {
        const double k = nextScale (getResizeHelper()->getRatio());
        setSize (static_cast<int> (referenceWidth * k), static_cast<int> (referenceHeight * k));
    };
    tapButton.onClick = [this] { tap(); };
    tempoLabel.onTextChange = [this] { tempoTextChanged(); };

    auto* listener = static_cast<MidiLearnListener*> (&processor);
    // The array needs one common element type, hence the casts of the four different control
    // classes to the interface they share.
    for (MidiConfigurableControl* control : { static_cast<MidiConfigurableControl*> (&tapButton),
                                              static_cast<MidiConfigurableControl*> (&nextButton),
                                              static_cast<MidiConfigurableControl*> (&previousButton),
                                              static_cast<MidiConfigurableControl*> (&presetSelector) })
        control->setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    // The four controls use four different target numbers, which is how their requests are told
    // apart. Changing a number here changes what the control is learned as.
    tapButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (0x10004));
    nextButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (0x10000));
    previousButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (0x10001));
    // The preprocessor is passed for the preset selector alone, as its request also has to name a
    // bank and a preset.
    presetSelector.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (0x10002), &presetLearnPreprocessor);
    // The text is enough at this point, since the full menu is built when the selector is clicked.
    refreshPresetSelector (true);

    const std::pair<juce::Component*, const char*> tips[] {
        { &previousButton, "Previous Preset" },
        { &nextButton, "Next Preset" },
        { &resizeButton, "Resize Graphic User Interface" },
        { &manualButton, "User Manual" },
        { &routingLock, "Lock Audio Routing on Preset change" },
    };
    for (const auto& [component, text] : tips)
    {
        // The list holds plain components, so the tooltip is set where the cast finds support for
        // it, while the title, which assistive tools read, is set on each of them.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (component))
            client->setTooltip (text);
        component->setTitle (text);
    }
    tapButton.setTitle ("Tap Global Tempo");
    tempoLabel.setTitle ("Global Tempo BPM (double click to edit)");

    // This is decided once, while the window is being built: a play head that turns up later does
    // not bring the tempo controls into view.
    if (QRVVelmoraQJAudioApplication::isStandaloneProcess() && processor.getPlayHead() != nullptr)
        for (juce::Component* c : { static_cast<juce::Component*> (&tempoCaption),
                                    static_cast<juce::Component*> (&tempoLabel), static_cast<juce::Component*> (&tapButton) })
            c->setVisible (true);

    // The reference size and the constrainer are set before setSize further down, because the
    // first layout run by that call scales from the reference size.
    setReferenceSize (referenceWidth, referenceHeight);
    // The limits are 800 by 450 and 1600 by 900, that is scales from 0.5 to 1, the same range
    // nextScale steps through.
    constrainer.setSizeLimits (referenceWidth / 2, referenceHeight / 2, referenceWidth, referenceHeight);
    constrainer.setFixedAspectRatio (static_cast<double> (referenceWidth) / referenceHeight);
    setConstrainer (&constrainer);
    // onIdle keeps this value up to date. A session without a number opens at 0.75, which is 1200
    // by 675.
    const Variant& scale = processor.getSessionMetadataValue (M::Session::GUIScalingFactor);
    const double s = scale.isNumeric() ? scale.numericValue<double>() : 0.75;
    setSize (static_cast<int> (referenceWidth * s), static_cast<int> (referenceHeight * s));
    // The desktop keeps a plain pointer to this listener, so the destructor has to remove it
    // again.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

// The focus listener goes first, so that focus changes caused by taking down the dialog no longer
// reach a dying editor. The tuner belongs to the processor, which outlives the window, so its
// status parameter is put back to 0 here. The dialog is a child of this component and is destroyed
// while the rest of the editor still exists.
QRVVelmoraQJAudioApplicationEditor::~QRVVelmoraQJAudioApplicationEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    processor.getTuner().setParameterValue (ChainTuner::statusParameter, 0.0f);
    dialog.reset();
}

//==============================================================================
void QRVVelmoraQJAudioApplicationEditor::paint (juce::Graphics& g)
{
    // onIdle waits for this flag before it releases the start pictures or shows a file notice.
    painted = true;
    if (! background.draw (g, getLocalBounds().toFloat()))
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

// Lays out the window from reference coordinates, which the resize helper turns into real ones.
// Without a helper nothing is placed. The corner resizer at the end is the exception: it keeps 16
// real pixels at any scale.
void QRVVelmoraQJAudioApplicationEditor::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    // A sixth of the width is the column grid for the header. The division is between integers, so
    // b is 266 and not 266.67.
    const int b = referenceWidth / 6;
    const int w = referenceWidth;
    for (auto* view : { static_cast<juce::Component*> (&pedalsView), static_cast<juce::Component*> (&ampView),
                        static_cast<juce::Component*> (&cabView), static_cast<juce::Component*> (&footer) })
        helper->setPosition (*view, 0, 0);

    // The fields are in the order width, height, then centre x and y, whereas setCenter takes the
    // centre first; the loop below swaps them.
    struct Place
    {
        juce::Component* c;
        int width, height, x, y;
    };
    // The x and y values are centres, not corners. With b at 266 the preset selector is centred on
    // 290 and spans 116 to 464, the previous button spans 74 to 110 and the next button 470 to
    // 506, which leaves a gap of 6 on both sides. A change to one width therefore means moving its
    // neighbours too.
    const Place places[] {
        { &resizeButton, 36, 36, 36, 54 },       { &previousButton, 36, 36, b - 174, 54 },
        { &presetsCaption, 348, 36, b + 24, 20 }, { &presetSelector, 348, 36, b + 24, 54 },
        { &nextButton, 36, 36, b + 222, 54 },     { &tempoCaption, 348, 36, 4 * b + 20, 20 },
        { &tempoLabel, 64, 36, 4 * b - 4, 54 },   { &tapButton, 44, 36, 4 * b + 54, 54 },
        { &routingCaption, 220, 36, 5 * b - 24, 20 }, { &routingSelector, 220, 36, 5 * b - 24, 54 },
        { &routingLock, 36, 36, w - 160, 54 },    { &versionLabel, 164, 36, w - 94, 20 },
        { &manualButton, 36, 36, w - 36, 54 },
    };
    // Every control is placed at its reference size scaled (icon buttons size themselves to their picture
    // when they are built, which is not the size they are laid out at).
    for (const auto& place : places)
        helper->setCenter (*place.c, place.x, place.y, place.width, place.height);
    resizer.setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
}

double QRVVelmoraQJAudioApplicationEditor::nextScale (double ratio)
{
    if (ratio < 0.74)
        return 0.75;
    if (ratio < 0.99)
        return 1.0;
    return 0.5;
}

// Showing one page hides the other two, and the choice is stored in the session at once, which is
// where the constructor reads it when the window is opened again.
void QRVVelmoraQJAudioApplicationEditor::setActiveView (View::Value view)
{
    pedalsView.setVisible (view == View::Stomps);
    ampView.setVisible (view == View::Amp);
    cabView.setVisible (view == View::Cab);
    activeView = view;
    const String& text = view == View::Stomps ? M::Session::Value::ActiveViewStomps
                         : view == View::Cab  ? M::Session::Value::ActiveViewCab
                                              : M::Session::Value::ActiveViewAmp;
    processor.setSessionMetadataValue (M::Session::ActiveView, Variant (text));
}

void QRVVelmoraQJAudioApplicationEditor::changeTunerVisibility()
{
    footer.changeTunerVisibility();
}

//==============================================================================
void QRVVelmoraQJAudioApplicationEditor::onIdle()
{
    // Once the window has painted, the pictures decoded at start-up are held by what shows them.
    if (painted && ! startPicturesReleased)
    {
        // The flag is set so that the release happens once per window, although onIdle keeps
        // running.
        startPicturesReleased = true;
        BinaryResources::releaseStartPictures();
    }

    // File problems found while no window could show them: said once the window is up and free.
    if (painted && processor.hasFileNotices() && juce::Component::getCurrentlyModalComponent() == nullptr)
        showError (processor.takeFileNotices().joinIntoString ("\n\n"), {});

    // From here on the processor's state is compared with what the controls show. A control is
    // touched when the two differ, and without a notification, so the correction is not taken for
    // a choice by the user.
    auto& banks = processor.getProgramBanks();
    const auto* bank = banks.getDefaultProgramBank();
    const Program* preset = bank != nullptr ? bank->getDefaultProgram() : nullptr;

    // Catches a preset changed from outside this window as well as a rename. Updating the text
    // alone leaves the menu's items untouched.
    if (preset != nullptr && presetSelector.getText() != preset->getName().toJuceString())
        refreshPresetSelector (true);

    // One session entry does two jobs: being present means the routing is locked, and its value is
    // the routing that is held.
    const Variant& locked = processor.getSessionMetadataValue (M::Session::RoutingLocked);
    const bool isLocked = ! locked.isNull();
    // The selector should be enabled exactly when the routing is not locked, so equal values here
    // mean the two disagree.
    if (routingSelector.isEnabled() == isLocked)
        routingSelector.setEnabled (! isLocked);
    // A pick is delivered asynchronously and comboBoxChanged then reads the box's text. Writing
    // the old routing into the box before that would lose the pick.
    if (! hasPendingChange (routingSelector))
    {
        const Variant& routing = isLocked ? locked : processor.getMetadataValue (M::Routing);
        const juce::String text = routing.isString() ? routing.stringValue().toJuceString() : juce::String();
        if (text.isNotEmpty() && routingSelector.getText() != text)
            routingSelector.setText (text, juce::dontSendNotification);
    }
    // This comes after the text update above so that mono has the last word when there are fewer
    // than two outputs. The stored routing is not changed; the box merely shows mono.
    if (processor.getTotalNumOutputChannels() <= 1 && routingSelector.getSelectedId() != 1)
        routingSelector.setSelectedId (1, juce::dontSendNotification);

    // With a single preset a step would wrap round to the same one. The two buttons are enabled
    // together, so testing the previous button covers both.
    const bool canStep = bank != nullptr && bank->size() >= 2;
    if (previousButton.isEnabled() != canStep)
    {
        previousButton.setEnabled (canStep);
        nextButton.setEnabled (canStep);
    }
    if (routingLock.getToggleState() != isLocked)
        routingLock.setToggleState (isLocked, juce::dontSendNotification);

    pedalsView.idle (false);
    ampView.idle (false);
    cabView.idle (false);
    footer.idle (false);

    // Comparing first keeps the session from being written on every idle call; a write happens
    // after a resize or when no number is stored yet.
    const double ratio = getResizeHelper()->getRatio();
    const Variant& stored = processor.getSessionMetadataValue (M::Session::GUIScalingFactor);
    if (! stored.isNumeric() || stored.numericValue<double>() != ratio)
        processor.setSessionMetadataValue (M::Session::GUIScalingFactor, Variant (ratio));

    if (QRVVelmoraQJAudioApplication::isStandaloneProcess())
        if (auto* playHead = processor.getPlayHead())
        {
            // This value stands when the play head gives no position or a position without a
            // tempo.
            double tempo = 120.0;
            if (const auto position = playHead->getPosition())
                if (const auto bpm = position->getBpm())
                    tempo = *bpm;
            // Setting a label's text closes its open editor, so writing it on each idle call would
            // interrupt someone typing a tempo. The full value is compared while one decimal is
            // shown: 98.04 appears as 98.0.
            if (tempo != lastTempoShown)
            {
                tempoLabel.setText (juce::String (tempo, 1), juce::dontSendNotification);
                lastTempoShown = tempo;
            }
        }
}

//==============================================================================
void QRVVelmoraQJAudioApplicationEditor::buttonClicked (juce::Button* button)
{
    // The resize and tap buttons are not handled here; they have their own onClick functions from
    // the constructor.
    if (button == &previousButton)
        stepPreset (-1);
    else if (button == &nextButton)
        stepPreset (1);
    else if (button == &manualButton)
    {
        // Started without forking the application: a fork would cost the audio thread a page fault for
        // every page it writes first afterwards.
        const auto manual = productProperties().getApplicationManualFile().getFullPath().toJuceString();
        const auto installed = productProperties().getInstalledManualFile().getFullPath().toJuceString();
        // An empty path or a failed refresh stops here, before the opener is asked to show a file
        // that may not be there.
        if (manual.isEmpty() || ! UserManual::refresh (juce::File (installed), juce::File (manual)))
            return showError ("Manual not found, please reinstall the plug-in", {});
        // Without a program for PDF files the opener gives up and nothing would show: the player is told
        // where the guide was put instead.
        juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
        // The opener can fail in two ways: at once, through its return value, or later, through
        // the callback. The callback passes the work to the message thread, where components may
        // be touched, and tests the weak pointer there because the window may have been closed in
        // the meantime.
        if (! DocumentLauncher::openDocument (manual.toStdString(), [self, manual] (bool opened) {
                if (! opened)
                    juce::MessageManager::callAsync ([self, manual] {
                        if (self != nullptr)
                            self->showManualLocation (manual);
                    });
            }))
            showManualLocation (manual);
    }
    else if (button == &routingLock)
    {
        // The lock button flips its own toggle state on a click.
        if (routingLock.getToggleState())
            processor.setSessionMetadataValue (M::Session::RoutingLocked, processor.getMetadataValue (M::Routing));
        else
        {
            // The held routing is copied before the lock entry is cleared, since the next line
            // empties it. It then becomes the routing metadata, so unlocking keeps the routing
            // that was locked, whatever that metadata said by then.
            const Variant held = processor.getSessionMetadataValue (M::Session::RoutingLocked);
            processor.setSessionMetadataValue (M::Session::RoutingLocked, Variant());
            processor.setMetadataValue (M::Routing, held);
        }
    }
}

// Moves to the neighbouring preset in the current bank and wraps at both ends: with five presets,
// a step forward from index 4 leads to 0 and a step back from 0 leads to 4. For a temporary preset
// the switch waits for the user's answer, and a No leaves everything as it was.
void QRVVelmoraQJAudioApplicationEditor::stepPreset (int direction)
{
    auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    const int i = bank->getDefaultProgramIndex();
    const int n = bank->size();
    const int target = direction < 0 ? (i < 1 ? n - 1 : i - 1) : (i < n - 1 ? i + 1 : 0);
    const Program* old = bank->getDefaultProgram();
    const bool wasTemporary = old->isTemporary();
    // Both presets are looked at before the switch, because afterwards the old one may have been
    // removed from the bank.
    const bool oldUser = playsUserImpulseResponse (old);
    const bool newUser = playsUserImpulseResponse (bank->getProgram (target));

    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    // Indexes and the temporary flag are captured as values, while the bank is looked up again,
    // because a question box may have been open between the click and this call.
    auto doSwitch = [self, target, i, wasTemporary] {
        if (self == nullptr)
            return;
        auto* current = self->processor.getProgramBanks().getDefaultProgramBank();
        if (current == nullptr)
            return;
        // A stored preset has its parameters reset before it is left, which drops the edits made
        // to it. A temporary one is removed below instead.
        if (! wasTemporary && current->getDefaultProgram() != nullptr)
            current->getDefaultProgram()->resetParametersToDefaultValue (true);
        // The switch comes before the removal because target was worked out with the temporary
        // preset still in the list. With the temporary preset at 2 and the target at 3, removing
        // first would shift the target down to 2.
        self->processor.setCurrentProgram (target, false);
        if (wasTemporary)
            current->removeProgram (i);
        self->refreshPresetSelector (true);
    };
    // The two checks are chained: the second one starts once the first has agreed, and it looks
    // the preset up again rather than keeping the reference, which may no longer be valid by then.
    evaluateProgramIsTemporary (*old, [self, doSwitch] {
        if (self != nullptr)
            if (const auto* b = self->processor.getProgramBanks().getDefaultProgramBank())
                if (const auto* p = b->getDefaultProgram())
                    self->evaluateProgramIsUnsaved (*p, doSwitch, {});
    }, {});
    if (oldUser != newUser)
        cabView.repaint();
}

// Runs when the routing box is clicked. The two entries that need a second output are disabled
// without one, and mono is then selected without a notification, so the stored routing stays as it
// is.
void QRVVelmoraQJAudioApplicationEditor::clickRoutingSelector()
{
    const bool stereoOutputs = processor.getTotalNumOutputChannels() >= 2;
    routingSelector.setItemEnabled (2, stereoOutputs);
    routingSelector.setItemEnabled (3, stereoOutputs);
    if (! stereoOutputs)
    {
        routingSelector.setSelectedId (1, juce::dontSendNotification);
        return;
    }
    const Variant& routing = processor.getMetadataValue (M::Routing);
    // Item texts are fetched by zero-based index but selected by id, hence the minus one: id 2 is
    // the text at index 1.
    for (int id = 1; id <= 3; ++id)
        if (routing.isString() && routingSelector.getItemText (id - 1) == routing.stringValue().toJuceString())
            routingSelector.setSelectedId (id, juce::sendNotificationAsync);
}

// Turns typed text into a tempo between 2 and 960. Text that is not a number gives 120 with
// isNumber false, so the caller can correct the label; a number out of range is clamped and still
// counts as a number, so 1000 becomes 960 and 1 becomes 2.
double QRVVelmoraQJAudioApplicationEditor::tempoFromText (const juce::String& text, bool& isNumber)
{
    const std::string utf8 = text.toStdString();
    // The check takes a pointer and a length in bytes, so the size comes from the UTF-8 string and
    // not from the count of characters.
    isNumber = Corvane::Characters::Conversion::isNumber (utf8.c_str(), static_cast<int> (utf8.size()));
    if (! isNumber)
        return 120.0;
    const double value = text.getDoubleValue();
    return juce::jmax (2.0, juce::jmin (960.0, value));
}

void QRVVelmoraQJAudioApplicationEditor::tempoTextChanged()
{
    bool isNumber = false;
    const double tempo = tempoFromText (tempoLabel.getText(), isNumber);
    processor.setMetadataValue (M::PresetBPM, Variant (tempo));
    // The label is corrected without a notification, otherwise this function would be called again
    // for its own change.
    if (! isNumber)
        tempoLabel.setText ("120.0", juce::dontSendNotification);
}

void QRVVelmoraQJAudioApplicationEditor::tap()
{
    // The calculator is static because a tempo takes several taps, which arrive in separate calls.
    // There is one for the whole process, and it outlives the window. Its last two arguments match
    // the limits in tempoFromText.
    static Corvane::TapTempoCalculator calculator (3, 3000, 2.0, 960.0);
    // Until tap reports a result, the stored tempo is left alone.
    if (calculator.tap())
        processor.setMetadataValue (M::PresetBPM, Variant (calculator.getBpm()));
}

//==============================================================================
// Preset selector

void QRVVelmoraQJAudioApplicationEditor::refreshPresetSelector (bool textOnly)
{
    // A pick that has not been delivered yet exists only as the box's selection. Changing the box
    // now would replace it before comboBoxChanged could read the id, so the refresh is skipped.
    if (hasPendingChange (presetSelector))
        return;
    auto& banks = processor.getProgramBanks();
    const auto* bank = banks.getDefaultProgramBank();
    const Program* preset = bank != nullptr ? bank->getDefaultProgram() : nullptr;
    // The short way just shows the current preset's name, or nothing without a preset. The full
    // way below empties the box and rebuilds its menu from the banks.
    if (textOnly)
    {
        presetSelector.setText (preset != nullptr ? preset->getName().toJuceString() : juce::String(),
                                juce::dontSendNotification);
        return;
    }
    presetSelector.clear (juce::dontSendNotification);
    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    // build fills the menu and returns the id of the entry to mark as current, where 0 means there
    // is none. The callbacks hold a weak pointer because they are kept in the menu and run later.
    const int current = presetMenu.build (
        *presetSelector.getRootMenu(), banks, Clipboard::program != nullptr,
        [self] (int b) { if (self != nullptr) self->savePresetIntoBank (b); },
        [self] { if (self != nullptr) self->addBank(); });
    if (current != 0)
        presetSelector.setSelectedId (current, juce::dontSendNotification);
}

// Fills a menu other than the selector's own with the same save entries, and connects them to the
// same two functions.
void QRVVelmoraQJAudioApplicationEditor::populateSaveIntoBankMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    presetMenu.populateSaveIntoBankMenu (
        menu, processor.getProgramBanks(), [self] (int b) { if (self != nullptr) self->savePresetIntoBank (b); },
        [self] { if (self != nullptr) self->addBank(); });
}

void QRVVelmoraQJAudioApplicationEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &routingSelector)
    {
        // The text is stored, not the item's id, because onIdle and clickRoutingSelector compare
        // the metadata with the item texts.
        processor.setMetadataValue (M::Routing, Corvane::juce_ext::fromJuceString (routingSelector.getText()));
        return;
    }
    if (box != &presetSelector)
        return;

    using C = PresetSelectorMenu;
    const int id = presetSelector.getSelectedId();
    // The id has a meaning only for presetMenu, which assigned it when the menu was last built, so
    // it is translated there into a command or into a pair of bank and preset indexes.
    const auto entry = presetMenu.lookUp (id);
    if (entry.kind == C::Entry::commandItem)
    {
        switch (entry.command)
        {
            case C::newPreset: addPreset(); break;
            case C::revertPreset: revertPreset(); break;
            case C::renamePreset: renamePreset(); break;
            case C::savePreset: savePreset(); break;
            case C::deletePreset: removePreset(); break;
            case C::copyPreset: copyPresetToClipboard(); break;
            case C::pastePreset: pastePresetFromClipboard(); break;
            case C::newBank: addBank(); break;
            case C::renameBank: renameBank(); break;
            case C::deleteBank: removeBank(); break;
            default: break;
        }
    }
    else if (entry.kind == C::Entry::presetItem)
        switchToPreset (entry.bank, entry.preset);
    // After a pick the box shows the text of the chosen entry, which may be a command's name. This
    // puts the preset's name back at once, even while a dialog opened by the command is still
    // waiting.
    refreshPresetSelector (true);
}

// Switches to a preset in the same or another bank. It follows the same course as stepPreset, but
// the old preset may now be in a bank that is no longer current when it has to be removed.
void QRVVelmoraQJAudioApplicationEditor::switchToPreset (int bankIndex, int presetIndex)
{
    const auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    if (bank == nullptr || bank->getDefaultProgram() == nullptr)
        return;
    // The reference is used within this call only. What the later callback needs is copied from
    // it, as the preset may be gone by then.
    const Program& current = *bank->getDefaultProgram();
    const int currentIndex = bank->getDefaultProgramIndex();
    const bool wasTemporary = current.isTemporary();
    const String bankName = current.getBankName();

    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    auto cancel = [self] { if (self != nullptr) self->refreshPresetSelector (true); };
    auto doSwitch = [self, bankIndex, presetIndex, currentIndex, wasTemporary, bankName] {
        if (self == nullptr)
            return;
        auto& banks = self->processor.getProgramBanks();
        // The reset has to come before setCurrentBank: after that call the current bank is the new
        // one, and the edited preset could not be reached this way any more.
        if (! wasTemporary)
            if (auto* b = banks.getDefaultProgramBank(); b != nullptr && b->getDefaultProgram() != nullptr)
                b->getDefaultProgram()->resetParametersToDefaultValue (true);
        self->processor.setCurrentBank (bankIndex);
        self->processor.setCurrentProgram (presetIndex, ! wasTemporary);
        // The old bank is found by name, since the current bank has changed by now. The removal
        // comes last because presetIndex was counted with the temporary preset still in its bank.
        if (wasTemporary && currentIndex >= 0)
            if (auto* holder = banks.getProgramBank (banks.getProgramBankIndex (bankName)))
            {
                // This must be determined before the removal, which shifts the indexes. If the
                // temporary preset sits at index 3 and the user picks that same entry, the current
                // index is still 3 after the switch, and another preset has to be loaded once it
                // is gone.
                const bool wasCurrent = holder == banks.getDefaultProgramBank()
                                        && holder->getDefaultProgramIndex() == currentIndex;
                holder->removeProgram (currentIndex);
                // Choosing the temporary preset itself: load what is now current in its place.
                if (wasCurrent && holder->size() > 0)
                    self->processor.setCurrentProgram (holder->getDefaultProgramIndex(), true);
            }
    };
    evaluateProgramIsTemporary (current, [self, doSwitch, cancel] {
        if (self != nullptr)
            if (const auto* b = self->processor.getProgramBanks().getDefaultProgramBank())
                if (const auto* p = b->getDefaultProgram())
                    self->evaluateProgramIsUnsaved (*p, doSwitch, cancel);
    }, cancel);
}

// Calls proceed before returning when the preset is not temporary; otherwise it returns at once,
// and one of the two functions runs when the box is answered. Callers must therefore put whatever
// follows the decision into these functions. Either may be empty. The preset is not kept for the
// callback.
void QRVVelmoraQJAudioApplicationEditor::evaluateProgramIsTemporary (const Program& preset,
                                                                    std::function<void()> proceed,
                                                                    std::function<void()> cancel)
{
    if (! preset.isTemporary())
    {
        if (proceed)
            proceed();
        return;
    }
    AlertManager::showOkCancelBox (
        juce::MessageBoxIconType::WarningIcon, "Warning",
        "Current preset is not saved and will be discarded, do you wish to continue?", "Yes", "No", this,
        juce::ModalCallbackFunction::create ([proceed, cancel] (int result) {
            // Result 1 is the Yes button; any other result counts as a refusal.
            if (result == 1 && proceed)
                proceed();
            else if (result != 1 && cancel)
                cancel();
        }));
}

// Takes the same arguments as evaluateProgramIsTemporary so that callers can chain the two, but
// uses neither the preset nor the cancel function.
void QRVVelmoraQJAudioApplicationEditor::evaluateProgramIsUnsaved (const Program&, std::function<void()> proceed,
                                                                  std::function<void()>)
{
    // A modified preset's changes are discarded on a switch without a question.
    if (proceed)
        proceed();
}

//==============================================================================
// Dialogs

void QRVVelmoraQJAudioApplicationEditor::openNameDialog (const juce::String& title, const juce::String& message,
                                                        const juce::String& field, const juce::String& initial,
                                                        std::function<void (const String&)> onName)
{
    // Assigning a new box destroys the previous one. Its modal callback may still be due, but
    // finds its weak pointer null and returns.
    dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    // Remembered so that typedName and globalFocusChanged can find the text field of the box that
    // is open.
    dialogField = field;
    dialog->addTextEditor (field, initial, {}, false);
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->setEscapeKeyCancels (true);
    addAndMakeVisible (*dialog);
    dialog->setCentrePosition (getLocalBounds().getCentre());
    juce::Component::SafePointer<juce::AlertWindow> weak (dialog.get());
    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    // The final false tells the modal manager not to delete the box when it is dismissed, because
    // the unique_ptr owns it.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([self, weak, field, onName] (int result) {
        if (self == nullptr || weak == nullptr)
            return;
        if (result != 1)
        {
            self->hideDialog();
            return;
        }
        // The box is left visible here while onName works, so its field can still be read. Hiding
        // it is up to report, or to the next box that replaces it after a refused name.
        onName (PresetBankOperations::trimName (weak->getTextEditorContents (field)));
    }), false);
    if (auto* editor = dialog->getTextEditor (field))
        editor->grabKeyboardFocus();
}

// Works like openNameDialog, but without a text field. After a yes the box also stays up until
// onYes, through report, hides it; a no hides it directly.
void QRVVelmoraQJAudioApplicationEditor::openConfirmation (const juce::String& title, const juce::String& message,
                                                          const juce::String& yes, const juce::String& no,
                                                          std::function<void()> onYes)
{
    dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    // Cleared so that the field name of an earlier dialog is not looked up in a box that has no
    // field.
    dialogField = {};
    dialog->addButton (yes, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (no, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->setEscapeKeyCancels (true);
    addAndMakeVisible (*dialog);
    dialog->setCentrePosition (getLocalBounds().getCentre());
    juce::Component::SafePointer<juce::AlertWindow> weak (dialog.get());
    juce::Component::SafePointer<QRVVelmoraQJAudioApplicationEditor> self (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([self, weak, onYes] (int result) {
        if (self == nullptr || weak == nullptr)
            return;
        if (result != 1)
            self->hideDialog();
        else
            onYes();
    }), false);
}

// Hides the box without destroying it, as this is also called from the box's own callback. The
// object lives until the next dialog replaces it or the editor is destroyed.
void QRVVelmoraQJAudioApplicationEditor::hideDialog()
{
    if (dialog != nullptr)
        dialog->setVisible (false);
}

void QRVVelmoraQJAudioApplicationEditor::globalFocusChanged (juce::Component* focused)
{
    // A window that gets the keyboard focus back hands it to the control that had it last, even when a
    // modal dialog now blocks that control. After a command picked with the mouse from the preset menu
    // that is the preset selector, and the name typed next would go to it. While the dialog is the
    // topmost modal component, focus on a control it blocks goes back to the dialog's field.
    if (dialog == nullptr || focused == nullptr || juce::Component::getCurrentlyModalComponent() != dialog.get()
        || ! focused->isCurrentlyBlockedByAnotherModalComponent())
        return;
    // The field lies inside the dialog and is not blocked by it, so the focus change made here
    // fails the test above and does not start a loop. A confirmation has no field, and there the
    // box itself takes the focus.
    if (auto* field = dialog->getTextEditor (dialogField))
        field->grabKeyboardFocus();
    else
        dialog->grabKeyboardFocus();
}

// Returns at once; again runs after the message has been dismissed, which is how a name dialog
// comes back after its error. An empty function ends the matter with the message.
void QRVVelmoraQJAudioApplicationEditor::showError (const juce::String& text, std::function<void()> again)
{
    AlertManager::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Error", text, "OK", this,
                                  juce::ModalCallbackFunction::create ([again] (int) {
                                      if (again)
                                          again();
                                  }));
}

void QRVVelmoraQJAudioApplicationEditor::showManualLocation (const juce::String& path)
{
    // The path is a read-only text the player can select and copy.
    auto* location = AlertManager::createAlertScrollableMessage (path, 440, 60, &getLookAndFeel());
    location->setName ("manualLocation");
    AlertManager::showMessageBoxWithCustomComponent (
        juce::MessageBoxIconType::InfoIcon, "User Guide",
        "No program to open PDF files was found. The user guide is in this file:", "OK", location, this, nullptr);
}

// Closes the dialog when the operation is done or had nothing to change. A conflict with another
// instance closes it too and shows the message without offering a retry. For any other outcome the
// dialog stays behind the error, and again opens it afresh afterwards.
void QRVVelmoraQJAudioApplicationEditor::report (const Outcome& outcome, std::function<void()> again)
{
    switch (outcome.kind)
    {
        case Outcome::done:
        case Outcome::unchanged:
            hideDialog();
            break;
        case Outcome::otherInstance:
            hideDialog();
            showError (outcome.message, {});
            break;
        default:
            showError (outcome.message, std::move (again));
            break;
    }
}

// Calls yes before returning if the name is free in that bank; otherwise the user's answer decides
// later. Both functions are called without a test, so neither may be empty. The current flag
// affects nothing but the wording of the question.
void QRVVelmoraQJAudioApplicationEditor::evaluateProgramOverwrite (const String& name, int bankIndex, bool current,
                                                                  std::function<void()> yes, std::function<void()> no)
{
    if (! operations.bankHoldsPreset (bankIndex, name))
    {
        yes();
        return;
    }
    AlertManager::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Warning",
                                   "A Preset named '" + name.toJuceString() + "' already exists in the "
                                       + (current ? "current" : "selected") + " bank, do you wish to overwrite it?",
                                   "Yes", "No", this, juce::ModalCallbackFunction::create ([yes, no] (int result) {
                                       if (result == 1)
                                           yes();
                                       else
                                           no();
                                   }));
}

// The common path for the commands that store a preset under a typed name: check for an existing
// one, run store, then report. Declining to overwrite and a failed store both lead to again, which
// reopens the name dialog. A conflict with another instance does not.
void QRVVelmoraQJAudioApplicationEditor::storeUnderName (const String& name, int bankIndex, std::function<Outcome()> store,
                                                        std::function<void()> again)
{
    const bool current = bankIndex == processor.getProgramBanks().getDefaultProgramBankIndex();
    evaluateProgramOverwrite (name, bankIndex, current, [this, store, again] {
        const Outcome outcome = store();
        report (outcome, again);
        if (outcome.succeeded())
            refreshPresetSelector (true);
    }, again);
}

//==============================================================================
// Preset and bank operations

void QRVVelmoraQJAudioApplicationEditor::addPreset()
{
    openNameDialog ("Create preset", "Enter the new preset name:", "PresetName", "New Preset", [this] (const String& name) {
        // The name arrives already trimmed, so one made up of blanks should be treated like an
        // empty one.
        if (name.isNullOrEmpty())
            return showError (PresetBankOperations::emptyPresetNameText(), [this] { addPreset(); });
        storeUnderName (name, processor.getProgramBanks().getDefaultProgramBankIndex(),
                        [this, name] { return operations.addPreset (name); }, [this] { addPreset(); });
    });
}

void QRVVelmoraQJAudioApplicationEditor::savePreset()
{
    // There is no dialog to go back to, so a failure shows its message and no retry follows.
    report (operations.savePreset(), {});
}

// Offers the current preset's name as the starting text. The bank index is handed through to each
// retry, so a refused name leads back to the same target bank.
void QRVVelmoraQJAudioApplicationEditor::savePresetIntoBank (int bankIndex)
{
    const auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    const juce::String initial = bank != nullptr && bank->getDefaultProgram() != nullptr
                                     ? bank->getDefaultProgram()->getName().toJuceString()
                                     : juce::String();
    openNameDialog ("Set preset name", "Enter the preset name:", "PresetName", initial, [this, bankIndex] (const String& name) {
        if (name.isNullOrEmpty())
            return showError (PresetBankOperations::emptyPresetNameText(), [this, bankIndex] { savePresetIntoBank (bankIndex); });
        storeUnderName (name, bankIndex, [this, name, bankIndex] { return operations.savePresetIntoBank (bankIndex, name); },
                        [this, bankIndex] { savePresetIntoBank (bankIndex); });
    });
}

void QRVVelmoraQJAudioApplicationEditor::renamePreset()
{
    const auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    // Read-only presets keep their names. A retry calls this function again and so passes through
    // the same test.
    if (bank == nullptr || bank->getDefaultProgram() == nullptr || bank->getDefaultProgram()->isReadOnly())
        return;
    const String currentName = bank->getDefaultProgram()->getName();
    openNameDialog ("Edit preset name", "Enter the new preset name:", "PresetName", currentName.toJuceString(),
                    [this, currentName] (const String& name) {
        if (name.isNullOrEmpty())
            return showError (PresetBankOperations::emptyPresetNameText(), [this] { renamePreset(); });
        // The comparison ignores case, so changing Lead to LEAD closes the dialog and leaves the
        // preset as it is.
        if (name.equalsIgnoreCase (currentName))
            return hideDialog();
        storeUnderName (name, processor.getProgramBanks().getDefaultProgramBankIndex(),
                        [this, name] { return operations.renamePreset (name); }, [this] { renamePreset(); });
    });
}

void QRVVelmoraQJAudioApplicationEditor::removePreset()
{
    const auto* bank = processor.getProgramBanks().getDefaultProgramBank();
    // At least two presets are required, so the last one in a bank cannot be removed from here.
    // Read-only presets are left alone as well.
    if (bank == nullptr || bank->size() < 2 || bank->getDefaultProgram() == nullptr
        || bank->getDefaultProgram()->isReadOnly())
        return;
    openConfirmation ("Remove preset", "Are you sure to delete '" + bank->getDefaultProgram()->getName().toJuceString() + "'?",
                      "OK", "Cancel", [this] { report (operations.removePreset(), [this] { removePreset(); }); });
}

void QRVVelmoraQJAudioApplicationEditor::revertPreset()
{
    operations.revertPreset();
}

void QRVVelmoraQJAudioApplicationEditor::copyPresetToClipboard() const
{
    operations.copyPresetToClipboard();
}

void QRVVelmoraQJAudioApplicationEditor::pastePresetFromClipboard()
{
    operations.pastePresetFromClipboard();
}

void QRVVelmoraQJAudioApplicationEditor::addBank()
{
    addBankNamed ("My Bank");
}

void QRVVelmoraQJAudioApplicationEditor::addBankNamed (const juce::String& initial)
{
    // A refused name comes back as it was typed, to be mended rather than typed again.
    openNameDialog ("Create new Bank", "Enter the new Bank name:", "BankName", initial, [this] (const String& name) {
        // An empty name is not tested here; the outcome of addBank decides. The retry keeps the
        // text as it stands in the field, read now because reopening the dialog destroys the box
        // that holds it.
        report (operations.addBank (name), [this, typed = typedName()] { addBankNamed (typed); });
    });
}

// Starts with the bank's present name. The dialog is opened by a separate function so that a retry
// can start with the typed text instead.
void QRVVelmoraQJAudioApplicationEditor::renameBank()
{
    if (const auto* bank = processor.getProgramBanks().getDefaultProgramBank())
        renameBankTo (bank->getName().toJuceString());
}

void QRVVelmoraQJAudioApplicationEditor::renameBankTo (const juce::String& initial)
{
    // Tested again because a retry gets here later, after the error message, when the current bank
    // may have changed.
    if (processor.getProgramBanks().getDefaultProgramBank() == nullptr)
        return;
    openNameDialog ("Edit bank name", "Enter the new bank name:", "BankName", initial, [this] (const String& name) {
        const Outcome outcome = operations.renameBank (name);
        report (outcome, [this, typed = typedName()] { renameBankTo (typed); });
        if (outcome.succeeded())
            refreshPresetSelector (true);
    });
}

// Reads the field as typed, without the trimming applied to the name passed to onName. Without a
// dialog the result is empty.
juce::String QRVVelmoraQJAudioApplicationEditor::typedName() const
{
    return dialog != nullptr ? dialog->getTextEditorContents (dialogField) : juce::String();
}

void QRVVelmoraQJAudioApplicationEditor::removeBank()
{
    const auto& banks = processor.getProgramBanks();
    const auto* bank = banks.getDefaultProgramBank();
    // A read-only bank cannot be removed, and neither can the last one, so at least one bank is
    // left after a removal from here.
    if (bank == nullptr || bank->isReadOnly() || banks.size() < 2)
        return;
    openConfirmation ("Remove bank",
                      "Are you sure to delete '" + bank->getName().toJuceString() + "'?\nCurrent settings will be discarded.",
                      "Yes", "No", [this] { report (operations.removeBank(), [this] { removeBank(); }); });
}
