// The layout conversions around the transforms are plain loops that only vectorise fully at -O3.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <corvane_dsp/OouraFFTProcessor.h>

#include <fftw3.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace Corvane
{

// FFTW wisdom measured at build time for every power-of-two length the wrapper plans (generated).
extern const char* const fftwRealTransformWisdom;

namespace
{
// The FFTW planner is not thread-safe: plans of every instance are made and destroyed under this lock.
// Executing a plan needs no lock.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

/** Loads the build's wisdom into the planner, once per process; call under plannerMutex(). With it, a
    measured plan of a covered length is found instead of measured again: planning costs microseconds
    where measuring cost up to a second at start-up. A length it does not cover is measured as before. */
void importBuildWisdom()
{
    static bool imported = false;
    if (! imported)
    {
        imported = true;
        fftw_import_wisdom_from_string (fftwRealTransformWisdom);
    }
}

// The passes between the caller's layouts and FFTW's (samples widened to double and back, bins
// interleaved to split or packed form with the sign and the inverse scale applied) are the wrapper's
// whole cost over the bare transform. Each is one loop written so that the compiler vectorises it; the
// loops are compiled twice, for the baseline instruction set and for AVX2, and the AVX2 set is used
// where the processor has it (usesAvx2). Both sets do the same exact operations (conversions, sign
// changes, products with the scale), so the results do not depend on the choice.
#define CORVANE_FFT_LOOP inline __attribute__ ((always_inline))

template <typename T>
CORVANE_FFT_LOOP void widenLoop (const T* __restrict source, double* __restrict destination, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        destination[j] = static_cast<double> (source[j]);
}

template <typename T>
CORVANE_FFT_LOOP void narrowLoop (const double* __restrict source, T* __restrict destination, std::size_t n, double scale)
{
    if (scale == 1.0)
        for (std::size_t j = 0; j < n; ++j)
            destination[j] = static_cast<T> (source[j]);
    else
        for (std::size_t j = 0; j < n; ++j)
            destination[j] = static_cast<T> (source[j] * scale);
}

// Four-lane vectors (GCC/Clang vector extensions): two of them hold four interleaved bins. They compile to
// whatever the instruction set of the calling loop offers (two SSE2 registers or one AVX register).
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef long long Bits4 __attribute__ ((vector_size (32)));

template <typename T>
struct Lanes;
template <>
struct Lanes<double>
{
    using Vector = Double4;
};
template <>
struct Lanes<float>
{
    using Vector = Float4;
};

// Vectors travel by reference: passing 32-byte vectors by value would depend on the instruction set.
template <typename V, typename T>
CORVANE_FFT_LOOP void load4 (V& v, const T* p)
{
    std::memcpy (&v, p, sizeof (v));
}

template <typename T, typename V>
CORVANE_FFT_LOOP void store4 (T* p, const V& v)
{
    std::memcpy (p, &v, sizeof (v));
}

/** Flips the signs of lanes 1 and 3 (the imaginary parts of two bins). */
CORVANE_FFT_LOOP void conjugatePair (Double4& v)
{
    const Bits4 imaginarySigns = {0, static_cast<long long> (0x8000000000000000ull), 0,
                                  static_cast<long long> (0x8000000000000000ull)};
    v = reinterpret_cast<Double4> (reinterpret_cast<Bits4> (v) ^ imaginarySigns);
}

/** Interleaved bins (re, im) to two arrays. */
template <typename T>
CORVANE_FFT_LOOP void binsToSplitLoop (const double* __restrict bins, T* __restrict real, T* __restrict imag, std::size_t count)
{
    using V = typename Lanes<T>::Vector;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        Double4 a, b;
        load4 (a, bins + 2 * k);
        load4 (b, bins + 2 * k + 4);
        store4 (real + k, __builtin_convertvector (__builtin_shufflevector (a, b, 0, 2, 4, 6), V));
        store4 (imag + k, __builtin_convertvector (__builtin_shufflevector (a, b, 1, 3, 5, 7), V));
    }
    for (; k < count; ++k)
    {
        real[k] = static_cast<T> (bins[2 * k]);
        imag[k] = static_cast<T> (bins[2 * k + 1]);
    }
}

/** Two arrays to interleaved bins, each value times scale. */
template <typename T>
CORVANE_FFT_LOOP void splitToBinsLoop (const T* __restrict real, const T* __restrict imag, double* __restrict bins, std::size_t count,
                                      double scale)
{
    using V = typename Lanes<T>::Vector;
    const Double4 g = {scale, scale, scale, scale};
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        V re, im;
        load4 (re, real + k);
        load4 (im, imag + k);
        const Double4 scaledRe = __builtin_convertvector (re, Double4) * g;
        const Double4 scaledIm = __builtin_convertvector (im, Double4) * g;
        store4 (bins + 2 * k, __builtin_shufflevector (scaledRe, scaledIm, 0, 4, 1, 5));
        store4 (bins + 2 * k + 4, __builtin_shufflevector (scaledRe, scaledIm, 2, 6, 3, 7));
    }
    for (; k < count; ++k)
    {
        bins[2 * k] = static_cast<double> (real[k]) * scale;
        bins[2 * k + 1] = static_cast<double> (imag[k]) * scale;
    }
}

