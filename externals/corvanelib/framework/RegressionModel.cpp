/*
 * Builds transfer curves from point tables and shares equal ones across the process. Every
 * construction path checks the points first, then sets up the spline and fits a line to the outer
 * two points at each end. Sharing looks for a live curve with the same contents, builds one if
 * there is none, and looks again before registering it.
 */
#include <framework/RegressionModel.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace CorvaneLib
{

int RegressionModel::validated (const double* x, const double* y, int n)
{
    if (n < 2)
        throw std::invalid_argument ("transfer curve needs at least 2 points, got " + std::to_string (n));
    if (x == nullptr || y == nullptr)
        throw std::invalid_argument ("transfer curve without data");
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite (x[i]) || !std::isfinite (y[i]))
            throw std::invalid_argument ("transfer curve point " + std::to_string (i) + " is not finite");
        // Equal neighbours are refused as well, since a zero spacing would leave the line through
        // them without a slope.
        if (i > 0 && !(x[i] > x[i - 1]))
            throw std::invalid_argument ("transfer curve abscissae must increase (point " + std::to_string (i) + ")");
    }
    return n;
}

RegressionModel::Table RegressionModel::allocateTable (int n)
{
    Table table (StandardAllocator::allocate<double> (n));
    if (n > 0 && table.get() == nullptr)
        throw std::bad_alloc();
    return table;
}

RegressionModel::RegressionModel (Table abscissae, Table ordinates, int n)
    : interpolator ((validated (abscissae.get(), ordinates.get(), n), abscissae), ordinates, n)
{
    fitEnds (n);
}

RegressionModel::RegressionModel (const double* abscissae, const double* ordinates, int n)
    : interpolator ((validated (abscissae, ordinates, n), abscissae), ordinates, n)
{
    fitEnds (n);
}

void RegressionModel::fitEnds (int n)
{
    // Read back from the interpolator because the constructor's own table pointers may already
    // have been handed over. With 2 points both lines pass through the same pair.
    const double* x = interpolator.getAbscissae();
    const double* y = interpolator.getOrdinates();
    left.fit (x[0], y[0], x[1], y[1]);
    right.fit (x[n - 2], y[n - 2], x[n - 1], y[n - 1]);
    firstAbscissa = x[0];
    lastAbscissa = x[n - 1];
}

std::unique_ptr<RegressionModel> RegressionModel::fromCopies (const double* abscissae, const double* ordinates, int n)
{
    validated (abscissae, ordinates, n);
    Table x = allocateTable (n);
    Table y = allocateTable (n);
    std::copy (abscissae, abscissae + n, x.get());
    std::copy (ordinates, ordinates + n, y.get());
    return std::make_unique<RegressionModel> (x, y, n);
}

std::shared_ptr<const RegressionModel> RegressionModel::shared (const double* abscissae, const double* ordinates, int n,
                                                                Storage storage)
{
    // Must come before the search, which reads n values from each array.
    validated (abscissae, ordinates, n);

    // The curves alive in this process; a few dozen at most, so a list searched by content. A curve is
    // built outside the lock, so that models built at the same time do not wait on each other.
    static std::mutex lock;
    // Weak pointers let a curve die with its last holder; the list alone does not keep it alive.
    static std::vector<std::weak_ptr<const RegressionModel>> curves;
    // Call only with the mutex held, as it both prunes and reads the list.
    auto find = [&]() -> std::shared_ptr<const RegressionModel> {
        curves.erase (std::remove_if (curves.begin(), curves.end(), [] (const auto& c) { return c.expired(); }),
                      curves.end());
        for (const auto& c : curves)
            if (auto curve = c.lock())
                if (curve->size() == n
                    && ((curve->getAbscissae() == abscissae && curve->getOrdinates() == ordinates)
                        || (std::equal (abscissae, abscissae + n, curve->getAbscissae())
                            && std::equal (ordinates, ordinates + n, curve->getOrdinates()))))
                    return curve;
        return nullptr;
    };

    {
        const std::lock_guard<std::mutex> guard (lock);
        if (auto found = find())
            return found;
    }
    std::shared_ptr<const RegressionModel> made;
    if (storage == Storage::reference)
        made = std::make_shared<const RegressionModel> (abscissae, ordinates, n);
    else
        made = fromCopies (abscissae, ordinates, n);
    const std::lock_guard<std::mutex> guard (lock);
    // Without this second search, two threads that both missed the first time would each register
    // a curve for the same tables. The loser's copy is dropped on return.
    if (auto found = find()) // built meanwhile by another thread: one curve for all
        return found;
    curves.push_back (made);
    return made;
}

} // namespace CorvaneLib
