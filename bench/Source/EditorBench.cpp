// The window's share of start-up time and memory, headless (no display needed). Run each benchmark in a
// fresh process (--benchmark_filter=<name>) to see it cold: pictures are decoded once per process.
//
// BM_Editor_Cold: the editor's construction and its first paint (a snapshot of the whole window at its
//   opening size), then a visit of every amplifier face, the pedal board, the cabinet page and the tuner
//   panel. Counters: "construct_ms", "first_paint_ms", "visit_ms", the pictures decoded while constructing
//   and in the first paint ("construct_decodes", "first_paint_decodes") and the resident memory before
//   ("rss_before_mb"), after construction, after the first paint and after the visit.
// BM_Editor_ViewsCold: each page built and painted on its own, in the order the editor holds them, so
//   every picture counts once, for the page that asks for it first: "<page>_ms" and "<page>_mb".
// BM_Editor_ModelSwitch: the amplifier page at the window's opening size, the time from a change of model
//   to the new face painted: "first_show_ms" (each face the first time: built and decoded), "previous_ms"
//   (back to the face shown before, which keeps its pictures) and "let_go_ms" (back to a face that let
//   its pictures go), each the mean over the six models; "rss_mb" after the runs.
// BM_Editor_ModelSwitchPrepared: the same page with its faces prepared ahead, as the window has it: after
//   the first face has painted, "prepare_ms" until every other face is ready (decoded on worker threads,
//   idle passes going on meanwhile), "longest_pass_ms" the longest idle pass during it, then "switch_ms"
//   the mean and "switch_max_ms" the longest time from a change of model to the new face painted over
//   every pair of models, and "rss_mb" after the runs.
// BM_Pictures_Decode: every picture of every archive decoded through a fresh loader; "<group>_ms" and
//   "decoded_mb" (the pixels at four bytes each).
// BM_Pictures_DecodeSideBySide: every distinct picture decoded by the window's PNG decoder and by the
//   general one (JUCE over libpng) on the same bytes: "fast_ms", "general_ms" per round and their ratio.
// There is no reference implementation of the window.

#include "QRVVelmoraQJAudioApplication.h"
#include "TemporaryHome.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "graphics/AmpViewComponent.h"
#include "graphics/CabViewComponent.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/PngDecoder.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <PluginProperties.h>

#include <corvane_core/memory/Singleton.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
}

double residentMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const int at = status.indexOf ("VmRSS:");
    return at < 0 ? 0.0 : status.substring (at + 6).trim().getDoubleValue() / 1024.0;
}

