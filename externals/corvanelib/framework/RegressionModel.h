#pragma once

#include <framework/CubicInterpolator.h>
#include <framework/LinearExtrapolator.h>

#include <memory>

namespace CorvaneLib
{

/** A precomputed transfer curve on uniformly spaced points: natural cubic spline inside the data,
    the straight line through the two end points on each side outside it. */
class RegressionModel
{
public:
    using Table = CubicInterpolator::Table;

    /** How a curve holds the points it is built from. */
    enum class Storage
    {
        copy,     ///< its own copy of the caller's arrays
        reference ///< the caller's arrays, read in place: they outlive the curve (tables compiled into the program)
    };

    /** A zero-filled table of n doubles for a builder to fill and hand over. */
    static Table allocateTable (int n);

    /** Takes over both arrays (the callers' pointers are left empty). Throws std::invalid_argument for
        fewer than 2 points, missing arrays, non-finite values, or abscissae that do not strictly increase;
        the arrays are freed then too. */
    RegressionModel (Table abscissae, Table ordinates, int n);

    /** Reads the caller's tables in place (same checks): they must outlive the curve. */
    RegressionModel (const double* abscissae, const double* ordinates, int n);

    /** Copies the caller's tables (same checks). */
    static std::unique_ptr<RegressionModel> fromCopies (const double* abscissae, const double* ordinates, int n);

    /** The same curve as fromCopies, shared: while any holder keeps a curve of equal tables alive, that
        one is handed out again instead of a new copy (a curve never changes once built). The amplifier
        models build their power-stage curves from the same tables for the left and the right channel,
        so this halves the memory and the work they take. Thread-safe; not for the audio thread. */
    static std::shared_ptr<const RegressionModel> sharedCopy (const double* abscissae, const double* ordinates, int n)
    {
        return shared (abscissae, ordinates, n, Storage::copy);
    }

    /** sharedCopy, with a choice of storage: the power-stage curves are built from tables compiled into the
        program, which a curve can read in place rather than hold a second copy of. A curve found equal to
        the tables is handed out whatever its own storage (its points never change). */
    static std::shared_ptr<const RegressionModel> shared (const double* abscissae, const double* ordinates, int n,
                                                          Storage storage);

    virtual ~RegressionModel() = default;

    double evaluate (double x) const
    {
        return evaluateWith (x, [this] (double inside) { return interpolator.evaluate (inside); });
    }

    /** evaluate() with the interpolator's shorter dependency chain inside the data (rounding apart, the
        same curve). */
    double evaluateShortChain (double x) const
    {
        return evaluateWith (x, [this] (double inside) { return interpolator.evaluateShortChain (inside); });
    }

    int size() const { return interpolator.size(); }
    const double* getAbscissae() const { return interpolator.getAbscissae(); }
    const double* getOrdinates() const { return interpolator.getOrdinates(); }
    const LinearExtrapolator<double>& getLeftExtrapolator() const { return left; }
    const LinearExtrapolator<double>& getRightExtrapolator() const { return right; }

private:
    /** The straight line outside the data on either side, `spline` inside it. */
    template <typename Spline>
    double evaluateWith (double x, const Spline& spline) const
    {
        if (x <= firstAbscissa)
            return left.evaluate (x);
        if (x >= lastAbscissa)
            return right.evaluate (x);
        return spline (x);
    }

    static int validated (const double* abscissae, const double* ordinates, int n);
    void fitEnds (int n);

    LinearExtrapolator<double> left;
    LinearExtrapolator<double> right;
    CubicInterpolator interpolator;
    double firstAbscissa;
    double lastAbscissa;
};

} // namespace CorvaneLib
