// Cold start, in a fresh process for every measurement: this binary starts itself again with
// "--startup-child <mode>" and reads the child's timings from a pipe, so nothing planned, tabulated or
// cached by an earlier run in this process can hide first-time work.
//
// BM_ColdStart_Processor: the application processor's construction (all six amplifier models and the
//   overdrive), its first prepareToPlay at 48 kHz / 256 and its first block; then, in the same child, the
//   same again warm (a second processor), the reference for what is first-time work.
// BM_ColdStart_Window (needs an X display and a running JACK server, e.g. Xvfb and
//   "jackd -d dummy -r 48000 -p 256" with JACK_DEFAULT_SERVER set): the real main window with its holder,
//   device and editor, timed from the child's start: the processor built ("processor_built_s"), the device
//   open ("device_open_s", on its own thread meanwhile), the window built ("window_construct_s"), the first
//   device callback that ran the processor ("first_callback_s") and the first paint of the window; then
//   "Save" and the window's destruction, as quitting with "Save" does.
// BM_Idle_Window (same needs): the open window left alone for 15 s with the input muted, as the
//   application starts: "idle_percent" is the CPU of all the process's threads in percent of one core,
//   "idle_percent_<thread>" each thread's share, "rss_mb" the resident memory at the end. Argument
//   "scene": 0 as the window opens (the amplifier view), 1 to 3 the pedal board, amplifier and cabinet
//   views, 4 to 6 the amplifier view with the tuner, input level or MIDI panel open; the mouse pointer
//   rests outside the window.
// BM_Visit_Window (same needs): the window opened, then every amplifier face, the model selector, the
//   pedal board, the cabinet page and the tuner, input-level and MIDI settings panels shown and painted
//   in turn, then the amplifier page again: "visited_rss_mb" is the resident memory after the visit
//   (and 2 s of settling), "opened_rss_mb" before it; each with its parts "_rss_anon_mb", "_rss_file_mb",
//   "_rss_shmem_mb", the heap in use, "_heap_used_mb", and the shared screen-sized picture copies held,
//   "_picture_copies_mb".
// BM_Launch_Application (same needs): the real application started as a new process, timed from just
//   before the launch to its window's first paint ("launch_to_paint_s", from the test probe's note of
//   that paint) and to the first device callback that ran the processor ("launch_to_callback_s"), and its
//   resident memory 3 s later ("launch_rss_mb"). The application runs one instance
//   per machine (a lock file in /var/tmp): run it where no other copy runs, or give the benchmark a
//   private /var/tmp (unshare -m sh -c 'mount -t tmpfs tmpfs /var/tmp && exec "$0" "$@"' app_bench ...).
// Resident memory under the dummy JACK server includes JACK's shared port segment (about 100 MB here).
//
// Counters are seconds; "ready_s" is the child's start (main) to the processor ready to play, and
// "ready_cpu_s" the CPU time all the child's threads had spent by then (the work, whatever the parallelism).

#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "StandalonePluginEditor.h"
#include "application/ApplicationParameters.h"
#include "graphics/AmpViewComponent.h"
#include "graphics/ModelSelectorComponent.h"
#include "graphics/resources/BinaryResources.h"

#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Timings = std::map<std::string, double>;

/** CPU time of the whole process so far (every thread), seconds. */
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return double (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double since (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** One HOME for every child of this run: the first child installs the user's folders, the later ones
    start the way every launch after the first does. */
const std::string& benchmarkHome()
{
    static const std::string home = [] {
        char pattern[] = "/tmp/ardmoor-startup-XXXXXX";
        const char* made = mkdtemp (pattern);
        if (made == nullptr)
            throw std::runtime_error ("cannot make a temporary HOME");
        return std::string (made);
    }();
    return home;
}

/** Runs this binary as a child in the given mode and parses its "name value" lines. */
bool runChild (const char* mode, Timings& timings, std::string& error)
{
    int fds[2];
    if (pipe (fds) != 0)
    {
        error = "pipe failed";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = "fork failed";
        return false;
    }
    if (pid == 0)
    {
        dup2 (fds[1], STDOUT_FILENO);
        close (fds[0]);
        close (fds[1]);
        setenv ("HOME", benchmarkHome().c_str(), 1);
        execl ("/proc/self/exe", "startup-child", "--startup-child", mode, static_cast<char*> (nullptr));
        _exit (127);
    }
    close (fds[1]);
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = read (fds[0], chunk, sizeof (chunk))) > 0;)
        text.append (chunk, static_cast<size_t> (got));
    close (fds[0]);
    int status = 0;
    waitpid (pid, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        error = "child failed: " + text;
        return false;
    }
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find ('\n', at);
        const std::string line = text.substr (at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // Only the child's own figures (the product may log other lines to the same output).
        const std::string marker = "figure ";
        const size_t space = line.find (' ', marker.size());
        if (line.compare (0, marker.size(), marker) == 0 && space != std::string::npos)
            timings[line.substr (marker.size(), space - marker.size())] = std::strtod (line.c_str() + space + 1, nullptr);
    }
    return true;
}