/** A GUI message manager, the product's look and feel and a prepared processor, as the window has them. */
struct Session
{
    Session()
    {
        useTemporaryHome();
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::LookAndFeel::setDefaultLookAndFeel (&Corvane::Singleton<DravelLookAndFeel>::getInstance());
        processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        processor->setPlayConfigDetails (2, 2, 48000.0, 256);
        processor->prepareToPlay (48000.0, 256);
    }
    ~Session()
    {
        processor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        initialiser.reset();
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<QRVVelmoraQJAudioApplication> processor;
};

void paintOnce (juce::Component& c)
{
    const auto snapshot = c.createComponentSnapshot (c.getLocalBounds());
    benchmark::DoNotOptimize (snapshot.getWidth());
}

void BM_Editor_Cold (benchmark::State& state)
{
    Session session;
    auto& p = *session.processor;
    for (auto _ : state)
    {
        state.counters["rss_before_mb"] = residentMegabytes();
        auto& loader = PluginResourceLoader::getInstance();
        const int decodesBefore = loader.getDecodeCount();
        auto t = Clock::now();
        auto editor = std::make_unique<QRVVelmoraQJAudioApplicationEditor> (p);
        state.counters["construct_ms"] = millisecondsSince (t);
        state.counters["rss_constructed_mb"] = residentMegabytes();
        state.counters["construct_decodes"] = loader.getDecodeCount() - decodesBefore;

        t = Clock::now();
        paintOnce (*editor);
        state.counters["first_paint_ms"] = millisecondsSince (t);
        state.counters["first_paint_decodes"] = loader.getDecodeCount() - decodesBefore - state.counters["construct_decodes"];
        state.counters["rss_painted_mb"] = residentMegabytes();

        t = Clock::now();
        editor->setActiveView (QRVVelmoraQJAudioApplicationEditor::View::Amp);
        for (int model = 0; model < AmpViewComponent::modelCount; ++model)
        {
            p.getParameters()[ApplicationParameters::AmpModel]->setValueNotifyingHost ((model + 0.5f) / 6.0f);
            editor->getAmpView().idle (true);
            paintOnce (*editor);
        }
        for (auto view : { QRVVelmoraQJAudioApplicationEditor::View::Stomps, QRVVelmoraQJAudioApplicationEditor::View::Cab })
        {
            editor->setActiveView (view);
            paintOnce (*editor);
        }
        editor->changeTunerVisibility();
        paintOnce (*editor);
        editor->changeTunerVisibility();
        state.counters["visit_ms"] = millisecondsSince (t);
        state.counters["rss_visited_mb"] = residentMegabytes();
    }
}
BENCHMARK (BM_Editor_Cold)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Editor_ViewsCold (benchmark::State& state)
{
    Session session;
    auto& p = *session.processor;
    for (auto _ : state)
    {
        const auto measure = [&state] (const std::string& name, auto&& build) {
            const double before = residentMegabytes();
            const auto t = Clock::now();
            auto view = build();
            view->setSize (1200, 675);
            view->setVisible (true);
            view->idle (true);
            paintOnce (*view);
            state.counters[name + "_ms"] = millisecondsSince (t);
            state.counters[name + "_mb"] = residentMegabytes() - before;
            return view;
        };
        auto amp = measure ("amp", [&] { return std::make_unique<AmpViewComponent> (p, "Amp View"); });
        auto cab = measure ("cab", [&] { return std::make_unique<CabViewComponent> (p, 0, "CabinetView"); });
    }
}
BENCHMARK (BM_Editor_ViewsCold)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Editor_ModelSwitch (benchmark::State& state)
{
    Session session;
    auto& p = *session.processor;
    for (auto _ : state)
    {
        AmpViewComponent view (p, "Amp View");
        view.setSize (1200, 675);
        view.setVisible (true);
        const auto show = [&] (int model) {
            const auto t = Clock::now();
            p.getParameters()[ApplicationParameters::AmpModel]->setValueNotifyingHost ((static_cast<float> (model) + 0.5f) / 6.0f);
            view.idle (true);
            paintOnce (view);
            const double ms = millisecondsSince (t);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the let-go sweeps
            return ms;
        };
        double first = 0.0, previous = 0.0, letGo = 0.0;
        for (int model = 0; model < AmpViewComponent::modelCount; ++model)
            first += show (model);
        // From model m to m - 1 (shown just before: kept), then on to m - 3 (let go two shows ago).
        for (int model = 0; model < AmpViewComponent::modelCount; ++model)
        {
            show (model);
            show ((model + 1) % AmpViewComponent::modelCount);
            previous += show (model);
            letGo += show ((model + 3) % AmpViewComponent::modelCount);
        }
        state.counters["first_show_ms"] = first / AmpViewComponent::modelCount;
        state.counters["previous_ms"] = previous / AmpViewComponent::modelCount;
        state.counters["let_go_ms"] = letGo / AmpViewComponent::modelCount;
        state.counters["rss_mb"] = residentMegabytes();
    }
}
BENCHMARK (BM_Editor_ModelSwitch)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Editor_ModelSwitchPrepared (benchmark::State& state)
{
    Session session;
    auto& p = *session.processor;
    for (auto _ : state)
    {
        AmpViewComponent view (p, "Amp View");
        view.setPreparesFacesAhead (true);
        view.setSize (1200, 675);
        view.setVisible (true);
        const auto select = [&p] (int model) {
            p.getParameters()[ApplicationParameters::AmpModel]->setValueNotifyingHost ((static_cast<float> (model) + 0.5f) / 6.0f);
        };
        select (0);
        view.idle (true);
        paintOnce (view);

        const auto ready = [&view] {
            for (int model = 1; model < AmpViewComponent::modelCount; ++model)
                if (! view.isFacePrepared (model))
                    return false;
            return true;
        };
        double longestPass = 0.0;
        const auto started = Clock::now();
        while (! ready())
        {
            const auto t = Clock::now();
            view.idle (true);
            longestPass = std::max (longestPass, millisecondsSince (t));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        state.counters["prepare_ms"] = millisecondsSince (started);
        state.counters["longest_pass_ms"] = longestPass;

        double total = 0.0, longest = 0.0;
        int switches = 0;
        for (int from = 0; from < AmpViewComponent::modelCount; ++from)
            for (int to = 0; to < AmpViewComponent::modelCount; ++to)
            {
                if (from == to)
                    continue;
                select (from);
                view.idle (true);
                paintOnce (view);
                const auto t = Clock::now();
                select (to);
                view.idle (true);
                paintOnce (view);
                const double ms = millisecondsSince (t);
                total += ms;
                longest = std::max (longest, ms);
                ++switches;
            }
        state.counters["switch_ms"] = total / switches;
        state.counters["switch_max_ms"] = longest;
        state.counters["rss_mb"] = residentMegabytes();
    }
}
BENCHMARK (BM_Editor_ModelSwitchPrepared)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Pictures_Decode (benchmark::State& state)
{
    useTemporaryHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& properties = Corvane::Singleton<PluginProperties const>::getInstance();
    const juce::File folder (juce::String::fromUTF8 (properties.getBinaryResourcesFolder().getFullPath().getCharPointer()));
    const auto extension = juce::String::fromUTF8 (properties.getBinaryResourcesExtension().getCharPointer());
    for (auto _ : state)
    {
        PluginResourceLoader loader (folder, extension);
        std::map<std::string, double> milliseconds;
        double pixels = 0.0;
        for (const auto& entry : ResourceCatalogue::entries)
        {
            const auto t = Clock::now();
            const auto image = loader.getImage (Corvane::String (entry.group), Corvane::String (entry.name));
            milliseconds[entry.group] += millisecondsSince (t);
            pixels += double (image.getWidth()) * image.getHeight();
        }
        for (const auto& [group, ms] : milliseconds)
        {
            auto name = group + "_ms";
            for (auto& c : name)
                if (c == ' ')
                    c = '_';
            state.counters[name] = ms;
        }
        state.counters["decoded_mb"] = pixels * 4.0 / (1024.0 * 1024.0);
    }
}
BENCHMARK (BM_Pictures_Decode)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Pictures_DecodeSideBySide (benchmark::State& state)
{
    useTemporaryHome();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& properties = Corvane::Singleton<PluginProperties const>::getInstance();
    const juce::File folder (juce::String::fromUTF8 (properties.getBinaryResourcesFolder().getFullPath().getCharPointer()));
    PluginResourceLoader loader (folder, juce::String::fromUTF8 (properties.getBinaryResourcesExtension().getCharPointer()));
    std::set<juce::String> seen;
    std::vector<const PluginResourceLoader::Archive::Bytes*> files;
    for (const auto& entry : ResourceCatalogue::entries)
        if (seen.insert (loader.getSharedName (Corvane::String (entry.group), Corvane::String (entry.name))).second)
            files.push_back (loader.getArchive (Corvane::String (entry.group)).getBinaryFile (Corvane::String (entry.name)));
    double fast = 0.0, general = 0.0;
    for (auto _ : state)
        for (const auto* bytes : files)
        {
            auto t = Clock::now();
            benchmark::DoNotOptimize (PngDecoder::decode (bytes->getData(), static_cast<size_t> (bytes->getSize())));
            fast += millisecondsSince (t);
            t = Clock::now();
            benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (bytes->getData(), static_cast<size_t> (bytes->getSize())));
            general += millisecondsSince (t);
        }
    const auto rounds = static_cast<double> (state.iterations());
    state.counters["fast_ms"] = fast / rounds;
    state.counters["general_ms"] = general / rounds;
    state.counters["general_over_fast"] = general / fast;
}
BENCHMARK (BM_Pictures_DecodeSideBySide)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
