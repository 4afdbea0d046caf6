// Construction, section layout, pole/zero pairing, gain normalisation and state transfer of the
// factorised circuit filter.

#include "FactorizerTestSupport.h"

#include <corvanelib_core/memory/AutoPointer.h>

#include <gtest/gtest.h>

#include <string>

using namespace CorvaneLibTests;
using Complex = CorvaneLib::ComplexNumber<double>;
using Poly2 = CorvaneLib::FixedOrderPolynomial<double, 2>;

namespace
{

/** Root list from a pattern: 'r' a real root, "cc" a conjugate pair (values distinct per position). */
std::vector<Complex> rootList (const std::string& pattern)
{
    std::vector<Complex> roots;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const double scale = double (i + 1);
        if (pattern[i] == 'r')
            roots.push_back ({ -10.0 * scale, 0.0 });
        else
        {
            roots.push_back ({ -5.0 * scale, 3.0 * scale });
            roots.push_back ({ -5.0 * scale, -3.0 * scale });
            ++i;
        }
    }
    roots.resize (4, Complex {});
    return roots;
}

std::unique_ptr<Probe<4>> probe4 (float rate = 44100.0f)
{
    return std::make_unique<Probe<4>> (makeCircuit<4> (rate, { 1, 1e-3 }, { 1 }));
}

Poly2 poly (double c0, double c1, double c2)
{
    Poly2 p;
    p[0] = c0, p[1] = c1, p[2] = c2;
    return p;
}

} // namespace

TEST (FilterFactorizerWrapper, AssociationTables)
{
    struct Row
    {
        std::string zeros, poles;
        std::vector<int> ec, ff;
    } rows[] = {
        { "rr", "cc", { 0, 1 }, { 0, 1 } },
        { "cc", "rr", { 0, 1 }, { 0, 1 } },
        { "cc", "rccr", { 1, 2 }, { 0, 3 } },
        { "r", "ccr", { 2 }, { 0 } },
        { "rcc", "ccrr", { 2, 0, 1 }, { 2, 0, 1 } },
        { "rccr", "ccrr", { 2, 0, 1, 3 }, { 0, 2, 3, 1 } },
        { "rrr", "ccr", { 0, 1, 2 }, { 0, 1, 2 } },
        { "ccr", "rrcc", { 0, 1, 2 }, { 0, 1, 2 } },
        { "", "rr", {}, {} },
        { "r", "cc", { 0 }, { 0 } }, // EC: a real last zero facing only a pair waits for the leftover pass
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.zeros + " / " + row.poles);
        const auto zeros = rootList (row.zeros);
        const auto poles = rootList (row.poles);
        const int zc = int (row.ec.size()), pc = int (row.poles.size());
        for (int policy = 0; policy < 2; ++policy)
        {
            auto p = probe4();
            if (policy == 0)
                p->associatePolesAndZerosEC (zeros.data(), poles.data(), zc, pc);
            else
                p->associatePolesAndZerosFF (zeros.data(), poles.data(), zc, pc);
            const auto& expected = policy == 0 ? row.ec : row.ff;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (p->association[i], i < zc ? expected[size_t (i)] : -1) << (policy == 0 ? "EC" : "FF") << i;
        }
    }
}

TEST (FilterFactorizerWrapper, AssociationKeepsThePreviousMap)
{
    auto p = probe4();
    const auto zeros = rootList ("rr"), poles = rootList ("rrrr");
    p->associatePolesAndZerosFF (zeros.data(), poles.data(), 2, 4);
    const std::vector<int> first (p->association, p->association + 4);
    EXPECT_EQ (first, (std::vector<int> { 0, 1, -1, -1 }));

    // Unchanged pairing: both maps equal.
    p->associatePolesAndZerosFF (zeros.data(), poles.data(), 2, 4);
    EXPECT_EQ (std::vector<int> (p->previousAssociation, p->previousAssociation + 4), first);

    // No zeros: all -1, and the previous map is the one before.
    p->associatePolesAndZerosFF (zeros.data(), poles.data(), 0, 4);
    EXPECT_EQ (std::vector<int> (p->association, p->association + 4), (std::vector<int> { -1, -1, -1, -1 }));
    EXPECT_EQ (std::vector<int> (p->previousAssociation, p->previousAssociation + 4), first);

    // As many zeros as poles: every zero on a distinct pole.
    const auto four = rootList ("rccr"), fourPoles = rootList ("ccrr");
    for (int policy = 0; policy < 2; ++policy)
    {
        policy == 0 ? p->associatePolesAndZerosEC (four.data(), fourPoles.data(), 4, 4)
                    : p->associatePolesAndZerosFF (four.data(), fourPoles.data(), 4, 4);
        std::vector<int> seen (p->association, p->association + 4);
        std::sort (seen.begin(), seen.end());
        EXPECT_EQ (seen, (std::vector<int> { 0, 1, 2, 3 }));
    }
}