/** Runs the measurement once per iteration and reports the mean of each figure. */
void report (benchmark::State& state, const std::function<bool (Timings&, std::string&)>& run)
{
    Timings sum;
    int runs = 0;
    for (auto _ : state)
    {
        Timings t;
        std::string error;
        if (! run (t, error))
        {
            state.SkipWithError (error.c_str());
            return;
        }
        if (t.count ("skip") != 0)
        {
            state.SkipWithError ("needs an X display and a running JACK server");
            return;
        }
        for (const auto& [name, value] : t)
            sum[name] += value;
        ++runs;
    }
    for (const auto& [name, value] : sum)
        state.counters[name] = value / runs;
    if (sum.count ("construct_s") != 0 && sum.count ("warm_construct_s") != 0 && sum["warm_construct_s"] > 0)
        state.counters["construct_cold_over_warm"] = sum["construct_s"] / sum["warm_construct_s"];
}

void report (benchmark::State& state, const char* mode)
{
    report (state, [mode] (Timings& t, std::string& error) { return runChild (mode, t, error); });
}

void BM_ColdStart_Processor (benchmark::State& state)
{
    report (state, "processor");
}
BENCHMARK (BM_ColdStart_Processor)->Iterations (5)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_ColdStart_Window (benchmark::State& state)
{
    report (state, "window");
}
BENCHMARK (BM_ColdStart_Window)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Idle_Window (benchmark::State& state)
{
    const std::string mode = "idle" + std::to_string (state.range (0));
    report (state, mode.c_str());
}
BENCHMARK (BM_Idle_Window)->ArgName ("scene")->DenseRange (0, 6)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_Visit_Window (benchmark::State& state)
{
    report (state, "visit");
}
BENCHMARK (BM_Visit_Window)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

double residentMegabytesOf (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.compare (0, 6, "VmRSS:") == 0)
            return std::strtod (line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

/** Starts the application with the test probe on, waits for its first paint, reads its memory a while
    later and ends it. */
bool launchApplication (Timings& timings, std::string& error)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
    {
        timings["skip"] = 1.0;
        return true;
    }
#ifdef ARDMOOR_APPLICATION_PATH
    char pattern[] = "/tmp/ardmoor-launch-XXXXXX";
    const char* made = mkdtemp (pattern);
    if (made == nullptr)
    {
        error = "cannot make a probe folder";
        return false;
    }
    const std::string probe (made);
    const auto before = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = "fork failed";
        return false;
    }
    if (pid == 0)
    {
        setenv ("HOME", benchmarkHome().c_str(), 1);
        setenv ("ARDMOOR_TEST_PROBE", probe.c_str(), 1);
        if (FILE* quiet = std::freopen ("/dev/null", "w", stdout); quiet == nullptr)
            _exit (126);
        execl (ARDMOOR_APPLICATION_PATH, ARDMOOR_APPLICATION_PATH, static_cast<char*> (nullptr));
        _exit (127);
    }
    const std::string note = probe + "/first_paint";
    const auto limit = before + std::chrono::seconds (20);
    long long paintedAt = 0;
    while (paintedAt == 0 && Clock::now() < limit)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        std::ifstream in (note);
        in >> paintedAt;
    }
    if (paintedAt != 0)
    {
        const auto painted = Clock::time_point (std::chrono::duration_cast<Clock::duration> (std::chrono::nanoseconds (paintedAt)));
        timings["launch_to_paint_s"] = std::chrono::duration<double> (painted - before).count();
        std::this_thread::sleep_for (std::chrono::seconds (3));
        timings["launch_rss_mb"] = residentMegabytesOf (pid);
        long long calledAt = 0;
        std::ifstream (probe + "/first_callback") >> calledAt;
        if (calledAt != 0)
            timings["launch_to_callback_s"] = std::chrono::duration<double> (
                Clock::time_point (std::chrono::duration_cast<Clock::duration> (std::chrono::nanoseconds (calledAt))) - before).count();
    }
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    juce::File (probe).deleteRecursively();
    if (paintedAt == 0)
    {
        error = "the application painted no window within 20 s";
        return false;
    }
    return true;
