// The generated power-pentode tables: layout (point counts, grids), shape, and the operating points the
// amplifiers are voiced around.

#include <pentode_curves/AmpegSVTCurves.h>
#include <pentode_curves/BassmanCurves.h>
#include <pentode_curves/Jcm800Curves.h>
#include <pentode_curves/Plexi1987Curves.h>
#include <pentode_curves/SuperReverbCurves.h>
#include <pentode_curves/UberschallCurves.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// One tabulated curve, identified by four strings and held as a view: x and y are parallel arrays
// of size points, owned by the generated tables and not copied here, so an index found in x can be
// used directly in y.
struct Curve
{
    std::string model, tube, quantity, side;
    const double* x;
    const double* y;
    int size;

    /** Row whose abscissa is nearest to v (within half a step), or -1. */
    int rowAt (double v) const
    {
        // Scans from the start and returns the first match. The rows are 0.1 V apart, so a window
        // of 0.05 on either side fits one row and absorbs the rounding carried by x. On a grid
        // starting at -252, a v of -45 gives row 2070.
        for (int i = 0; i < size; ++i)
            if (std::abs (x[i] - v) < 0.05)
                return i;
        // A v beyond either end of the grid ends here, since nothing is clamped to the first or
        // last row. Callers have to check for -1 before indexing.
        return -1;
    }
};

// Builds a Curve by pasting the arguments into array names and also turning them into the lookup
// strings, so name and data cannot drift apart. With UberschallCurves, el34, grid_current and push
// it refers to CorvaneLib::UberschallCurves::el34_grid_current_push_x and its _y and _size. The
// model is passed as a string literal because it differs from the namespace name.
#define CURVE(ns, model, tube, q, side)                                                                     \
    Curve                                                                                                    \
    {                                                                                                        \
        model, #tube, #q, #side, CorvaneLib::ns::tube##_##q##_##side##_x, CorvaneLib::ns::tube##_##q##_##side##_y, \
            CorvaneLib::ns::tube##_##q##_##side##_size                                                       \
    }
// Expands to six initializers, three quantities times two sides. There is no trailing comma, so
// each use has to supply its own separator.
#define TUBE_CURVES(ns, model, tube)                                                                        \
    CURVE (ns, model, tube, grid_current, push), CURVE (ns, model, tube, grid_current, pull),                \
        CURVE (ns, model, tube, screen_current, push), CURVE (ns, model, tube, screen_current, pull),        \
        CURVE (ns, model, tube, plate_voltage, push), CURVE (ns, model, tube, plate_voltage, pull)
// Eighteen curves for one model. A model whose tables lack one of these arrays fails to compile
// here instead of failing a lookup at run time.
#define MODEL_CURVES(ns, model)                                                                             \
    TUBE_CURVES (ns, model, el34), TUBE_CURVES (ns, model, gc6l6), TUBE_CURVES (ns, model, kt88)

// The complete set of 6 models times 18 curves, 108 entries. The function-local static is built on
// the first call and lives until the program ends, so references into it stay valid for the tests.
const std::vector<Curve>& allCurves()
{
    static const std::vector<Curve> curves = {
        MODEL_CURVES (UberschallCurves, "Uberschall"), MODEL_CURVES (Jcm800Curves, "Jcm800"),
        MODEL_CURVES (Plexi1987Curves, "Plexi1987"),   MODEL_CURVES (SuperReverbCurves, "SuperReverb"),
        MODEL_CURVES (BassmanCurves, "Bassman"),       MODEL_CURVES (AmpegSVTCurves, "AmpegSVT"),
    };
    return curves;
}

// Finds a curve by exact, case-sensitive match of all four keys. It returns a reference into the
// static list, which is never changed after construction.
const Curve& curve (const std::string& model, const std::string& tube, const std::string& quantity,
                    const std::string& side)
{
    for (const auto& c : allCurves())
        if (c.model == model && c.tube == tube && c.quantity == quantity && c.side == side)
            return c;
    // Throwing makes a misspelt key in one of the expectation tables show up as a test failure.
    // There is no null or empty result for callers to check.
    throw std::logic_error ("no such curve");
}

