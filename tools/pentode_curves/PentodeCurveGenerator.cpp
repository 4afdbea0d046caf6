// Build-time generator of the power-pentode curve tables every amplifier model loads.
//
// For each amplifier's output stage it sweeps the grid-source voltage of one power tube over a uniform
// 0.1 V grid and solves the DC operating point at every step with the circuit library's own pentode stage
// (BasePentodeStage::sweepDC, Newton iteration on grid, cathode, screen and plate). The tables hold the grid
// current, the screen current and the plate voltage against that voltage, for the EL34, 6L6GC and KT88 and
// for both tubes of the push-pull pair: the tables named push come from the tube whose laws are scaled by
// 0.975, the tables named pull from the tube scaled by 1.025.
//
// Usage: pentode_curve_generator <output folder>
// Writes <Model>Curves.h and <Model>Curves.cpp for every model into the folder. Deterministic: the same
// build always writes the same files.

#include <framework/BasePentodeStage.h>
#include <framework/PentodeTube.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace CorvaneLib;

namespace
{

constexpr double step = 0.1;       // V between two rows
constexpr double pushScale = 0.975; // law scale of the tube whose tables are named push
constexpr double pullScale = 1.025;
constexpr double gridCurrentFirstPush = -2.1; // the grid-current tables start near the grid's knee
constexpr double gridCurrentFirstPull = -1.9;
// A solved point whose Kirchhoff residuals exceed this (A) means the sweep lost its way: the build fails.
constexpr double residualLimit = 1e-9;

struct Range
{
    double first, last; // V
};

struct TubeRanges
{
    const char* name; // array prefix
    PentodeType type;
    Range push, pull; // screen-current and plate-voltage grids; the grid-current grid ends at the same x
};

struct Amplifier
{
    const char* name; // namespace CorvaneLib::<name>Curves, files <name>Curves.h/.cpp
    double plateSupply, screenSupply, gridResistance, screenResistance;
    TubeRanges tubes[3];
};

// Each output stage: supplies (V), grid series resistor and screen resistor (ohms); every stage has a
// 2.2 kOhm plate resistance and a 1 Ohm cathode resistor. The sweep runs from deep cutoff to full drive.
const Amplifier amplifiers[] = {
    {"Uberschall", 525, 510, 4700, 1500,
     {{"el34", EL34, {-252, 213}, {-231, 249}},
      {"gc6l6", SixL6GC, {-310, 213}, {-284, 249}},
      {"kt88", KT88, {-444, 213}, {-407, 249}}}},
    {"Jcm800", 467, 464, 5600, 1000,
     {{"el34", EL34, {-233, 243}, {-214, 286}},
      {"gc6l6", SixL6GC, {-286, 243}, {-263, 286}},
      {"kt88", KT88, {-411, 243}, {-376, 286}}}},
    {"Plexi1987", 450, 445, 5600, 1000,
     {{"el34", EL34, {-223, 242}, {-205, 286}},
      {"gc6l6", SixL6GC, {-275, 243}, {-252, 286}},
      {"kt88", KT88, {-394, 243}, {-361, 286}}}},
    {"SuperReverb", 465, 460, 1500, 470,
     {{"el34", EL34, {-231, 109}, {-212, 119}},
      {"gc6l6", SixL6GC, {-284, 109}, {-261, 119}},
      {"kt88", KT88, {-408, 109}, {-373, 119}}}},
    {"Bassman", 432, 430, 100, 470,
     {{"el34", EL34, {-216, 64}, {-198, 62}},
      {"gc6l6", SixL6GC, {-265, 64}, {-244, 62}},
      {"kt88", KT88, {-380, 64}, {-348, 62}}}},
    {"AmpegSVT", 463, 460, 47000, 22,
     {{"el34", EL34, {-231, 462}, {-212, 462}},
      {"gc6l6", SixL6GC, {-284, 462}, {-261, 462}},
      {"kt88", KT88, {-408, 462}, {-373, 462}}}},
};

int pointsBetween (double first, double last)
{
    return (int) std::lround ((last - first) / step) + 1;
}

struct Curve
{
    std::string name; // <tube>_<quantity>_<side>
    std::vector<double> x, y;
};

// One tube, one side: three curves. The x grid is built by repeated 0.1 V steps from its first value, so
// the stored abscissae carry the rounding of that accumulation.
bool sweepSide (const Amplifier& a, const TubeRanges& t, bool push, std::vector<Curve>& out)
{
    PentodeStageComponents c;
    c.plateSupplyVoltage = a.plateSupply;
    c.screenSupplyVoltage = a.screenSupply;
    c.gridResistance = a.gridResistance;
    c.screenResistance = a.screenResistance;
    c.plateResistance = 2200;
    c.cathodeResistance = 1;
    c.loadResistance = 1e50;
    c.cathodeLoadResistance = 1e50;
    c.millerCapacitance = 0;

    PentodeTube tube (t.type, push ? pushScale : pullScale);
    BasePentodeStage stage (tube.getModel(), c, 44100.0);

    const Range r = push ? t.push : t.pull;
    const int n = pointsBetween (r.first, r.last);
    std::vector<double> x ((size_t) n);
    double v = r.first;
    for (int i = 0; i < n; ++i, v += step)
        x[(size_t) i] = v;

    std::vector<PentodeStageStatus> s ((size_t) n);
    stage.sweepDC (x.data(), n, s.data());

    for (int i = 0; i < n; ++i)
    {
        double residual[4];
        stage.dcResiduals (x[(size_t) i], s[(size_t) i], residual);
        for (double e : residual)
            if (!(std::abs (e) <= residualLimit))
            {
                std::cerr << a.name << " " << t.name << (push ? " push" : " pull") << ": no DC solution at "
                          << x[(size_t) i] << " V (residual " << e << " A)\n";
                return false;
            }
    }

    const std::string side = push ? "push" : "pull";
    const double gridFirst = push ? gridCurrentFirstPush : gridCurrentFirstPull;
    const int gridOffset = (int) std::lround ((gridFirst - r.first) / step);
    if (gridOffset < 0 || gridOffset >= n)
    {
        std::cerr << a.name << " " << t.name << ": grid-current range outside the sweep\n";
        return false;
    }

    Curve grid{std::string (t.name) + "_grid_current_" + side, {}, {}};
    Curve screen{std::string (t.name) + "_screen_current_" + side, {}, {}};
    Curve plate{std::string (t.name) + "_plate_voltage_" + side, {}, {}};
    for (int i = 0; i < n; ++i)
    {
        const auto& p = s[(size_t) i];
        screen.x.push_back (x[(size_t) i]);
        screen.y.push_back (p.is);
        plate.x.push_back (x[(size_t) i]);
        plate.y.push_back (p.vp);
        if (i >= gridOffset)
        {
            grid.x.push_back (x[(size_t) i]);
            grid.y.push_back (p.ig);
        }
    }
    out.push_back (std::move (grid));
    out.push_back (std::move (screen));
    out.push_back (std::move (plate));
    return true;
}

void writeArray (std::ostream& os, const std::string& name, const std::vector<double>& v)
{
    os << "const double " << name << "[] = {\n";
    char buffer[40];
    for (size_t i = 0; i < v.size(); ++i)
    {
        std::snprintf (buffer, sizeof buffer, "%.17g", v[i]);
        os << buffer << (i + 1 < v.size() ? ((i + 1) % 8 == 0 ? ",\n" : ", ") : "\n");
    }
    os << "};\n";
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream f (path, std::ios::binary);
    f << text;
    f.close();
    if (!f)
    {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

bool writeAmplifier (const Amplifier& a, const std::string& folder)
{
    std::vector<Curve> curves;
    for (const auto& t : a.tubes)
        for (bool push : {true, false})
            if (!sweepSide (a, t, push, curves))
                return false;

    const std::string ns = std::string ("CorvaneLib::") + a.name + "Curves";

    std::ostringstream h;
    h << "// Generated by tools/pentode_curves at build time; do not edit.\n"
      << "#pragma once\n\n"
      << "// Power-pentode DC transfer curves of this amplifier's output stage: x is the grid-source voltage (V,\n"
      << "// uniform 0.1 V steps), y the grid current (A), the screen current (A) or the plate voltage (V).\n"
      << "namespace " << ns << "\n{\n";
    for (const auto& c : curves)
        h << "extern const double " << c.name << "_x[];\n"
          << "extern const double " << c.name << "_y[];\n"
          << "extern const int " << c.name << "_size;\n";
    h << "} // namespace " << ns << "\n";

    std::ostringstream cpp;
    cpp.precision (17);
    cpp << "// Generated by tools/pentode_curves at build time; do not edit.\n"
        << "#include <pentode_curves/" << a.name << "Curves.h>\n\n"
        << "namespace " << ns << "\n{\n";
    for (const auto& c : curves)
    {
        writeArray (cpp, c.name + "_x", c.x);
        writeArray (cpp, c.name + "_y", c.y);
        cpp << "const int " << c.name << "_size = " << c.x.size() << ";\n";
    }
    cpp << "} // namespace " << ns << "\n";

    return writeFile (folder + "/" + a.name + "Curves.h", h.str())
        && writeFile (folder + "/" + a.name + "Curves.cpp", cpp.str());
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: pentode_curve_generator <output folder>\n";
        return 2;
    }
    for (const auto& a : amplifiers)
        if (!writeAmplifier (a, argv[1]))
            return 1;
    return 0;
}