TEST (FilterFactorizerWrapper, SectionLayouts)
{
    struct Case
    {
        const char* name;
        std::vector<Complex> zeros, poles;
        std::vector<int> association;
        std::vector<std::pair<std::vector<double>, std::vector<double>>> sections; // zero poly, pole poly
    } cases[] = {
        { "conjugate poles, no zeros", {}, { { -1, 2 }, { -1, -2 } }, {}, { { { 1, 0, 0 }, { 5, 2, 1 } } } },
        { "real poles, one zero",
          { { -3, 0 } },
          { { -1, 0 }, { -2, 0 } },
          { 0 },
          { { { 3, 1, 0 }, { 1, 1, 0 } }, { { 1, 0, 0 }, { 2, 1, 0 } } } },
        { "complex zero pair over two real poles",
          { { -50, 5 }, { -50, -5 } },
          { { -10, 0 }, { -1000, 0 } },
          { 0, 1 },
          { { { 2525, 100, 1 }, { 10000, 1010, 1 } } } },
        { "real zeros over a conjugate pole pair",
          { { -3, 0 }, { -4, 0 } },
          { { -1, 1 }, { -1, -1 }, { -7, 0 } },
          { 0, 1 },
          { { { 12, 7, 1 }, { 2, 2, 1 } }, { { 1, 0, 0 }, { 7, 1, 0 } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = probe4();
        std::vector<Complex> zeros = c.zeros, poles = c.poles;
        zeros.resize (4), poles.resize (4);
        for (int i = 0; i < 4; ++i)
            p->association[i] = i < int (c.association.size()) ? c.association[size_t (i)] : -1;
        const int zc = int (c.zeros.size()), pc = int (c.poles.size());
        ASSERT_EQ (p->countRequiredFilters (zeros.data(), poles.data(), zc, pc), int (c.sections.size()));
        Poly2 zp[4], pp[4];
        for (auto& q : zp)
            q.clear();
        for (auto& q : pp)
            q.clear();
        p->createPoleAndZeroPolynomials (zp, pp, zeros.data(), poles.data(), zc, pc);
        for (size_t s = 0; s < c.sections.size(); ++s)
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_DOUBLE_EQ (zp[s][k], c.sections[s].first[size_t (k)]) << "section " << s << " zero " << k;
                EXPECT_DOUBLE_EQ (pp[s][k], c.sections[s].second[size_t (k)]) << "section " << s << " pole " << k;
            }
    }
}

TEST (FilterFactorizerWrapper, ConstructionBuildsTheFirstCascade)
{
    // Real poles -10 and -1000 with the zeros -50 +- 5i: one second-order section.
    Probe<3> biquad (makeCircuit<3> (44100, { 10000, 1010, 1 }, { 2525, 100, 1 }));
    ASSERT_EQ (biquad.getActiveCount(), 1);
    const auto& s = biquad.getActiveSection (0);
    ASSERT_EQ (s.order, 2);
    EXPECT_DOUBLE_EQ (s.laplaceDenominator[0], 10000);
    EXPECT_DOUBLE_EQ (s.laplaceDenominator[1], 1010);
    EXPECT_DOUBLE_EQ (s.laplaceDenominator[2], 1);
    EXPECT_NEAR (s.laplaceNumerator[0] / s.laplaceNumerator[2], 2525, 1e-9);
    EXPECT_NEAR (s.laplaceNumerator[1] / s.laplaceNumerator[2], 100, 1e-12);
    EXPECT_NEAR (s.laplaceNumerator[2], 1.0, 1e-12); // aLead / bLead
    EXPECT_EQ (std::vector<int> (biquad.getPreviousAssociation(), biquad.getPreviousAssociation() + 3),
               (std::vector<int> { -1, -1, -1 }));
    EXPECT_FALSE (biquad.isCrossfading());

    // Taken over from an auto pointer, which is left empty.
    std::vector<double> den = { 2, 1, 0, 0 }, num = { 3, 0, 0, 0 };
    CorvaneLib::AutoPointer<SettableCircuit<3>> owner (new SettableCircuit<3> (44100, den.data(), num.data()));
    Wrapper<3> owned (owner);
    EXPECT_TRUE (owner.isNull());
    EXPECT_EQ (owned.getActiveCount(), 1);

    // Constant numerator and denominator: the gain b0 / a0 alone.
    Probe<3> gain (makeCircuit<3> (44100, { 2 }, { 3 }));
    ASSERT_EQ (gain.getActiveCount(), 1);
    EXPECT_EQ (gain.getActiveSection (0).order, 0);
    EXPECT_EQ (gain.process (2.0), 3.0);

    // More zeros than poles: the zeros no pole takes are left out (association -1), one section runs.
    Probe<3> extraZeros (makeCircuit<3> (44100, { 1000, 1 }, expand ({ { -100, 0 }, { -200, 0 }, { -300, 0 } })));
    ASSERT_EQ (extraZeros.getActiveCount(), 1);
    EXPECT_EQ (extraZeros.getActiveSection (0).order, 1);
    EXPECT_EQ (std::vector<int> (extraZeros.getAssociation(), extraZeros.getAssociation() + 3),
               (std::vector<int> { 0, -1, -1 }));
    EXPECT_NEAR (extraZeros.getActiveSection (0).laplaceNumerator[0] / extraZeros.getActiveSection (0).laplaceNumerator[1],
                 100.0, 1e-9);

    // Crossfade length: 10 ms, rescaled with the rate from the previous length.
    struct RateCase
    {
        float built, changedTo;
        int lengthBuilt, lengthChanged;
    } rates[] = { { 44100, 176400, 441, 1764 }, { 48000, 96000, 480, 960 }, { 22050, 44100, 221, 442 } };
    for (const auto& r : rates)
    {
        Probe<3> w (makeCircuit<3> (r.built, { 1, 1e-3 }, { 1 }));
        EXPECT_EQ (w.getCrossfadeLength(), r.lengthBuilt);
        w.setSampleRate (r.changedTo);
        EXPECT_EQ (w.getCrossfadeLength(), r.lengthChanged);
        EXPECT_EQ (w.getSampleRate(), r.changedTo);
    }
}

TEST (FilterFactorizerWrapper, SortingKeepsConjugatesTogether)
{
    auto p = probe4();
    Complex roots[] = { { -100, 0 }, { -1, 1 }, { -1, -1 } };
    p->sortRoots (roots, 3);
    EXPECT_EQ (roots[0].im, 1.0);
    EXPECT_EQ (roots[1].im, -1.0);
    EXPECT_EQ (roots[2].re, -100.0);

    Probe<4> descending (makeCircuit<4> (44100, { 1, 1e-3 }, { 1 }), Wrapper<4>::RootsAssociationPolicy::FF,
                         Wrapper<4>::RootsSortingPolicy::Descending);
    descending.sortRoots (roots, 3);
    EXPECT_EQ (roots[0].re, -100.0);
    EXPECT_EQ (roots[1].im, 1.0);
}

TEST (FilterFactorizerWrapper, GainNormalisation)
{
    // Worked example: (2s + 2) / (s^2 + 5s + 6) as (s + 1)/(s + 2) and 1/(s + 3).
    for (double sign : { 1.0, -1.0 })
    {
        SCOPED_TRACE (sign);
        auto p = probe4();
        p->setWorkingPolynomials ({ 2 * sign, 2 * sign }, { 6, 5, 1 });
        Poly2 zf[] = { poly (1, 1, 0), poly (1, 0, 0) }, pf[] = { poly (2, 1, 0), poly (3, 1, 0) };
        p->updateInactiveFilters (zf, pf, 2);
        p->normalizeFiltersGain (p->inactiveSections, p->inactiveCount);
        const auto& a = *p->inactiveSections[0];
        const auto& b = *p->inactiveSections[1];
        EXPECT_NEAR (a.laplaceNumerator[0], sign * 0.8164966, 1e-7);
        EXPECT_NEAR (a.laplaceNumerator[1], sign * 0.8164966, 1e-7);
        EXPECT_NEAR (b.laplaceNumerator[0], 2.4494897, 1e-7);
        EXPECT_GT (b.laplaceNumerator[0], 0.0); // the sign rides on the first section only
        EXPECT_NEAR (a.laplaceNumerator[0] * b.laplaceNumerator[0], 2 * sign, 1e-12);
        EXPECT_EQ (a.laplaceDenominator[0], 2.0);
        EXPECT_EQ (b.laplaceDenominator[0], 3.0);
        // Digital coefficients are the bilinear images at the circuit's rate: DC gains multiply to 1/3.
        const double dcA = (a.zetaNumerator[0] + a.zetaNumerator[1]) / (a.zetaDenominator[0] + a.zetaDenominator[1]);
        const double dcB = (b.zetaNumerator[0] + b.zetaNumerator[1]) / (b.zetaDenominator[0] + b.zetaDenominator[1]);
        EXPECT_NEAR (dcA * dcB, sign / 3.0, 1e-12);
    }

    // A pole at s = 0 makes the second-order gain figure infinite: the section stays unscaled and
    // every coefficient stays finite.
    auto p = probe4();
    p->setWorkingPolynomials ({ 2, 3, 1 }, { 0, 1, 1 });
    Poly2 zf[] = { poly (2, 3, 1) }, pf[] = { poly (0, 1, 1) };
    p->updateInactiveFilters (zf, pf, 1);
    p->normalizeFiltersGain (p->inactiveSections, 1);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE (std::isfinite (p->inactiveSections[0]->zetaNumerator[k]));
        EXPECT_TRUE (std::isfinite (p->inactiveSections[0]->zetaDenominator[k]));
    }

    // Count 0 changes nothing.
    p->normalizeFiltersGain (p->inactiveSections, 0);
}

namespace
{

struct Layout
{
    std::vector<std::pair<Poly2, Poly2>> sections; // zero factor, pole factor
};

/** Installs a layout as the running cascade, drives it with a signal, then builds `next` as the
    standby cascade of the same overall filter, transfers the states and checks that the new
    cascade continues the old one's output exactly. Returns the probe for further checks. */
std::unique_ptr<Probe<4>> checkContinuity (const Layout& old, const Layout& next, const std::vector<double>& num,
                                           const std::vector<double>& den)
{
    auto p = probe4();
    auto install = [&] (const Layout& layout) {
        std::vector<Poly2> zf, pf;
        for (const auto& s : layout.sections)
            zf.push_back (s.first), pf.push_back (s.second);
        p->setWorkingPolynomials (num, den);
        p->updateInactiveFilters (zf.data(), pf.data(), int (zf.size()));
        p->normalizeFiltersGain (p->inactiveSections, p->inactiveCount);
    };
    install (old);
    p->switchCascades();

    std::mt19937 rng (7);
    std::normal_distribution<double> noise;
    auto runActive = [&] (double x) {
        for (int i = 0; i < p->activeCount; ++i)
            x = p->activeSections[i]->process (x);
        return x;
    };
    for (int i = 0; i < 300; ++i)
        runActive (noise (rng));

    install (next);
    p->transferFiltersMemory (p->inactiveCount);

    // Continue both cascades on the same input: the new one must match the old one.
    std::vector<double> inputs;
    for (int i = 0; i < 200; ++i)
        inputs.push_back (noise (rng));
    std::vector<double> oldOut;
    for (double x : inputs)
        oldOut.push_back (runActive (x));
    for (size_t n = 0; n < inputs.size(); ++n)
    {
        double x = inputs[n];
        for (int i = 0; i < p->inactiveCount; ++i)
            x = p->inactiveSections[i]->process (x);
        EXPECT_NEAR (x, oldOut[n], 1e-9 * (1.0 + std::abs (oldOut[n]))) << "sample " << n;
    }
    return p;
}

std::vector<int> orders (Probe<4>& p)
{
    std::vector<int> o;
    for (int i = 0; i < p.inactiveCount; ++i)
        o.push_back (p.inactiveSections[i]->order);
    return o;
}

} // namespace

// State hand-over between cascades of the same filter laid out differently: copy, merge, split,
// exchange and the move of a split partner all continue the signal.
TEST (FilterFactorizerWrapper, StateTransferCases)
{
    // Poles -1000, -3000 (real), -2000 +- 1500i; zeros -500, -4000.
    const Poly2 p1 = poly (1000, 1, 0), p2 = poly (3000, 1, 0), p12 = poly (3e6, 4000, 1);
    const Poly2 pc = poly (2000.0 * 2000 + 1500.0 * 1500, 4000, 1);
    const Poly2 z1 = poly (500, 1, 0), z2 = poly (4000, 1, 0), z12 = poly (2e6, 4500, 1), one = poly (1, 0, 0);
    const std::vector<double> den2 = { 3e6, 4000, 1 }, num2 = { 2e6, 4500, 1 };

    // Same orders: a straight copy, position by position.
    auto same = checkContinuity ({ { { z1, p1 }, { z2, p2 } } }, { { { z1, p1 }, { z2, p2 } } }, num2, den2);
    EXPECT_EQ (same->inactiveSections[0]->inputState[1], same->activeSections[0]->inputState[1]);

    // [first, first] -> [second]: input history of the first, output history of the second.
    checkContinuity ({ { { z1, p1 }, { z2, p2 } } }, { { { z12, p12 } } }, num2, den2);

    // [second] -> [first, first]: the split solves the signal between the new sections.
    checkContinuity ({ { { z12, p12 } } }, { { { z1, p1 }, { z2, p2 } } }, num2, den2);

    // [second, second] -> [first, first, second]: split then copy.
    const std::vector<double> den4 = { 3e6 * pc[0], 3e6 * 4000 + 4000 * pc[0], 3e6 + 4000 * 4000 + pc[0], 8000, 1 };
    auto splitCopy = checkContinuity ({ { { z12, p12 }, { one, pc } } }, { { { z1, p1 }, { z2, p2 }, { one, pc } } },
                                      num2, den4);
    EXPECT_EQ (orders (*splitCopy), (std::vector<int> { 1, 1, 2 }));

    // [first, second] -> [second, first]: the standby list is reordered to [first, second].
    const std::vector<double> den3 = { 1000 * pc[0], pc[0] + 1000 * 4000, 4000 + 1000, 1 };
    auto reordered = checkContinuity ({ { { z1, p1 }, { one, pc } } }, { { { one, pc }, { z1, p1 } } }, { 500, 1 }, den3);
    EXPECT_EQ (orders (*reordered), (std::vector<int> { 1, 2 }));

    // [second, first] -> [first, second]: the second-order state is copied, the first-order one
    // has no partner and starts cleared (no continuity here, just the defined outcome).
    auto p = probe4();
    p->setWorkingPolynomials ({ 500, 1 }, den3);
    Poly2 oz[] = { one, z1 }, op[] = { pc, p1 };
    p->updateInactiveFilters (oz, op, 2);
    p->normalizeFiltersGain (p->inactiveSections, 2);
    p->switchCascades();
    for (int i = 0; i < 2; ++i)
        for (int k = 1; k <= 2; ++k)
            p->activeSections[i]->inputState[k] = 10 * i + k, p->activeSections[i]->outputState[k] = -(10 * i + k);
    Poly2 nz[] = { z1, one }, np[] = { p1, pc };
    p->updateInactiveFilters (nz, np, 2);
    p->normalizeFiltersGain (p->inactiveSections, 2);
    p->transferFiltersMemory (2);
    EXPECT_EQ (orders (*p), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (p->inactiveSections[0]->inputState[1], 0.0);
    EXPECT_EQ (p->inactiveSections[0]->outputState[1], 0.0);
    EXPECT_EQ (p->inactiveSections[1]->inputState[1], 1.0);
    EXPECT_EQ (p->inactiveSections[1]->outputState[2], -2.0);
}

TEST (FilterFactorizerWrapper, SplitWithoutUniqueSolutionLeavesClearedStates)
{
    // The second new section's zero cancels the first one's pole: D = q1 r0 - r1 = 0.
    auto p = probe4();
    const Poly2 p1 = poly (1000, 1, 0), p2 = poly (3000, 1, 0);
    p->setWorkingPolynomials ({ 1000, 1 }, { 3e6, 4000, 1 });
    Poly2 oz[] = { poly (1000, 1, 0) }, op[] = { poly (3e6, 4000, 1) };
    p->updateInactiveFilters (oz, op, 1);
    p->normalizeFiltersGain (p->inactiveSections, 1);
    p->switchCascades();
    for (int k = 1; k <= 2; ++k)
        p->activeSections[0]->inputState[k] = 0.5 * k, p->activeSections[0]->outputState[k] = 0.25 * k;

    Poly2 nz[] = { poly (1, 0, 0), poly (1000, 1, 0) }, np[] = { p1, p2 };
    p->updateInactiveFilters (nz, np, 2);
    p->normalizeFiltersGain (p->inactiveSections, 2);
    p->transferFiltersMemory (2);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k <= 2; ++k)
        {
            EXPECT_TRUE (std::isfinite (p->inactiveSections[i]->inputState[k]));
            EXPECT_TRUE (std::isfinite (p->inactiveSections[i]->outputState[k]));
        }

    // updateInactiveFilters with count 0 leaves the standby list empty.
    p->updateInactiveFilters (nz, np, 0);
    EXPECT_EQ (p->inactiveCount, 0);
    EXPECT_EQ (p->inactiveSections[0], nullptr);
}