// Per model: plate supply, the grid-current and plate/screen point counts and first x per tube and side,
// and the last x of the push and the pull grids.
struct Layout
{
    const char* model;
    double plateSupply;
    struct Tube
    {
        // The keys must be spelt as in MODEL_CURVES, because the stringized macro argument is what
        // curve() compares against.
        const char* tube;
        // The counts follow from the ends of the grid at 0.1 V per step, plus one for the first
        // point. For the Uberschall el34 push side, -252 to 213 is 465 V, giving 4651 plate
        // points, and -2.1 to 213 is 215.1 V, giving 2152 grid-current points. Changing an end
        // means changing the counts with it.
        int gridPush, gridPull, platePush, platePull;
        // These are the ends of the plate and screen grids. The grid-current curve shares the last
        // value but starts at -2.1 (push) or -1.9 (pull). The ends are kept per tube since they
        // can differ within a model: the Plexi1987 el34 push grid stops at 242, the other two at
        // 243.
        double firstPush, firstPull, lastPush, lastPull;
    } tubes[3];
};

const Layout layouts[] = {
    {"Uberschall", 525,
     {{"el34", 2152, 2510, 4651, 4801, -252, -231, 213, 249},
      {"gc6l6", 2152, 2510, 5231, 5331, -310, -284, 213, 249},
      {"kt88", 2152, 2510, 6571, 6561, -444, -407, 213, 249}}},
    {"Jcm800", 467,
     {{"el34", 2452, 2880, 4761, 5001, -233, -214, 243, 286},
      {"gc6l6", 2452, 2880, 5291, 5491, -286, -263, 243, 286},
      {"kt88", 2452, 2880, 6541, 6621, -411, -376, 243, 286}}},
    {"Plexi1987", 450,
     {{"el34", 2442, 2880, 4651, 4911, -223, -205, 242, 286},
      {"gc6l6", 2452, 2880, 5181, 5381, -275, -252, 243, 286},
      {"kt88", 2452, 2880, 6371, 6471, -394, -361, 243, 286}}},
    {"SuperReverb", 465,
     {{"el34", 1112, 1210, 3401, 3311, -231, -212, 109, 119},
      {"gc6l6", 1112, 1210, 3931, 3801, -284, -261, 109, 119},
      {"kt88", 1112, 1210, 5171, 4921, -408, -373, 109, 119}}},
    {"Bassman", 432,
     {{"el34", 662, 640, 2801, 2601, -216, -198, 64, 62},
      {"gc6l6", 662, 640, 3291, 3061, -265, -244, 64, 62},
      {"kt88", 662, 640, 4441, 4101, -380, -348, 64, 62}}},
    {"AmpegSVT", 463,
     {{"el34", 4642, 4640, 6931, 6741, -231, -212, 462, 462},
      {"gc6l6", 4642, 4640, 7461, 7231, -284, -261, 462, 462},
      {"kt88", 4642, 4640, 8701, 8351, -408, -373, 462, 462}}},
};