/** Interleaved bins to the packed layout: imaginary parts negated. */
template <typename T>
CORVANE_FFT_LOOP void binsToPackedLoop (const double* __restrict bins, T* __restrict packed, std::size_t count)
{
    using V = typename Lanes<T>::Vector;
    const std::size_t n = 2 * count;
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        Double4 v;
        load4 (v, bins + j);
        conjugatePair (v);
        store4 (packed + j, __builtin_convertvector (v, V));
    }
    for (; j < n; j += 2)
    {
        packed[j] = static_cast<T> (bins[j]);
        packed[j + 1] = static_cast<T> (-bins[j + 1]);
    }
}

/** The packed layout to interleaved bins: imaginary parts negated, each value times scale. */
template <typename T>
CORVANE_FFT_LOOP void packedToBinsLoop (const T* __restrict packed, double* __restrict bins, std::size_t count, double scale)
{
    using V = typename Lanes<T>::Vector;
    const Double4 g = {scale, scale, scale, scale};
    const std::size_t n = 2 * count;
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        V p;
        load4 (p, packed + j);
        Double4 v = __builtin_convertvector (p, Double4);
        conjugatePair (v);
        store4 (bins + j, v * g);
    }
    for (; j < n; j += 2)
    {
        bins[j] = static_cast<double> (packed[j]) * scale;
        bins[j + 1] = -static_cast<double> (packed[j + 1]) * scale;
    }
}

template <typename T>
struct Conversions
{
    void (*widen) (const T*, double*, std::size_t);
    void (*narrow) (const double*, T*, std::size_t, double);
    void (*binsToSplit) (const double*, T*, T*, std::size_t);
    void (*splitToBins) (const T*, const T*, double*, std::size_t, double);
    void (*binsToPacked) (const double*, T*, std::size_t);
    void (*packedToBins) (const T*, double*, std::size_t, double);
};

#define CORVANE_FFT_CONVERSION_SET(Name, ...)                                                                        \
    template <typename T>                                                                                              \
    struct Name                                                                                                        \
    {                                                                                                                  \
        __VA_ARGS__ static void widen (const T* s, double* d, std::size_t n) { widenLoop (s, d, n); }                  \
        __VA_ARGS__ static void narrow (const double* s, T* d, std::size_t n, double g) { narrowLoop (s, d, n, g); }   \
        __VA_ARGS__ static void binsToSplit (const double* b, T* r, T* i, std::size_t c) { binsToSplitLoop (b, r, i, c); } \
        __VA_ARGS__ static void splitToBins (const T* r, const T* i, double* b, std::size_t c, double g)               \
        {                                                                                                              \
            splitToBinsLoop (r, i, b, c, g);                                                                           \
        }                                                                                                              \
        __VA_ARGS__ static void binsToPacked (const double* b, T* p, std::size_t c) { binsToPackedLoop (b, p, c); }    \
        __VA_ARGS__ static void packedToBins (const T* p, double* b, std::size_t c, double g)                          \
        {                                                                                                              \
            packedToBinsLoop (p, b, c, g);                                                                             \
        }                                                                                                              \
        static constexpr Conversions<T> set {widen, narrow, binsToSplit, splitToBins, binsToPacked, packedToBins};     \
    };