#else
    error = "the application was not built";
    return false;
#endif
}

void BM_Launch_Application (benchmark::State& state)
{
    report (state, launchApplication);
}
BENCHMARK (BM_Launch_Application)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
// The child side.

void print (const std::string& name, double value)
{
    std::printf ("figure %s %.6f\n", name.c_str(), value);
}

/** A "<field>: <n> kB" line of /proc/self/status in megabytes (0 when absent). */
double statusMegabytes (const char* field)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const int at = status.indexOf (juce::String (field) + ":");
    return at < 0 ? 0.0 : status.substring (at + static_cast<int> (std::strlen (field)) + 1).trim().getDoubleValue() / 1024.0;
}

double residentMegabytes()
{
    return statusMegabytes ("VmRSS");
}

/** The resident memory and its parts: anonymous (heap, stacks), file pages (code, archives) and shared
    memory (the JACK server's port segment, which its client library maps and locks whole). With
    ARDMOOR_BENCH_SMAPS set, /proc/self/smaps is also copied to "<that path>.<label>". */
void printResident (const std::string& label)
{
    print (label + "_rss_mb", residentMegabytes());
    print (label + "_rss_anon_mb", statusMegabytes ("RssAnon"));
    print (label + "_rss_file_mb", statusMegabytes ("RssFile"));
    print (label + "_rss_shmem_mb", statusMegabytes ("RssShmem"));
    const auto heap = mallinfo2();
    print (label + "_heap_used_mb", static_cast<double> (heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
    size_t copies = 0;
    for (const auto& described : ScreenSizedPicture::describeSharedCopies())
        copies += described.second;
    print (label + "_picture_copies_mb", static_cast<double> (copies) / (1024.0 * 1024.0));
    if (const char* path = std::getenv ("ARDMOOR_BENCH_SMAPS"); path != nullptr && *path != 0)
        juce::File (juce::String (path) + "." + label).replaceWithText (juce::File ("/proc/self/smaps").loadFileAsString());
}

int childProcessor (Clock::time_point start)
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    print ("juce_init_s", since (start));

    constexpr double rate = 48000.0;
    constexpr int block = 256;
    for (const bool cold : { true, false })
    {
        auto t = Clock::now();
        auto processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        print (cold ? "construct_s" : "warm_construct_s", since (t));

        t = Clock::now();
        processor->setPlayConfigDetails (2, 2, rate, block);
        processor->prepareToPlay (rate, block);
        print (cold ? "prepare_s" : "warm_prepare_s", since (t));

        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        t = Clock::now();
        processor->processBlock (buffer, midi);
        print (cold ? "first_block_s" : "warm_first_block_s", since (t));
        if (cold)
        {
            print ("ready_s", since (start));
            print ("ready_cpu_s", processCpuSeconds());
            print ("ready_rss_mb", residentMegabytes());
        }

        t = Clock::now();
        processor->releaseResources();
        processor.reset();
        print (cold ? "destroy_s" : "warm_destroy_s", since (t));
    }
    return 0;
}

/** Remembers when the device first called back. */
struct FirstCallbackProbe : juce::AudioIODeviceCallback
{
    std::atomic<bool> called { false };
    Clock::time_point when;
    pid_t thread = 0;

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (! called.load())
        {
            when = Clock::now();
            thread = static_cast<pid_t> (syscall (SYS_gettid));
            called.store (true);
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** A transparent speck on top of the window's content: its first paint is the window's first paint. */
struct FirstPaintProbe : juce::Component
{
    bool painted = false;
    Clock::time_point when;

    FirstPaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }
    void paint (juce::Graphics&) override
    {
        if (! painted)
        {
            painted = true;
            when = Clock::now();
        }
    }
};

/** CPU seconds of every thread of this process, by thread name (threads of one name summed); the main
    thread is "message" and the thread with the id audioThread is "audio". The run time comes from the
    scheduler's own account in nanoseconds (schedstat), not from clock ticks, so a fraction of a percent
    over a few seconds is still measured exactly; where schedstat is missing, the ticks in stat serve. */
std::map<std::string, double> threadCpuSeconds (pid_t audioThread)
{
    std::map<std::string, double> result;
    const double tick = 1.0 / static_cast<double> (sysconf (_SC_CLK_TCK));
    for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const int open = stat.indexOfChar ('('), close = stat.lastIndexOfChar (')');
        if (open < 0 || close < open)
            continue;
        const auto tid = entry.getFileName().getIntValue();
        auto name = tid == getpid()      ? std::string ("message")
                    : tid == audioThread ? std::string ("audio")
                                         : stat.substring (open + 1, close).replaceCharacters (" :/", "___").toStdString();
        // schedstat: time on the CPU (ns), time waiting to run (ns), time slices.
        const auto schedstat = juce::StringArray::fromTokens (entry.getChildFile ("schedstat").loadFileAsString(), " ", "");
        if (schedstat.size() >= 1 && schedstat[0].containsOnly ("0123456789") && schedstat[0].isNotEmpty())
        {
            result[name] += 1.0e-9 * static_cast<double> (schedstat[0].getLargeIntValue());
            continue;
        }
        // After "(name) ": state, then fields 4 .. 13, then utime and stime (fields 14 and 15).
        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 2), " ", "");
        if (fields.size() > 12)
            result[name] += tick * static_cast<double> (fields[11].getLargeIntValue() + fields[12].getLargeIntValue());
    }
    return result;
}

