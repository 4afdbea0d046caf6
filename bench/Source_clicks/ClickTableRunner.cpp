// The whole click table (ClickTable::full()): every row played and printed with its figure, then the
// rows over the bound grouped by kind of change, and the worst of them. Exits with 1 when a change not
// documented as an exception rises more than +3 dB above steady playing.
//
//   app_click_table                 the whole table, the runs one after another
//   app_click_table --run=N         only the N-th run (a signal at a rate), to spread runs over processes
//   app_click_table --sample=SEED   the tests' sample of the table instead (SEED 51 is theirs)
//   app_click_table --list          the runs and their rows' counts, without playing them
//   app_click_table --rows=TEXT     only the rows whose name holds TEXT, in their order in the table
#include "ClickPlayer.h"
#include "ClickTable.h"

#include "../Source/TemporaryHome.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
struct Options
{
    int run = -1;
    bool sample = false;
    unsigned seed = 0;
    bool list = false;
    std::string rows; ///< empty: every row
};

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], "--run=", 6) == 0)
            o.run = std::atoi (argv[i] + 6);
        else if (std::strncmp (argv[i], "--sample=", 9) == 0)
        {
            o.sample = true;
            o.seed = unsigned (std::strtoul (argv[i] + 9, nullptr, 10));
        }
        else if (std::strcmp (argv[i], "--list") == 0)
            o.list = true;
        else if (std::strncmp (argv[i], "--rows=", 7) == 0)
            o.rows = argv[i] + 7;
        else
        {
            std::fprintf (stderr, "usage: %s [--run=N] [--sample=SEED] [--list] [--rows=TEXT]\n", argv[0]);
            std::exit (2);
        }
    }
    return o;
}
} // namespace

int main (int argc, char** argv)
{
    const Options options = parse (argc, argv);
    useTemporaryHome();
    // No window opens, but JUCE's GUI initialiser connects to the display: one that does not exist, as the
    // tests have, rather than whatever display is set, which may go away during the run (an end-to-end
    // run's Xvfb) and take the process with it.
    setenv ("DISPLAY", ":4095", 1);
    std::vector<ClickResult> failures;
    size_t changes = 0;
    const auto shapes = ClickTable::runs();
    const int runCount = int (options.sample ? shapes.size() - 1 : shapes.size());
    for (int r = 0; r < runCount; ++r)
    {
        if (options.run >= 0 && r != options.run)
            continue;
        ClickPlayer player (shapes[size_t (r)].signal, shapes[size_t (r)].rate, shapes[size_t (r)].cabinetOnWorker);
        const ClickTable table (player.get());
        ClickRun run = (options.sample ? table.sample (options.seed) : table.full())[size_t (r)];
        if (! options.rows.empty())
            run.rows.erase (std::remove_if (run.rows.begin(), run.rows.end(),
                                            [&options] (const ClickRow& row) { return row.name.find (options.rows) == std::string::npos; }),
                            run.rows.end());
        size_t moves = 0;
        for (const auto& row : run.rows)
            moves += row.moves.size();
        std::printf ("== run %d: %s, %zu rows, %zu changes\n", r, run.describe().c_str(), run.rows.size(), moves);
        std::fflush (stdout);
        if (options.list)
            continue;
        for (const auto& row : run.rows)
            for (const auto& result : player.play (row))
            {
                ++changes;
                std::printf ("%s %s\n", result.fails() ? "FAIL" : "ok  ", result.describe().c_str());
                if (result.fails())
                    failures.push_back (result);
            }
        std::fflush (stdout);
    }
    if (options.list)
        return 0;

    std::sort (failures.begin(), failures.end(), [] (const auto& a, const auto& b) { return a.riseDb > b.riseDb; });
    std::map<std::string, std::pair<int, double>> groups;
    for (const auto& f : failures)
    {
        auto& g = groups[f.group];
        g.first++;
        g.second = std::max (g.second, f.riseDb);
    }
    std::printf ("\n== %zu of %zu changes (rows x channels) over %+.0f dB of steady playing\n", failures.size(), changes,
                 ClickResult::allowedRiseDb);
    for (const auto& [group, g] : groups)
        std::printf ("  %-18s %5d over, worst %+.1f dB\n", group.c_str(), g.first, g.second);
    // The worst change of each parameter (whatever its routing and cabinet) and of each other row: the
    // failures sorted, each name shown once.
    std::printf ("== the worst change of each failing parameter or row\n");
    std::map<std::string, bool> shown;
    for (const auto& f : failures)
    {
        const std::string name = f.group == "parameter" ? f.row.substr (0, f.row.find (", routing")) : f.row;
        if (! shown.emplace (name, true).second)
            continue;
        int count = 0;
        for (const auto& g : failures)
            count += (g.group == "parameter" ? g.row.substr (0, g.row.find (", routing")) : g.row) == name ? 1 : 0;
        std::printf ("  %4d over | %s\n", count, f.describe().c_str());
    }
    return failures.empty() ? 0 : 1;
}