CORVANE_FFT_CONVERSION_SET (BaselineConversions)
#if defined(__x86_64__) || defined(__i386__)
CORVANE_FFT_CONVERSION_SET (Avx2Conversions, __attribute__ ((target ("avx2"))))
#endif

#if defined(__x86_64__) || defined(__i386__)
// The float split passes (the convolver's) in AVX by hand: two in-lane unpacks and two 128-bit lane
// swaps for four bins, where the generic shuffles above compile to twice as many permutes.
__attribute__ ((target ("avx2"))) void binsToSplitAvx2 (const double* bins, float* real, float* imag, std::size_t count)
{
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m256d a = _mm256_loadu_pd (bins + 2 * k);     // r0 i0 r1 i1
        const __m256d b = _mm256_loadu_pd (bins + 2 * k + 4); // r2 i2 r3 i3
        const __m256d evenBins = _mm256_permute2f128_pd (a, b, 0x20); // r0 i0 r2 i2
        const __m256d oddBins = _mm256_permute2f128_pd (a, b, 0x31);  // r1 i1 r3 i3
        _mm_storeu_ps (real + k, _mm256_cvtpd_ps (_mm256_unpacklo_pd (evenBins, oddBins)));
        _mm_storeu_ps (imag + k, _mm256_cvtpd_ps (_mm256_unpackhi_pd (evenBins, oddBins)));
    }
    for (; k < count; ++k)
    {
        real[k] = static_cast<float> (bins[2 * k]);
        imag[k] = static_cast<float> (bins[2 * k + 1]);
    }
}

__attribute__ ((target ("avx2"))) void splitToBinsAvx2 (const float* real, const float* imag, double* bins, std::size_t count,
                                                        double scale)
{
    const __m256d g = _mm256_set1_pd (scale);
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m256d re = _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (real + k)), g);
        const __m256d im = _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (imag + k)), g);
        const __m256d evenBins = _mm256_unpacklo_pd (re, im); // r0 i0 r2 i2
        const __m256d oddBins = _mm256_unpackhi_pd (re, im);  // r1 i1 r3 i3
        _mm256_storeu_pd (bins + 2 * k, _mm256_permute2f128_pd (evenBins, oddBins, 0x20));
        _mm256_storeu_pd (bins + 2 * k + 4, _mm256_permute2f128_pd (evenBins, oddBins, 0x31));
    }
    for (; k < count; ++k)
    {
        bins[2 * k] = static_cast<double> (real[k]) * scale;
        bins[2 * k + 1] = static_cast<double> (imag[k]) * scale;
    }
}

template <typename T>
constexpr Conversions<T> avx2Set()
{
    auto set = Avx2Conversions<T>::set;
    if constexpr (std::is_same_v<T, float>)
    {
        set.binsToSplit = binsToSplitAvx2;
        set.splitToBins = splitToBinsAvx2;
    }
    return set;
}
#endif

bool processorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

std::atomic<bool> avx2Allowed {true};

template <typename T>
const Conversions<T>& conversions()
{
#if defined(__x86_64__) || defined(__i386__)
    static constexpr Conversions<T> avx2Conversions = avx2Set<T>();
    if (OouraFFTProcessor::usesAvx2())
        return avx2Conversions;
#endif
    return BaselineConversions<T>::set;
}

fftw_complex* bins (void* spectrum)
{
    return static_cast<fftw_complex*> (spectrum);
}
} // namespace

bool OouraFFTProcessor::usesAvx2()
{
    return processorHasAvx2() && avx2Allowed.load (std::memory_order_relaxed);
}

void OouraFFTProcessor::setAvx2Allowed (bool allowed)
{
    avx2Allowed.store (allowed, std::memory_order_relaxed);
}

OouraFFTProcessor::OouraFFTProcessor (unsigned long n)
{
    initialize (n);
}

OouraFFTProcessor::~OouraFFTProcessor()
{
    release();
}