// Walks 6 models, 3 tubes and 2 sides, and checks the three curves of each combination together.
// Sizes and end points come first, then the spacing row by row, then the shape of the values and
// their size at the top end.
TEST (PentodeCurves, EveryArrayHasItsPointCountGridAndShape)
{
    for (const auto& layout : layouts)
        for (const auto& t : layout.tubes)
            for (const std::string side : {"push", "pull"})
            {
                // Names the combination in any failure message, which would otherwise show only
                // numbers from somewhere inside the nested loops.
                SCOPED_TRACE (std::string (layout.model) + " " + t.tube + " " + side);
                const bool push = side == "push";
                const auto& grid = curve (layout.model, t.tube, "grid_current", side);
                const auto& screen = curve (layout.model, t.tube, "screen_current", side);
                const auto& plate = curve (layout.model, t.tube, "plate_voltage", side);

                EXPECT_EQ (grid.size, push ? t.gridPush : t.gridPull);
                EXPECT_EQ (plate.size, push ? t.platePush : t.platePull);
                EXPECT_EQ (screen.size, plate.size);
                // The tolerance is needed because the stored value carries accumulated rounding:
                // the AmpegSVT el34 push curve starts at -2.1000000000088517, about 9e-12 away
                // from -2.1.
                EXPECT_NEAR (grid.x[0], push ? -2.1 : -1.9, 1e-9);
                EXPECT_NEAR (plate.x[0], push ? t.firstPush : t.firstPull, 1e-9);
                EXPECT_NEAR (plate.x[plate.size - 1], push ? t.lastPush : t.lastPull, 1e-9);
                // Compared exactly, unlike the checks against typed-in values: both arrays must
                // carry the same accumulated rounding at their common last point.
                EXPECT_EQ (grid.x[grid.size - 1], plate.x[plate.size - 1]);

                // One shared uniform 0.1 V grid; the grid-current grid is its upper part.
                const int offset = plate.size - grid.size;
                for (int i = 0; i < plate.size; ++i)
                {
                    // ASSERT ends the test at the first mismatch, so one shifted array does not
                    // print thousands of failures.
                    ASSERT_EQ (screen.x[i], plate.x[i]);
                    if (i > 0)
                    {
                        ASSERT_NEAR (plate.x[i] - plate.x[i - 1], 0.1, 1e-9);
                    }
                    // Rows before offset lie below the start of the grid-current curve. For the
                    // Uberschall el34 push side offset is 4651 - 2152 = 2499, and plate row 2499
                    // is -252 + 249.9 = -2.1 V, which is grid row 0.
                    if (i >= offset)
                    {
                        ASSERT_EQ (grid.x[i - offset], plate.x[i]);
                    }
                }

                // Plate voltage from the supply (deep cutoff) down to a few volts; currents rise from 0.
                EXPECT_NEAR (plate.y[0], layout.plateSupply, 2e-11);
                EXPECT_GT (plate.y[plate.size - 1], 2.0);
                EXPECT_LT (plate.y[plate.size - 1], 7.5);
                EXPECT_EQ (screen.y[0], 0.0);
                // Only a bound, where the screen current has to be exactly 0: the grid current may
                // already have a tiny value at its first point.
                EXPECT_LT (grid.y[0], 1e-15);
                // Starts at 1 because each row is compared with the one before. Equal neighbours
                // are allowed since the curves have flat stretches: the Bassman el34 push screen
                // current is 0 at -216 V and still 0 at -45 V.
                for (int i = 1; i < plate.size; ++i)
                {
                    ASSERT_LE (plate.y[i], plate.y[i - 1]) << "at " << plate.x[i];
                    ASSERT_GE (screen.y[i], screen.y[i - 1]) << "at " << plate.x[i];
                }
                // Needs its own loop because the grid-current arrays are shorter than the plate
                // arrays.
                for (int i = 1; i < grid.size; ++i)
                    ASSERT_GE (grid.y[i], grid.y[i - 1]) << "at " << grid.x[i];

                // AmpegSVT gets its own limits: its grid current ends near 0.0094 where the other
                // models reach 0.032 or 0.041, and its screen current ends lower too.
                const bool bass = std::string (layout.model) == "AmpegSVT";
                const double topGrid = grid.y[grid.size - 1];
                if (bass)
                    EXPECT_NEAR (topGrid, push ? 0.0094 : 0.0095, 0.00005);
                else
                    EXPECT_NEAR (topGrid, push ? 0.032 : 0.041, 0.001);
                const double topScreen = screen.y[screen.size - 1];
                EXPECT_GT (topScreen, bass ? 0.0565 : 0.095);
                EXPECT_LT (topScreen, bass ? 0.080 : 0.14);
            }
}

// Operating points the amplifiers are voiced around, each to the digits it is known to.
struct Row
{
    // The four strings are passed to curve() unchanged, so they have to match its keys exactly.
    const char* model;
    const char* tube;
    const char* quantity;
    const char* side;
    // The tolerance is half a unit of the last digit given, so 381.6 goes with 0.05 and 386.773
    // with 0.0005. Zero does not mean a plain equality test; it selects the comparison to within 4
    // units in the last place.
    double x, value, tolerance;
};

