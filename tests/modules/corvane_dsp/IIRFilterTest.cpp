// Bilinear transform and TDF-II filter: the digital response equals the analog prototype's at the
// un-prewarped frequency K tan(w/2), reduced orders, rate changes and the side-effect-free impulse response.
#include <corvane_dsp/IIRFilter.h>

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// A fourth-order filter that is ready to run once built. The analog coefficients must be set
// first, because the digital ones are derived from them and the rate.
class Prototype : public Corvane::IIRFilter<double, 4>
{
public:
    Prototype (const double* den, const double* num, float rate)
        : Corvane::IIRFilter<double, 4> (rate)
    {
        setAnalogCoefficients (den, num);
        updateDigitalCoefficients();
    }
};

// Evaluates the polynomials at s = j * omega, omega in radians per second. a is the denominator
// and b the numerator; index k belongs to s^k, and p holds that power, starting from 1.
Complex analogResponse (const double* a, const double* b, int order, double omega)
{
    Complex num = 0, den = 0, s (0.0, omega), p = 1;
    for (int k = 0; k <= order; ++k, p *= s)
    {
        num += b[k] * p;
        den += a[k] * p;
    }
    return num / den;
}

// Evaluates at z = e^(jw), w in radians per sample, so index k is weighted by z^-k. The
// denominator again comes first.
Complex digitalResponse (const double* A, const double* B, int order, double w)
{
    Complex num = 0, den = 0;
    for (int k = 0; k <= order; ++k)
    {
        const Complex zk = std::polar (1.0, -w * k);
        num += B[k] * zk;
        den += A[k] * zk;
    }
    return num / den;
}

// Counts the notifications, so a test can tell a real coefficient change from a call that changed
// nothing.
struct Listener : Corvane::BaseIIRFilter<double>::CoefficentsChangeListener
{
    int calls = 0;
    void onCoefficientsChange (Corvane::BaseIIRFilter<double>&, const double*, const double*, const double*,
                               const double*, int order) override
    {
        ++calls;
        EXPECT_EQ (order, 4);
    }
};

// A resonant fourth-order band-shaping prototype (two resonances, ascending powers of s).
const double den4[5] = {1.5e16, 2.0e12, 4.0e8, 3.0e4, 1.0};
// Index 0 sets the gain at DC, 1.0e16 / 1.5e16 = 0.667, and index 4 the limit at high frequencies,
// 0.5 / 1 = 0.5.
const double num4[5] = {1.0e16, 5.0e11, 2.0e8, 1.0e4, 0.5};
} // namespace

TEST (IIRFilter, DigitalResponseIsTheAnalogOneWithoutPrewarping)
{
    for (float rate : {44100.0f, 96000.0f})
    {
        Prototype filter (den4, num4, rate);
        EXPECT_EQ (filter.getDigitalDenominator()[0], 1.0);
        const double K = 2.0 * rate;
        for (double f : {20.0, 100.0, 1000.0, 5000.0, 15000.0})
        {
            const double w = 2.0 * M_PI * f / rate;
            const Complex d = digitalResponse (filter.getDigitalDenominator(), filter.getDigitalNumerator(), 4, w);
            // The bilinear transform puts s = K (1 - z^-1) / (1 + z^-1) with K = 2 * rate, which
            // on the unit circle is j K tan(w/2). At 44.1 kHz the digital response at 15 kHz is
            // therefore the analog one at about 25.6 kHz.
            const Complex a = analogResponse (den4, num4, 4, K * std::tan (w / 2.0));
            // The error is relative to the analog magnitude, so frequencies with little gain are
            // held to the same accuracy as those with much.
            EXPECT_NEAR (std::abs (d - a) / std::abs (a), 0.0, 1e-9) << f;
        }
    }

    // First order in closed form: H(s) = wc / (s + wc).
    const double wc = 2.0 * M_PI * 1000.0, K = 88200.0;
    // Substituting s gives wc (1 + z^-1) / ((K + wc) + (wc - K) z^-1). Dividing by K + wc makes
    // both numerator terms 0.0665 and the feedback term -0.867.
    const double den1[5] = {wc, 1.0, 0, 0, 0}, num1[5] = {wc, 0, 0, 0, 0};
    Prototype first (den1, num1, 44100.0f);
    EXPECT_NEAR (first.getDigitalNumerator()[0], wc / (K + wc), 1e-15);
    EXPECT_NEAR (first.getDigitalNumerator()[1], wc / (K + wc), 1e-15);
    EXPECT_NEAR (first.getDigitalDenominator()[1], (wc - K) / (K + wc), 1e-15);
    // Transforming at the full order of 4 would put a common factor (1 + z^-1)^3 into both
    // polynomials, with poles on the unit circle. Exact zeros here show that the unused orders
    // were left out.
    for (int i = 2; i <= 4; ++i)
    {
        EXPECT_EQ (first.getDigitalNumerator()[i], 0.0);
        EXPECT_EQ (first.getDigitalDenominator()[i], 0.0);
    }
}

