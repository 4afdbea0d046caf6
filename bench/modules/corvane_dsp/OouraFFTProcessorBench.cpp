// Real FFT: our packed and split wrappers against raw FFTW plans of the same length, in one run.
#include <corvane_dsp/OouraFFTProcessor.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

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