// Each x must lie within 0.05 V of a row of its own curve. The 243 V entry works because the
// Jcm800 el34 push grid ends exactly there.
const Row rows[] = {
    // Uberschall, push side
    {"Uberschall", "el34", "plate_voltage", "push", -45, 381.6, 0.05},
    {"Uberschall", "gc6l6", "plate_voltage", "push", -45, 337.2, 0.05},
    {"Uberschall", "kt88", "plate_voltage", "push", -45, 105.1, 0.05},
    {"Uberschall", "kt88", "plate_voltage", "push", -57, 267.0, 0.05},
    {"Uberschall", "el34", "plate_voltage", "push", 0, 13.9, 0.05},
    // Bassman
    {"Bassman", "el34", "plate_voltage", "push", -45, 386.773, 0.0005},
    {"Bassman", "el34", "plate_voltage", "pull", -45, 401.921, 0.0005},
    {"Bassman", "gc6l6", "plate_voltage", "push", -45, 339.742, 0.0005},
    {"Bassman", "gc6l6", "plate_voltage", "pull", -45, 355.170, 0.0005},
    {"Bassman", "kt88", "plate_voltage", "push", -45, 185.057, 0.0005},
    {"Bassman", "kt88", "plate_voltage", "pull", -45, 208.037, 0.0005},
    {"Bassman", "el34", "plate_voltage", "push", 0, 12.795, 0.0005},
    {"Bassman", "el34", "plate_voltage", "pull", 0, 11.749, 0.0005},
    {"Bassman", "gc6l6", "plate_voltage", "push", 0, 12.811, 0.0005},
    {"Bassman", "gc6l6", "plate_voltage", "pull", 0, 11.066, 0.0005},
    {"Bassman", "kt88", "plate_voltage", "push", 0, 7.206, 0.0005},
    {"Bassman", "kt88", "plate_voltage", "pull", 0, 6.575, 0.0005},
    {"Bassman", "el34", "screen_current", "push", -45, 0.0, 0.0},
    {"Bassman", "el34", "screen_current", "pull", -45, 0.0, 0.0},
    {"Bassman", "gc6l6", "screen_current", "push", -45, 0.00216, 0.000005},
    {"Bassman", "gc6l6", "screen_current", "pull", -45, 0.00105, 0.000005},
    {"Bassman", "kt88", "screen_current", "push", -45, 0.00197, 0.000005},
    {"Bassman", "kt88", "screen_current", "pull", -45, 0.00083, 0.000005},
    // Super Reverb
    {"SuperReverb", "el34", "plate_voltage", "push", -45, 390.161, 0.0005},
    {"SuperReverb", "el34", "plate_voltage", "pull", -45, 411.504, 0.0005},
    {"SuperReverb", "gc6l6", "plate_voltage", "push", -45, 336.726, 0.0005},
    {"SuperReverb", "gc6l6", "plate_voltage", "pull", -45, 352.937, 0.0005},
    {"SuperReverb", "kt88", "plate_voltage", "push", -45, 148.729, 0.0005},
    {"SuperReverb", "kt88", "plate_voltage", "pull", -45, 168.728, 0.0005},
    {"SuperReverb", "el34", "plate_voltage", "push", 0, 12.64, 0.005},
    {"SuperReverb", "el34", "plate_voltage", "pull", 0, 11.56, 0.005},
    {"SuperReverb", "gc6l6", "plate_voltage", "push", 0, 12.60, 0.005},
    {"SuperReverb", "gc6l6", "plate_voltage", "pull", 0, 10.84, 0.005},
    {"SuperReverb", "kt88", "plate_voltage", "push", 0, 7.13, 0.005},
    {"SuperReverb", "kt88", "plate_voltage", "pull", 0, 6.48, 0.005},
    // Plexi 1987
    {"Plexi1987", "el34", "plate_voltage", "push", -45, 391.135, 0.0005},
    {"Plexi1987", "el34", "plate_voltage", "pull", -45, 409.362, 0.0005},
    {"Plexi1987", "gc6l6", "plate_voltage", "push", -45, 342.257, 0.0005},
    {"Plexi1987", "gc6l6", "plate_voltage", "pull", -45, 357.489, 0.0005},
    {"Plexi1987", "kt88", "plate_voltage", "push", -45, 172.046, 0.0005},
    {"Plexi1987", "kt88", "plate_voltage", "pull", -45, 192.560, 0.0005},
    {"Plexi1987", "el34", "plate_voltage", "push", 0, 13.469, 0.0005},
    {"Plexi1987", "el34", "plate_voltage", "pull", 0, 12.430, 0.0005},
    {"Plexi1987", "gc6l6", "plate_voltage", "push", 0, 14.022, 0.0005},
    {"Plexi1987", "gc6l6", "plate_voltage", "pull", 0, 12.141, 0.0005},
    {"Plexi1987", "kt88", "plate_voltage", "push", 0, 7.687, 0.0005},
    {"Plexi1987", "kt88", "plate_voltage", "pull", 0, 7.069, 0.0005},
    // JCM800: the EL34 push plate voltage at its last point (243 V)
    {"Jcm800", "el34", "plate_voltage", "push", 243, 4.28, 0.005},
    // Bass amplifier, given to full double precision
    {"AmpegSVT", "el34", "plate_voltage", "push", -57, 449.4747808895762, 0},
    {"AmpegSVT", "el34", "plate_voltage", "push", -45, 388.1764157261723, 0},
    {"AmpegSVT", "el34", "plate_voltage", "push", 0, 12.007423532678082, 0},
    {"AmpegSVT", "el34", "screen_current", "push", 0, 0.034005123027074285, 0},
    {"AmpegSVT", "el34", "plate_voltage", "pull", -57, 455.50001167404804, 0},
    {"AmpegSVT", "el34", "plate_voltage", "pull", -45, 409.51410615373993, 0},
    {"AmpegSVT", "el34", "plate_voltage", "pull", 0, 10.901389009885412, 0},
    {"AmpegSVT", "el34", "screen_current", "pull", 0, 0.038854115657102284, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "push", -57, 417.87232005063163, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "push", -45, 332.33395656780147, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "push", 0, 11.564860092114763, 0},
    {"AmpegSVT", "gc6l6", "screen_current", "push", 0, 0.0432591680343974, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "pull", -57, 430.4738450931503, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "pull", -45, 349.2903189388971, 0},
    {"AmpegSVT", "gc6l6", "plate_voltage", "pull", 0, 9.895586754246196, 0},
    {"AmpegSVT", "gc6l6", "screen_current", "pull", 0, 0.05021075673970576, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "push", -57, 303.8137938236886, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "push", -45, 142.99268335223988, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "push", 0, 6.686553369331724, 0},
    {"AmpegSVT", "kt88", "screen_current", "push", 0, 0.045642128353268745, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "pull", -57, 330.58328402783854, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "pull", -45, 164.08128949919958, 0},
    {"AmpegSVT", "kt88", "plate_voltage", "pull", 0, 6.017710142456932, 0},
    {"AmpegSVT", "kt88", "screen_current", "pull", 0, 0.05293298836033438, 0},
};