TEST (IIRFilter, RateChangesKeepMemoryAndImpulseResponseLeavesStateAlone)
{
    Prototype filter (den4, num4, 44100.0f);
    Listener listener;
    filter.addCoefficientsChangeListener (&listener);

    // Fills the memory with something other than zeros; otherwise the later comparisons of the
    // state would pass even if it had been cleared.
    for (int i = 0; i < 10; ++i)
        filter.process (i == 0 ? 1.0 : 0.3);
    const auto state = filter.getStructure().getState();
    const std::vector<double> before (filter.getDigitalNumerator(), filter.getDigitalNumerator() + 5);

    // Setting the rate the filter already has must neither notify nor change a coefficient.
    filter.setSampleRate (44100.0f);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (std::vector<double> (filter.getDigitalNumerator(), filter.getDigitalNumerator() + 5), before);

    // Impulse response at the own rate equals a fresh filter's response, and the memory is untouched.
    std::vector<double> ir (64);
    filter.getDigitalImpulseResponse (ir.data(), 64, 44100.0f);
    // From cleared memory the first output for a unit impulse is the leading numerator coefficient
    // alone.
    EXPECT_EQ (ir[0], filter.getDigitalNumerator()[0]);
    // The fresh filter starts from zero memory while the first one is loaded, so equal responses
    // show that the stored state does not leak into the result.
    Prototype fresh (den4, num4, 44100.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (ir[(size_t)i], fresh.process (i == 0 ? 1.0 : 0.0), 1e-12);
    EXPECT_EQ (filter.getStructure().getState(), state);

    // Impulse response for another rate uses temporary coefficients.
    std::vector<double> ir96 (8);
    filter.getDigitalImpulseResponse (ir96.data(), 8, 96000.0f);
    Prototype at96 (den4, num4, 96000.0f);
    EXPECT_NEAR (ir96[0], at96.getDigitalNumerator()[0], 1e-15);
    EXPECT_EQ (filter.getStructure().getState(), state);

    // A real rate change notifies once and gives new coefficients, but the running state stays
    // until resetMemory() clears it.
    filter.setSampleRate (48000.0f);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_NE (std::vector<double> (filter.getDigitalNumerator(), filter.getDigitalNumerator() + 5), before);
    EXPECT_EQ (filter.getStructure().getState(), state); // memory kept

    filter.resetMemory();
    for (double s : filter.getStructure().getState())
        EXPECT_EQ (s, 0.0);
}

TEST (IIRFilter, ReducedOrderPrototypeGivesTheLowerOrderResult)
{
    const double wc = 2.0 * M_PI * 500.0;
    // A second-order Butterworth low pass at 500 Hz, padded with zeros for the two unused powers
    // of s.
    const double den[5] = {wc * wc, std::sqrt (2.0) * wc, 1.0, 0.0, 0.0};
    const double num[5] = {wc * wc, 0.0, 0.0, 0.0, 0.0};
    Prototype filter (den, num, 44100.0f);
    double A[3], B[3];
    // The reference: the same arrays transformed directly at order 2. The fourth-order filter has
    // to find the lower order by itself.
    Corvane::ZTransform<Corvane::BilinearTransformMethod>::bilinearTransform<double, 2> (44100.0f, den, num, A, B, 2);
    for (int i = 0; i <= 2; ++i)
    {
        EXPECT_NEAR (filter.getDigitalDenominator()[i], A[i], 1e-15);
        EXPECT_NEAR (filter.getDigitalNumerator()[i], B[i], 1e-15);
    }
    EXPECT_EQ (filter.getDigitalDenominator()[3], 0.0);
    EXPECT_EQ (filter.getDigitalDenominator()[4], 0.0);
    EXPECT_EQ (filter.getDigitalNumerator()[4], 0.0);
    EXPECT_NEAR (std::abs (digitalResponse (A, B, 2, 0.0)), 1.0, 1e-12); // unity at DC
}