OouraFFTProcessor::OouraFFTProcessor (OouraFFTProcessor&& other) noexcept
    : size (std::exchange (other.size, 0ul))
    , workBuffer (std::exchange (other.workBuffer, nullptr))
    , spectrum (std::exchange (other.spectrum, nullptr))
    , forwardPlan (std::exchange (other.forwardPlan, nullptr))
    , inversePlan (std::exchange (other.inversePlan, nullptr))
    , inverseScale (std::exchange (other.inverseScale, 0.0f))
{
}

OouraFFTProcessor& OouraFFTProcessor::operator= (OouraFFTProcessor&& other) noexcept
{
    if (this != &other)
    {
        release();
        size = std::exchange (other.size, 0ul);
        workBuffer = std::exchange (other.workBuffer, nullptr);
        spectrum = std::exchange (other.spectrum, nullptr);
        forwardPlan = std::exchange (other.forwardPlan, nullptr);
        inversePlan = std::exchange (other.inversePlan, nullptr);
        inverseScale = std::exchange (other.inverseScale, 0.0f);
    }
    return *this;
}

void OouraFFTProcessor::release()
{
    if (forwardPlan != nullptr || inversePlan != nullptr)
    {
        const std::lock_guard<std::mutex> lock (plannerMutex());
        if (forwardPlan != nullptr)
            fftw_destroy_plan (static_cast<fftw_plan> (forwardPlan));
        if (inversePlan != nullptr)
            fftw_destroy_plan (static_cast<fftw_plan> (inversePlan));
    }
    fftw_free (workBuffer);
    fftw_free (spectrum);
    workBuffer = nullptr;
    spectrum = nullptr;
    forwardPlan = nullptr;
    inversePlan = nullptr;
    size = 0;
    inverseScale = 0.0f;
}

void OouraFFTProcessor::initialize (unsigned long n)
{
    if (n == size)
        return;

    release();

    if (n < 2 || (n & 1u) != 0 || n > (1ul << 30))
        return;

    usesAvx2(); // settles the instruction-set check here rather than in a first transform
    const auto binCount = n / 2 + 1;
    workBuffer = static_cast<double*> (fftw_malloc (sizeof (double) * n));
    spectrum = fftw_malloc (sizeof (fftw_complex) * binCount);
    if (workBuffer == nullptr || spectrum == nullptr)
    {
        release();
        throw std::bad_alloc();
    }

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());
        importBuildWisdom();
        // Measuring overwrites the buffers; they carry no state between transforms anyway.
        forwardPlan = fftw_plan_dft_r2c_1d (static_cast<int> (n), workBuffer, bins (spectrum), FFTW_MEASURE);
        inversePlan = fftw_plan_dft_c2r_1d (static_cast<int> (n), bins (spectrum), workBuffer, FFTW_MEASURE);
    }
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        throw std::bad_alloc();
    }

    size = n;
    inverseScale = 2.0f / static_cast<float> (n);
}

double OouraFFTProcessor::inverseScaleFactor() const
{
    // FFTW's inverse is unscaled (n times the signal); 2/n halved is exactly 1/n for a power of two.
    return static_cast<double> (inverseScale) * 0.5;
}

double OouraFFTProcessor::spectrumScale() const
{
    // Scaling by a power of two is exact and commutes with every rounding of the transform, so for a
    // power-of-two length the spectrum is scaled as it is unpacked, which saves a pass over the output
    // with the same result. Other lengths scale the output, as the arithmetic demands.
    return (size & (size - 1)) == 0 ? inverseScaleFactor() : 1.0;
}

template <typename T>
void OouraFFTProcessor::forwardPacked (T const* source, T* destination)
{
    if (size == 0)
        return;
    runForward (source);

    // Bin k goes to positions 2k and 2k + 1 with its imaginary part negated; the imaginary parts of DC
    // and Nyquist are exactly zero.
    const auto half = size / 2;
    conversions<T>().binsToPacked (bins (spectrum)[0], destination, half + 1);
    destination[1] = T (0);
    destination[size + 1] = T (0);
}

template <typename T>
void OouraFFTProcessor::forwardSplit (T const* source, T* real, T* imag)
{
    if (size == 0)
        return;
    runForward (source);

    const auto half = size / 2;
    conversions<T>().binsToSplit (bins (spectrum)[0], real, imag, half + 1);
    imag[0] = T (0);
    imag[half] = T (0);
}

