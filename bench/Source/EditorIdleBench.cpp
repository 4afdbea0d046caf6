// Cost of the editor's 30 Hz idle pass with sound going through and the player changing nothing, per
// view and with each pop-up open: "idle" times the pass itself (reading the processor, setting controls,
// asking for repaints), "idle+paint" adds drawing what the pass asked to repaint, with the software
// renderer, into an image the size of the window. The editor sits in a window that records repaint
// requests (no display); audio is played between passes outside the timed part. Counter "areas" is the
// number of repaint requests per pass. There is no reference implementation of the window.

#include "TemporaryHome.h"

#include <support/EditorIdleRig.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Editor = QRVVelmoraQJAudioApplicationEditor;

enum Scene
{
    pedalsView,
    ampView,
    cabView,
    tunerOpen,
    inputLevelOpen,
    midiSettingsOpen
};

void open (Corvane::Testing::EditorIdleRig& rig, Scene scene)
{
    const Editor::View::Value views[] = { Editor::View::Stomps, Editor::View::Amp, Editor::View::Cab };
    rig.editor->setActiveView (scene <= cabView ? views[scene] : Editor::View::Amp);
    const char* buttons[] = { "Tuner View", "Input Level Listener View", "MIDI Settings View" };
    if (scene >= tunerOpen)
        if (auto* button = rig.footerButton (buttons[scene - tunerOpen]))
            rig.editor->getFooter().buttonClicked (button);
}

void run (benchmark::State& state, bool paint)
{
    useTemporaryHome();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    auto rig = std::make_unique<Corvane::Testing::EditorIdleRig>();
    open (*rig, static_cast<Scene> (state.range (0)));
    rig->passes (30);
    juce::Image canvas (juce::Image::ARGB, rig->window.getWidth(), rig->window.getHeight(), true,
                        juce::SoftwareImageType());
    std::size_t areas = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig->play();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        rig->window.clear();
        state.ResumeTiming();

        rig->editor->idle (false);
        areas += rig->window.getAreas().size();
        if (paint && ! rig->window.getAreas().empty())
        {
            juce::RectangleList<int> dirty;
            for (const auto& area : rig->window.getAreas())
                dirty.add (area);
            juce::Graphics g (canvas);
            g.reduceClipRegion (dirty);
            rig->window.paintEntireComponent (g, true);
        }
    }
    state.counters["areas"] = benchmark::Counter (double (areas) / double (state.iterations()));
    rig.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

void BM_EditorIdle (benchmark::State& state) { run (state, false); }
void BM_EditorIdleAndPaint (benchmark::State& state) { run (state, true); }

void scenes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("scene");
    for (int scene = pedalsView; scene <= midiSettingsOpen; ++scene)
        b->Arg (scene);
    b->Unit (benchmark::kMicrosecond)->Iterations (300);
}
} // namespace

BENCHMARK (BM_EditorIdle)->Apply (scenes);
BENCHMARK (BM_EditorIdleAndPaint)->Apply (scenes);
