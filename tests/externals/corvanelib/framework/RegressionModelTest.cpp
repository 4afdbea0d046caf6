#include <framework/RegressionModel.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

using CorvaneLib::RegressionModel;

namespace
{
std::unique_ptr<RegressionModel> curve (const std::vector<double>& x, const std::vector<double>& y)
{
    return RegressionModel::fromCopies (x.data(), y.data(), static_cast<int> (x.size()));
}

// Independent natural-spline oracle: solve the full tridiagonal system for the second derivatives
// (Thomas algorithm on h/6, 2h/3, h/6 rows) and evaluate the textbook form.
double naturalSpline (const std::vector<double>& x, const std::vector<double>& y, double at)
{
    const size_t n = x.size();
    std::vector<double> a (n, 0), b (n, 1), c (n, 0), d (n, 0);
    for (size_t i = 1; i + 1 < n; ++i)
    {
        a[i] = (x[i] - x[i - 1]) / 6;
        b[i] = (x[i + 1] - x[i - 1]) / 3;
        c[i] = (x[i + 1] - x[i]) / 6;
        d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    }
    for (size_t i = 1; i < n; ++i)
    {
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        d[i] -= m * d[i - 1];
    }
    std::vector<double> M (n);
    M[n - 1] = d[n - 1] / b[n - 1];
    for (size_t i = n - 1; i-- > 0;)
        M[i] = (d[i] - c[i] * M[i + 1]) / b[i];
    size_t j = 0;
    while (j + 2 < n && at > x[j + 1])
        ++j;
    const double h = x[j + 1] - x[j];
    const double A = (x[j + 1] - at) / h, B = (at - x[j]) / h;
    return A * y[j] + B * y[j + 1] + ((A * A * A - A) * M[j] + (B * B * B - B) * M[j + 1]) * h * h / 6;
}
} // namespace

TEST (RegressionModel, MatchesAnIndependentNaturalSplineInsideAndLinesOutside)
{
    std::vector<double> x, y;
    double v = -4.0;
    for (int i = 0; i < 41; ++i, v += 0.1) // accumulated like the stage sweeps
    {
        x.push_back (v);
        y.push_back (std::tanh (v + 2.0) * 50.0 + 0.3 * v * v);
    }
    const auto m = curve (x, y);
    for (double at = -3.999; at < 0.0; at += 0.0137)
        EXPECT_NEAR (m->evaluate (at), naturalSpline (x, y, at), 1e-9) << at;

    // The data points themselves, the end points exactly through both the spline and the lines.
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (m->evaluate (x[i]), y[i], 1e-12) << i;
    const double slopeLeft = (y[0] - y[1]) / (x[0] - x[1]);
    const double slopeRight = (y[40] - y[39]) / (x[40] - x[39]);
    EXPECT_NEAR (m->evaluate (-1004.0), y[0] - 1000.0 * slopeLeft, 1e-9);
    EXPECT_NEAR (m->evaluate (x[40] + 1000.0), y[40] + 1000.0 * slopeRight, 1e-9);
    EXPECT_TRUE (std::isnan (m->evaluate (NAN)));

    // Continuity across knots built by repeated addition.
    for (size_t i = 1; i + 1 < x.size(); ++i)
    {
        const double below = std::nextafter (x[i], -1e9), above = std::nextafter (x[i], 1e9);
        EXPECT_NEAR (m->evaluate (below), m->evaluate (above), 1e-12);
    }
    // Just below the last knot the evaluation stays on the last used segment.
    EXPECT_NEAR (m->evaluate (std::nextafter (x[40], -1e9)), y[40], 1e-12);
}

TEST (RegressionModel, StraightLinesAreReproducedAndTwoPointsMakeOneSegment)
{
    const auto line = curve ({0, 0.5, 1.0, 1.5}, {1, 2, 3, 4});
    for (double at : {-10.0, 0.0, 0.2, 0.77, 1.5, 9.0})
        EXPECT_NEAR (line->evaluate (at), 1 + 2 * at, 1e-12);
    const auto two = curve ({-1, 1}, {5, 1});
    for (double at : {-3.0, -1.0, 0.0, 0.5, 1.0, 4.0})
        EXPECT_NEAR (two->evaluate (at), 3 - 2 * at, 1e-12);
}

TEST (RegressionModel, RejectsDataItCannotFit)
{
    const double one[] = {1.0};
    EXPECT_THROW (RegressionModel::fromCopies (one, one, 1), std::invalid_argument);
    EXPECT_THROW (RegressionModel::fromCopies (one, one, 0), std::invalid_argument);
    EXPECT_THROW (RegressionModel::fromCopies (nullptr, nullptr, 3), std::invalid_argument);
    const double same[] = {1.0, 1.0, 2.0}, ys[] = {0, 1, 2};
    EXPECT_THROW (RegressionModel::fromCopies (same, ys, 3), std::invalid_argument);
    const double nan[] = {0.0, NAN, 2.0};
    EXPECT_THROW (RegressionModel::fromCopies (ys, nan, 3), std::invalid_argument);
    EXPECT_THROW (RegressionModel (RegressionModel::Table(), RegressionModel::Table(), 2), std::invalid_argument);
}