template <typename T>
void OouraFFTProcessor::runForward (T const* source)
{
    // A double source aligned like the planned buffer is transformed where it lies (the out-of-place
    // real transform leaves its input unchanged); anything else goes through the work buffer.
    if constexpr (std::is_same_v<T, double>)
        if (fftw_alignment_of (const_cast<double*> (source)) == fftw_alignment_of (workBuffer))
        {
            fftw_execute_dft_r2c (static_cast<fftw_plan> (forwardPlan), const_cast<double*> (source), bins (spectrum));
            return;
        }
    conversions<T>().widen (source, workBuffer, size);
    fftw_execute (static_cast<fftw_plan> (forwardPlan));
}

template <typename T>
void OouraFFTProcessor::runInverseScaled (T* destination)
{
    // What the spectrum does not already carry (spectrumScale) is applied to the output.
    const double outputScale = spectrumScale() != 1.0 ? 1.0 : inverseScaleFactor();
    if constexpr (std::is_same_v<T, double>)
        if (fftw_alignment_of (destination) == fftw_alignment_of (workBuffer))
        {
            fftw_execute_dft_c2r (static_cast<fftw_plan> (inversePlan), bins (spectrum), destination);
            if (outputScale != 1.0)
                for (unsigned long j = 0; j < size; ++j)
                    destination[j] *= outputScale;
            return;
        }
    fftw_execute (static_cast<fftw_plan> (inversePlan));
    conversions<T>().narrow (workBuffer, destination, size, outputScale);
}

template <typename T>
void OouraFFTProcessor::inversePacked (T const* source, T* destination)
{
    if (size == 0)
        return;
    // Positions 0 .. n - 1 hold bins 0 .. n/2 - 1 (position 1 is ignored); the Nyquist value is at n.
    auto* X = bins (spectrum);
    const auto half = size / 2;
    const double scale = spectrumScale();
    conversions<T>().packedToBins (source, X[0], half, scale);
    X[0][1] = 0.0;
    X[half][0] = static_cast<double> (source[size]) * scale;
    X[half][1] = 0.0;
    runInverseScaled (destination);
}

template <typename T>
void OouraFFTProcessor::inverseSplit (T* destination, T const* real, T const* imag)
{
    if (size == 0)
        return;
    // imag[0] and imag[n/2] are not read.
    auto* X = bins (spectrum);
    const auto half = size / 2;
    const double scale = spectrumScale();
    X[0][0] = static_cast<double> (real[0]) * scale;
    X[0][1] = 0.0;
    conversions<T>().splitToBins (real + 1, imag + 1, X[1], half - 1, scale);
    X[half][0] = static_cast<double> (real[half]) * scale;
    X[half][1] = 0.0;
    runInverseScaled (destination);
}

void OouraFFTProcessor::fft (float* data)
{
    forwardPacked<float> (data, data);
}
void OouraFFTProcessor::fft (float const* source, float* destination)
{
    forwardPacked (source, destination);
}
void OouraFFTProcessor::fft (float const* source, float* real, float* imag)
{
    forwardSplit (source, real, imag);
}
void OouraFFTProcessor::ifft (float* destination, float const* real, float const* imag)
{
    inverseSplit (destination, real, imag);
}

void OouraFFTProcessor::fft (double* data)
{
    forwardPacked<double> (data, data);
}
void OouraFFTProcessor::fft (double const* source, double* destination)
{
    forwardPacked (source, destination);
}
void OouraFFTProcessor::fft (double const* source, double* real, double* imag)
{
    forwardSplit (source, real, imag);
}
void OouraFFTProcessor::ifft (double* destination, double const* real, double const* imag)
{
    inverseSplit (destination, real, imag);
}

void OouraFFTProcessor::ifft (float* data)
{
    inversePacked<float> (data, data);
}
void OouraFFTProcessor::ifft (float* destination, float const* source)
{
    inversePacked (source, destination);
}
void OouraFFTProcessor::ifft (double* data)
{
    inversePacked<double> (data, data);
}

} // namespace Corvane
