// Cold start, in a fresh process for every measurement: this binary starts itself again with
// "--startup-child <mode>" and reads the child's timings from a pipe, so nothing planned, tabulated or
// cached by an earlier run in this process can hide first-time work.
//
// BM_ColdStart_Processor: the application processor's construction (all six amplifier models and the
//   overdrive), its first prepareToPlay at 48 kHz / 256 and its first block; then, in the same child, the
//   same again warm (a second processor), the reference for what is first-time work.
// BM_ColdStart_Window (needs an X display and a running JACK server, e.g. Xvfb and
//   "jackd -d dummy -r 48000 -p 256" with JACK_DEFAULT_SERVER set): the real main window with its holder,
//   device and editor, timed from the child's start to the first audio callback and to the first paint
//   of the window; then "Save" and the window's destruction, as quitting with "Save" does.
//
// Counters are seconds; "ready_s" is the child's start (main) to the processor ready to play, and
// "ready_cpu_s" the CPU time all the child's threads had spent by then (the work, whatever the parallelism).

#include "QRVVelmoraQJAudioApplication.h"
#include "StandalonePluginEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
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
        const size_t space = line.find (' ');
        // Only the child's own timings (the product may log other lines to the same output).
        if (space != std::string::npos && space > 2 && line.compare (space - 2, 2, "_s") == 0)
            timings[line.substr (0, space)] = std::strtod (line.c_str() + space + 1, nullptr);
    }
    return true;
}

void report (benchmark::State& state, const char* mode)
{
    Timings sum;
    int runs = 0;
    for (auto _ : state)
    {
        Timings t;
        std::string error;
        if (! runChild (mode, t, error))
        {
            state.SkipWithError (error.c_str());
            return;
        }
        if (t.count ("skip_s") != 0)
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

//==============================================================================
// The child side.

void print (const char* name, double value)
{
    std::printf ("%s %.6f\n", name, value);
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

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (! called.load())
        {
            when = Clock::now();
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

int childWindow (Clock::time_point start)
{
    const juce::String applicationName ("QRV Velmora - Ardmoor"); // the application's settings file name
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("JACK_DEFAULT_SERVER") == nullptr)
    {
        print ("skip_s", 1.0);
        return 0;
    }
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = "";
    juce::ApplicationProperties properties;
    properties.setStorageParameters (options);

    juce::Array<StandalonePluginHolder::PluginInOuts> channels;
    channels.add ({ 2, 2 });
    channels.add ({ 1, 2 });
    channels.add ({ 1, 1 });
    auto window = std::make_unique<StandalonePluginEditor> (
        applicationName, juce::Colours::black, properties.getUserSettings(), false,
        juce::String(), nullptr, channels, false, createPluginFilter);
    print ("window_construct_s", since (start));

    FirstCallbackProbe callback;
    window->getPluginHolder().getDeviceManager().addAudioCallback (&callback);
    FirstPaintProbe paintProbe;
    window->Component::addAndMakeVisible (paintProbe);
    paintProbe.setBounds (window->getLocalBounds().withSizeKeepingCentre (2, 2));
    window->setVisible (true);

    const auto limit = start + std::chrono::seconds (20);
    while ((! paintProbe.painted || ! callback.called.load()) && Clock::now() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    if (paintProbe.painted)
        print ("first_paint_s", std::chrono::duration<double> (paintProbe.when - start).count());
    if (callback.called.load())
        print ("first_callback_s", std::chrono::duration<double> (callback.when - start).count());
    window->getPluginHolder().getDeviceManager().removeAudioCallback (&callback);
    window->Component::removeChildComponent (&paintProbe);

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
            const int rc = std::strcmp (argv[2], "window") == 0 ? childWindow (start) : childProcessor (start);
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