TEST (RegressionModel, TakesOverTheArraysAndEvaluatesWithoutAllocating)
{
    auto x = RegressionModel::allocateTable (3), y = RegressionModel::allocateTable (3);
    for (int i = 0; i < 3; ++i)
    {
        x.get()[i] = i;
        y.get()[i] = i * i;
    }
    const double* data = x.get();
    RegressionModel m (x, y, 3);
    EXPECT_EQ (x.get(), nullptr); // handed over: the caller's pointers are left empty
    EXPECT_EQ (y.get(), nullptr);
    EXPECT_EQ (m.getAbscissae(), data);
    Corvane::Testing::AllocationCounter counter;
    double sum = 0;
    for (int i = 0; i < 1000; ++i)
        sum += m.evaluate (-1 + i * 0.004);
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (RegressionModel, SharedCopiesOfEqualTablesAreOneCurveWhileItLives)
{
    // Equal contents from different arrays give the same curve; any difference (a value, the length)
    // gives another; once every holder is gone the next request builds afresh.
    std::vector<double> x { 0.0, 1.0, 2.0, 3.0 }, y { 0.0, 1.0, 4.0, 9.0 };
    const std::vector<double> xAgain (x), yAgain (y), yOther { 0.0, 1.0, 4.0, 9.5 };
    auto first = RegressionModel::sharedCopy (x.data(), y.data(), 4);
    x.assign (4, -1.0); // the curve keeps its own copy
    auto again = RegressionModel::sharedCopy (xAgain.data(), yAgain.data(), 4);
    EXPECT_EQ (first.get(), again.get());
    EXPECT_DOUBLE_EQ (again->evaluate (2.0), 4.0);

    const auto other = RegressionModel::sharedCopy (xAgain.data(), yOther.data(), 4);
    const auto shorter = RegressionModel::sharedCopy (xAgain.data(), yAgain.data(), 3);
    EXPECT_NE (other.get(), first.get());
    EXPECT_NE (shorter.get(), first.get());
    EXPECT_DOUBLE_EQ (other->evaluate (3.0), 9.5);

    const std::weak_ptr<const RegressionModel> watch (first);
    first.reset();
    again.reset();
    EXPECT_TRUE (watch.expired());
    const auto fresh = RegressionModel::sharedCopy (xAgain.data(), yAgain.data(), 4);
    EXPECT_DOUBLE_EQ (fresh->evaluate (1.5), RegressionModel::fromCopies (xAgain.data(), yAgain.data(), 4)->evaluate (1.5));

    const double same[] = { 1.0, 1.0, 2.0 }, ys[] = { 0, 1, 2 };
    EXPECT_THROW (RegressionModel::sharedCopy (same, ys, 3), std::invalid_argument);
}

TEST (RegressionModel, CurvesReadingTablesInPlaceEqualCopiedOnesAndAreSharedWithThem)
{
    // Tables that outlive the curve (as compiled-in ones do) are read where they are: no copy is held,
    // every value equals the copied curve's to the bit, and equal tables still give one curve whichever
    // storage asked first.
    static const double x[] = { -4.0, -3.5, -3.0, -2.5, -2.0, -1.5, -1.0 };
    static const double y[] = { 0.0, 0.1, 0.5, 1.4, 2.9, 5.1, 8.0 };
    const auto copied = RegressionModel::fromCopies (x, y, 7);
    auto inPlace = RegressionModel::shared (x, y, 7, RegressionModel::Storage::reference);
    EXPECT_EQ (inPlace->getAbscissae(), x);
    EXPECT_EQ (inPlace->getOrdinates(), y);
    for (int i = 0; i <= 1000; ++i)
    {
        const double at = -5.0 + 0.005 * i;
        EXPECT_EQ (inPlace->evaluate (at), copied->evaluate (at)) << at;
        EXPECT_EQ (inPlace->evaluateShortChain (at), copied->evaluateShortChain (at)) << at;
    }

    const std::vector<double> xCopy (std::begin (x), std::end (x)), yCopy (std::begin (y), std::end (y));
    EXPECT_EQ (RegressionModel::sharedCopy (xCopy.data(), yCopy.data(), 7).get(), inPlace.get());
    inPlace.reset();
    const auto copyFirst = RegressionModel::sharedCopy (xCopy.data(), yCopy.data(), 7);
    EXPECT_EQ (RegressionModel::shared (x, y, 7, RegressionModel::Storage::reference).get(), copyFirst.get());
    EXPECT_THROW (RegressionModel::shared (x, y, 1, RegressionModel::Storage::reference), std::invalid_argument);
}
