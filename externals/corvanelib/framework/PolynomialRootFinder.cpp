/*
 * Finds the roots of a real polynomial by stripping zero roots, running Laguerre steps on what is
 * left and dividing each root found out of the coefficients in place. The live polynomial occupies
 * a[L] to a[F] and has degree m = F - L; F stays fixed while L climbs. Once m is 2 or less, closed
 * formulas finish the work. One step budget is shared by the whole search.
 */
#include <framework/PolynomialRootFinder.h>

#include <cmath>
#include <cstdint>

namespace CorvaneLib
{

namespace
{

/** Minimal complex arithmetic on plain doubles; std::complex's multiply takes a slow NaN-recovery
    path that the iteration does not need. */
struct Cx
{
    double re, im;
};

inline Cx add (Cx a, Cx b) { return { a.re + b.re, a.im + b.im }; }
inline Cx sub (Cx a, Cx b) { return { a.re - b.re, a.im - b.im }; }
inline Cx mul (Cx a, Cx b) { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
inline Cx scale (Cx a, double k) { return { a.re * k, a.im * k }; }
inline double norm (Cx a) { return a.re * a.re + a.im * a.im; }

inline Cx divide (Cx a, Cx b)
{
    const double den = norm (b);
    return { (a.re * b.re + a.im * b.im) / den, (a.im * b.re - a.re * b.im) / den };
}

/** Principal square root: the imaginary part takes the sign of h's; an imaginary part of h of
    exactly 0 (of either sign) gives the root with non-negative imaginary part. */
inline Cx squareRoot (Cx h)
{
    const double magnitude = std::sqrt (norm (h));
    // For h = 3 - 4i the magnitude is 5, which gives parts 2 and 1; the negative imaginary part of
    // h then makes the root 2 - i.
    Cx s { std::sqrt ((magnitude + h.re) * 0.5), std::sqrt ((magnitude - h.re) * 0.5) };
    if (h.im < 0.0)
        s.im = -s.im;
    return s;
}

/** Restart points: a small generator local to one search, so the root finder shares no state with
    anything else (the C library's generator is neither lock-free nor thread-safe). Values lie in
    [0, 2147483647]; the sequence carries no meaning. */
class RestartGenerator
{
public:
    std::uint32_t next()
    {
        // These shifts and xors map a non-zero state to another non-zero state, so the seed must
        // not be 0, or every value would be 0.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state & 0x7fffffffu;
    }

private:
    std::uint32_t state = 0x9e3779b9u;
};

constexpr double initialTolerance = 5.960464477539062e-14; // 2^-24 * 1e-6
constexpr double toleranceGrowth = 1.4142135;
constexpr int stepsBeforeRestart = 1000;

} // namespace

template <typename SampleType>
int PolynomialRootFinder<SampleType>::trueDegree (const SampleType* coeffs, int n)
{
    int degree = n;
    // Stopping at index 1 means a constant, even an all-zero array, yields degree 0 and a[0] is
    // not examined.
    while (degree >= 1 && coeffs[degree] == SampleType (0))
        --degree;
    return degree < 0 ? 0 : degree;
}

template <typename SampleType>
int PolynomialRootFinder<SampleType>::findroot (SampleType* a, SampleType* roots, int n)
{
    const int F = trueDegree (a, n);
    int written = 0;

    auto emit = [&] (double re, double im) {
        roots[2 * written] = re;
        roots[2 * written + 1] = im;
        ++written;
    };

    // Zero roots: as many as the low coefficients that are exactly 0.
    int L = 0;
    while (L < F && a[L] == SampleType (0))
    {
        emit (0.0, 0.0);
        ++L;
    }

    int m = F - L;
    long budget = 1000L * n;
    RestartGenerator generator;

    while (m > 2)
    {
        const double radius = std::abs (a[L]) / std::abs (a[F]) + 1.0;
        // Compared with a squared magnitude, so a step is rejected when |x| exceeds twice the
        // radius. For s^3 - 8 the radius is 9 and the limit 324, that is |x| > 18.
        const double radiusLimit = 4.0 * radius * radius;
        Cx x { 0.0, 0.0 };
        int k = 0;
        double e = initialTolerance;

        auto restart = [&] {
            x = { 2.0 * double (generator.next()) / 2147483647.0 - 1.0, 0.0 };
            k = 0;
            e = initialTolerance;
        };

        for (;;)
        {
            // One Horner pass: p(x), p'(x), p''(x)/2, and p at the perturbed point.
            const Cx xp { (1.0 + e) * x.re, x.im };
            Cx p { a[F], 0.0 }, dp { 0.0, 0.0 }, halfD2p { 0.0, 0.0 }, pPerturbed { a[F], 0.0 };
            for (int i = F - 1; i >= L; --i)
            {
                // Each line needs the previous value of the one below it, so the order must run
                // from second derivative to value.
                halfD2p = add (mul (halfD2p, x), dp);
                dp = add (mul (dp, x), p);
                p = add (mul (p, x), Cx { a[i], 0.0 });
                pPerturbed = add (mul (pPerturbed, xp), Cx { a[i], 0.0 });
            }

            if (norm (p) <= norm (sub (pPerturbed, p)))
                break; // accepted

            // Checked after the acceptance test, so the point reached by the last budgeted step
            // still counts.
            if (budget < 1)
                return written;

            if (k >= stepsBeforeRestart)
            {
                // This path spends no budget, but k must climb back to the limit through budgeted
                // steps before it is taken again, so the loop still ends.
                restart();
                continue;
            }

            const double md = double (m), m1 = double (m - 1);
            const Cx d2p = scale (halfD2p, 2.0);
            // Laguerre's radicand (m-1)((m-1)p'^2 - m p p''). When it is negative at a real x, the
            // square root is imaginary and the iteration leaves the real axis.
            const Cx H = scale (sub (scale (mul (dp, dp), m1), scale (mul (p, d2p), md)), m1);
            Cx s = squareRoot (H);
            // Picks the sign that gives the larger denominator, which avoids cancellation and the
            // overlong step it would cause.
            if (dp.re * s.re + dp.im * s.im < 0.0) // Re(conj(p') * s)
                s = { -s.re, -s.im };
            const Cx d = add (dp, s);

            // For s^3 - 8 at the starting point 0, both derivatives vanish and there is no
            // direction to step in, so a new point is drawn.
            if (norm (d) <= 0.0)
            {
                restart();
            }
            else
            {
                e *= toleranceGrowth;
                x = sub (x, divide (scale (p, md), d));
                if (norm (x) > radiusLimit)
                    restart();
                else
                    ++k;
            }
            --budget;
        }

        // The tolerance has grown with each step, so a slowly found root may carry a larger
        // imaginary residue and still be taken as real.
        if (x.im * x.im <= std::pow (e, 1.5) * x.re * x.re)
        {
            emit (x.re, 0.0);
            // Synthetic division from the top down. With -6, 11, -6, 1 and root 1 the array
            // becomes 0, 6, -5, 1: the quotient s^2 - 5s + 6 starts one slot higher, hence the
            // step in L.
            for (int i = F; i >= 1; --i)
                a[i - 1] = a[i - 1] + x.re * a[i];
            L += 1;
            m -= 1;
        }
        else
        {
            emit (x.re, x.im);
            emit (x.re, -x.im);
            const double twiceRe = 2.0 * x.re, magnitude2 = norm (x);
            // Divides by s^2 - 2 Re(x) s + |x|^2, which keeps the coefficients real and removes
            // the conjugate too. The quotient starts two slots higher.
            for (int j = F; j >= 2; --j)
            {
                a[j - 1] = a[j - 1] + twiceRe * a[j];
                a[j - 2] = a[j - 2] - magnitude2 * a[j];
            }
            L += 2;
            m -= 2;
        }
    }

    if (m == 1)
    {
        emit (-a[F - 1] / a[F], 0.0);
    }
    else if (m == 2)
    {
        const double b = a[F - 1], c = a[F - 2];
        const double D = b * b - 4.0 * a[F] * c;
        // For s^2 - 5s + 6, D is 1 and h is -0.5, giving the roots 3 and then 2.
        const double h = -0.5 / a[F];
        if (D >= 0.0)
        {
            const double root = std::sqrt (D);
            emit ((b - root) * h, 0.0);
            emit ((b + root) * h, 0.0);
        }
        else
        {
            const double imaginary = h * std::sqrt (-D);
            emit (b * h, imaginary);
            emit (b * h, -imaginary);
        }
    }

    return written;
}

template <typename SampleType>
ComplexNumber<SampleType>* PolynomialRootFinder<SampleType>::findRoots (SampleType* coeffs, int n)
{
    if (n <= 0)
        return nullptr;

    const int degree = trueDegree (coeffs, n);
    // Value-initialised to the caller's n, so entries past the roots found stay zero.
    auto* result = new ComplexNumber<SampleType>[n]();
    if (degree >= 1)
    {
        auto* scratch = new SampleType[2 * degree]();
        const int found = findroot (coeffs, scratch, degree);
        for (int i = 0; i < found; ++i)
            result[i] = { scratch[2 * i], scratch[2 * i + 1] };
        delete[] scratch;
    }
    return result;
}

template class PolynomialRootFinder<double>;

} // namespace CorvaneLib