// Looks up each listed point by its nearest row, without interpolation, and compares the stored y
// with the expected value.
TEST (PentodeCurves, ReproducesTheOperatingPointsOfEveryAmplifier)
{
    for (const auto& r : rows)
    {
        SCOPED_TRACE (std::string (r.model) + " " + r.tube + " " + r.quantity + " " + r.side + " at " +
                      std::to_string (r.x) + " V");
        const auto& c = curve (r.model, r.tube, r.quantity, r.side);
        const int i = c.rowAt (r.x);
        // Has to stop the test here, because the lines below would read c.y[-1] if no row was
        // found.
        ASSERT_GE (i, 0);
        if (r.tolerance == 0)
            EXPECT_DOUBLE_EQ (c.y[i], r.value); // full precision: within 4 units in the last place
        else
            EXPECT_NEAR (c.y[i], r.value, r.tolerance);
    }
}

// Pins the exact stored bits. Recomputing the grid as start plus index times 0.1 would land much
// closer to -2.1 and fail here, though the 1e-9 checks of the layout test would still accept it.
TEST (PentodeCurves, AbscissaeCarryTheRoundingOfRepeatedSteps)
{
    // x accumulates 0.1 V steps from -231 V, so the row near -2.1 V is not -2.1 itself.
    const auto& c = curve ("AmpegSVT", "el34", "grid_current", "push");
    // This is 2289 steps up from -231, with a drift of about 8.9e-12. The literal has enough
    // digits to identify a single double.
    EXPECT_EQ (c.x[0], -2.1000000000088517);
    // The starting point has no steps behind it and -231 is exactly representable, so no rounding
    // appears here.
    EXPECT_EQ (curve ("AmpegSVT", "el34", "plate_voltage", "push").x[0], -231.0);
}

} // namespace