void runMessageLoopFor (double seconds)
{
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    while (Clock::now() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Shows a view, or opens a panel over the amplifier view, as the idle benchmark's scene asks. */
void openScene (juce::AudioProcessor& processor, int scene)
{
    using Editor = QRVVelmoraQJAudioApplicationEditor;
    auto* editor = dynamic_cast<Editor*> (processor.getActiveEditor());
    if (editor == nullptr || scene <= 0)
        return;
    const Editor::View::Value views[] = { Editor::View::Stomps, Editor::View::Amp, Editor::View::Cab };
    editor->setActiveView (scene <= 3 ? views[scene - 1] : Editor::View::Amp);
    const char* panels[] = { "Tuner View", "Input Level Listener View", "MIDI Settings View" };
    if (scene >= 4 && scene <= 6)
        for (auto* child : editor->getFooter().getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getTitle() == panels[scene - 4])
                editor->getFooter().buttonClicked (button);
}

/** The showing component under root whose accessible title is the given one, or null. */
juce::Component* findByTitle (juce::Component& root, const juce::String& title)
{
    if (root.getTitle() == title)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findByTitle (*child, title))
            return found;
    return nullptr;
}

/** Shows every amplifier face, the model selector, the pedal board, the cabinet page and each panel of
    the footer, painting each as the window does, then the amplifier page again. */
void visitEverything (StandalonePluginEditor& window)
{
    auto* editor = dynamic_cast<QRVVelmoraQJAudioApplicationEditor*> (window.getPluginHolder().getProcessor()->getActiveEditor());
    if (editor == nullptr)
        throw std::runtime_error ("no editor");
    auto& parameters = window.getPluginHolder().getProcessor()->getParameters();
    editor->setActiveView (QRVVelmoraQJAudioApplicationEditor::View::Amp);
    for (int model = 0; model < AmpViewComponent::modelCount; ++model)
    {
        parameters[ApplicationParameters::AmpModel]->setValueNotifyingHost ((static_cast<float> (model) + 0.5f) / 6.0f);
        runMessageLoopFor (0.3);
    }
    editor->getAmpView().getSelector().setVisible (true);
    runMessageLoopFor (0.3);
    editor->getAmpView().getSelector().setVisible (false);
    for (auto view : { QRVVelmoraQJAudioApplicationEditor::View::Stomps, QRVVelmoraQJAudioApplicationEditor::View::Cab })
    {
        editor->setActiveView (view);
        runMessageLoopFor (0.3);
    }
    editor->setActiveView (QRVVelmoraQJAudioApplicationEditor::View::Amp);
    for (const char* panel : { "Input Level Listener View", "MIDI Settings View" })
        if (auto* button = dynamic_cast<juce::Button*> (findByTitle (*editor, panel)))
        {
            button->triggerClick();
            runMessageLoopFor (0.3);
            button->triggerClick();
            runMessageLoopFor (0.1);
        }
    editor->changeTunerVisibility();
    runMessageLoopFor (0.3);
    editor->changeTunerVisibility();
    runMessageLoopFor (0.3);
}

/** The whole window; with idleSeconds > 0, then the CPU the process takes while nothing changes
    (input muted, as the application starts) in the given scene (see openScene) and its resident memory;
    with visit, then every page and panel shown in turn and the resident memory after that. */
int childWindow (Clock::time_point start, double idleSeconds, int scene = 0, bool visit = false)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
    {
        print ("skip", 1.0);
        return 0;
    }
    const juce::String applicationName ("QRV Velmora - Ardmoor"); // the application's settings file name
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "";
    juce::ApplicationProperties properties;
    properties.setStorageParameters (options);

    // As the application does: the window's common pictures are decoded while the processor is built, its
    // amplifier face while the editor is built and the device opens.
    BinaryResources::prefetchStartPictures();
    juce::Array<StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 2, 2 });
    channels.add ({ 1, 2 });
    channels.add ({ 1, 1 });
    Clock::time_point processorBuilt;
    auto window = std::make_unique<StandalonePluginEditor> (applicationName, juce::Colours::black,
                                                            properties.getUserSettings(), false, juce::String(),
                                                            nullptr, channels, false, [&processorBuilt] {
                                                                auto* processor = createPluginFilter();
                                                                processorBuilt = Clock::now();
                                                                return processor;
                                                            });
    print ("window_construct_s", since (start));
    print ("processor_built_s", std::chrono::duration<double> (processorBuilt - start).count());
    auto& holder = window->getPluginHolder();
    if (holder.getDeviceOpenedTime() != Clock::time_point {})
        print ("device_open_s", std::chrono::duration<double> (holder.getDeviceOpenedTime() - start).count());

    FirstCallbackProbe callback; // which thread is the audio thread
    holder.getDeviceManager().addAudioCallback (&callback);
    FirstPaintProbe paintProbe;
    window->Component::addAndMakeVisible (paintProbe);
    paintProbe.setBounds (window->getLocalBounds().withSizeKeepingCentre (2, 2));
    window->setVisible (true);

    const auto limit = start + std::chrono::seconds (20);
    while ((! paintProbe.painted || ! callback.called.load()) && Clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    if (paintProbe.painted)
        print ("first_paint_s", std::chrono::duration<double> (paintProbe.when - start).count());
    if (holder.getFirstBlockTime() != Clock::time_point {})
        print ("first_callback_s", std::chrono::duration<double> (holder.getFirstBlockTime() - start).count());
    window->getPluginHolder().getDeviceManager().removeAudioCallback (&callback);
    window->Component::removeChildComponent (&paintProbe);

    if (visit)
    {
        runMessageLoopFor (2.0);
        printResident ("opened");
        const auto from = Clock::now();
        visitEverything (*window);
        print ("visit_s", since (from));
        runMessageLoopFor (2.0);
        printResident ("visited");
    }

    if (idleSeconds > 0.0)
    {
        if (auto* processor = window->getPluginHolder().getProcessor())
            openScene (*processor, scene);
        // The pointer rests outside the window: over it, the tooltip window and the desktop poll the mouse
        // several times a second, which is the cost of hovering, not of idling.
        juce::Desktop::setMousePosition ({ 0, 0 });
        runMessageLoopFor (2.0); // start-up work settles
        const auto before = threadCpuSeconds (callback.thread);
        const auto from = Clock::now();
        // The application's own loop, which blocks between events (runDispatchLoopUntil would poll).
        juce::Timer::callAfterDelay (static_cast<int> (idleSeconds * 1000.0),
                                     [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
        const auto after = threadCpuSeconds (callback.thread);
        const double wall = since (from);
        double total = 0.0;
        for (const auto& [name, seconds] : after)
        {
            const auto was = before.find (name);
            const double used = seconds - (was != before.end() ? was->second : 0.0);
            total += used;
            if (used > 0.0)
                print ("idle_percent_" + name, 100.0 * used / wall);
        }
        print ("idle_percent", 100.0 * total / wall);
        print ("rss_mb", residentMegabytes());
    }

    // Quitting with "Save": the holder stores the processor's state, the window goes, the settings are written.
    const auto quit = Clock::now();
    window->getPluginHolder().savePluginState();
    window = nullptr;
    properties.saveIfNeeded();
    print ("quit_save_s", since (quit));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "--startup-child") == 0)
    {
        const auto start = Clock::now();
        try
        {
            const std::string mode = argv[2];
            const int rc = mode == "window"                 ? childWindow (start, 0.0)
                           : mode == "visit"                ? childWindow (start, 0.0, 0, true)
                           : mode.compare (0, 4, "idle") == 0 ? childWindow (start, 15.0, std::atoi (mode.c_str() + 4))
                                                              : childProcessor (start);
            std::fflush (stdout);
            return rc;
        }
        catch (const std::exception& e)
        {
            std::printf ("error %s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
