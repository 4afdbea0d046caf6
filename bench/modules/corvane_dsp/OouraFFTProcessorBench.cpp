// Real FFT: our packed and split wrappers against raw FFTW plans of the same length, in one run.
#include <corvane_dsp/OouraFFTProcessor.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
void fftSizes (benchmark::internal::Benchmark* b)
{
    for (int n = 128; n <= 16384; n *= 2)
        b->Arg (n);
}
} // namespace

// Forward then inverse, float samples, split layout (the convolver's use).
static void BM_OouraFFT_FloatSplitRoundTrip (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    Corvane::OouraFFTProcessor fft (n);
    std::vector<float> x (n, 0.25f), re (n / 2 + 1), im (n / 2 + 1);
    x[1] = 1.0f;
    for (auto _ : state)
    {
        fft.fft (x.data(), re.data(), im.data());
        fft.ifft (x.data(), re.data(), im.data());
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_OouraFFT_FloatSplitRoundTrip)->Apply (fftSizes);

// Forward then inverse, double samples, packed layout in place (the tuner's use).
static void BM_OouraFFT_DoublePackedRoundTrip (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    Corvane::OouraFFTProcessor fft (n);
    std::vector<double> x (n + 2, 0.25);
    for (auto _ : state)
    {
        fft.fft (x.data());
        fft.ifft (x.data());
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_OouraFFT_DoublePackedRoundTrip)->Apply (fftSizes);

// Reference: raw FFTW double r2c + c2r of the same length, no layout conversion, no scaling.
static void BM_Reference_RawFFTW_DoubleRoundTrip (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    Corvane::OouraFFTProcessor wrapper (static_cast<unsigned long> (n)); // the wrapper's wisdom is loaded as in its own runs
    auto* x = fftw_alloc_real (static_cast<size_t> (n));
    auto* X = fftw_alloc_complex (static_cast<size_t> (n / 2 + 1));
    auto forward = fftw_plan_dft_r2c_1d (n, x, X, FFTW_MEASURE);
    auto inverse = fftw_plan_dft_c2r_1d (n, X, x, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        x[i] = 0.25;
    for (auto _ : state)
    {
        fftw_execute (forward);
        fftw_execute (inverse);
        benchmark::DoNotOptimize (x);
    }
    fftw_destroy_plan (forward);
    fftw_destroy_plan (inverse);
    fftw_free (x);
    fftw_free (X);
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_Reference_RawFFTW_DoubleRoundTrip)->Apply (fftSizes);

// Reference: raw FFTW single-precision r2c + c2r (what a float-only wrapper could reach).
static void BM_Reference_RawFFTWf_FloatRoundTrip (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    auto* x = fftwf_alloc_real (static_cast<size_t> (n));
    auto* X = fftwf_alloc_complex (static_cast<size_t> (n / 2 + 1));
    auto forward = fftwf_plan_dft_r2c_1d (n, x, X, FFTW_MEASURE);
    auto inverse = fftwf_plan_dft_c2r_1d (n, X, x, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        x[i] = 0.25f;
    for (auto _ : state)
    {
        fftwf_execute (forward);
        fftwf_execute (inverse);
        benchmark::DoNotOptimize (x);
    }
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    fftwf_free (x);
    fftwf_free (X);
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_Reference_RawFFTWf_FloatRoundTrip)->Apply (fftSizes);

// Side by side: the wrapper's float split and double packed round trips and raw FFTW (double and single
// precision) of the same length, in batches taken in turn, each form's fastest batch kept. The counters
// are the ratios of the fastest batches, which a busy machine disturbs far less than separate runs.
// Counters: float_split_vs_fftw and double_packed_vs_fftw against raw double FFTW r2c/c2r (the precision
// the wrapper computes in), float_split_vs_fftwf against raw single-precision FFTW; *_ns the fastest times;
// fftw_half_complex_ns the wrapper's own FFTW plans alone (complex, n/2), so that the rest of a form's
// time is its layout passes.
static void BM_OouraFFT_SideBySideWithRawFFTW (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    const int length = static_cast<int> (n);
    Corvane::OouraFFTProcessor fft (n); // first: loads the wrapper's wisdom (the raw r2c/c2r plans are measured here)
    std::vector<float> xf (n, 0.25f), re (n / 2 + 1), im (n / 2 + 1);
    std::vector<double> xd (n + 2, 0.25);

    auto* x = fftw_alloc_real (n);
    auto* X = fftw_alloc_complex (n / 2 + 1);
    auto forward = fftw_plan_dft_r2c_1d (length, x, X, FFTW_MEASURE);
    auto inverse = fftw_plan_dft_c2r_1d (length, X, x, FFTW_MEASURE);
    auto* xs = fftwf_alloc_real (n);
    auto* Xs = fftwf_alloc_complex (n / 2 + 1);
    auto forwardF = fftwf_plan_dft_r2c_1d (length, xs, Xs, FFTW_MEASURE);
    auto inverseF = fftwf_plan_dft_c2r_1d (length, Xs, xs, FFTW_MEASURE);
    std::fill (x, x + n, 0.25);
    std::fill (xs, xs + n, 0.25f);
    // The same problems as the wrapper's plans: found in the wisdom it loaded.
    auto* pairs = fftw_alloc_complex (n / 2);
    auto* halfBins = fftw_alloc_complex (n / 2);
    auto forwardHalf = fftw_plan_dft_1d (length / 2, pairs, halfBins, FFTW_FORWARD, FFTW_MEASURE);
    auto inverseHalf = fftw_plan_dft_1d (length / 2, halfBins, pairs, FFTW_BACKWARD, FFTW_MEASURE);
    std::fill (pairs[0], pairs[0] + n, 0.25);

    const int batch = std::max (1, 16384 / length); // short batches: more of them run undisturbed
    auto fastest = [batch] (double& best, auto&& roundTrip)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            roundTrip();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min (best, took.count() / batch);
    };
    double split = 1e300, packed = 1e300, raw = 1e300, rawF = 1e300, half = 1e300;
    for (auto _ : state)
    {
        fastest (split, [&] {
            fft.fft (xf.data(), re.data(), im.data());
            fft.ifft (xf.data(), re.data(), im.data());
        });
        fastest (packed, [&] {
            fft.fft (xd.data());
            fft.ifft (xd.data());
        });
        fastest (raw, [&] {
            fftw_execute (forward);
            fftw_execute (inverse);
        });
        fastest (rawF, [&] {
            fftwf_execute (forwardF);
            fftwf_execute (inverseF);
        });
        fastest (half, [&] {
            fftw_execute (forwardHalf);
            fftw_execute (inverseHalf);
        });
        benchmark::DoNotOptimize (xf.data());
        benchmark::DoNotOptimize (xd.data());
        benchmark::DoNotOptimize (x);
        benchmark::DoNotOptimize (xs);
        benchmark::DoNotOptimize (pairs);
    }
    state.counters["float_split_vs_fftw"] = split / raw;
    state.counters["double_packed_vs_fftw"] = packed / raw;
    state.counters["float_split_vs_fftwf"] = split / rawF;
    state.counters["float_split_ns"] = split;
    state.counters["double_packed_ns"] = packed;
    state.counters["fftw_ns"] = raw;
    state.counters["fftwf_ns"] = rawF;
    state.counters["fftw_half_complex_ns"] = half;

    fftw_destroy_plan (forward);
    fftw_destroy_plan (inverse);
    fftw_free (x);
    fftw_free (X);
    fftwf_destroy_plan (forwardF);
    fftwf_destroy_plan (inverseF);
    fftwf_free (xs);
    fftwf_free (Xs);
    fftw_destroy_plan (forwardHalf);
    fftw_destroy_plan (inverseHalf);
    fftw_free (pairs);
    fftw_free (halfBins);
}
BENCHMARK (BM_OouraFFT_SideBySideWithRawFFTW)->Apply (fftSizes)->Iterations (1000);
