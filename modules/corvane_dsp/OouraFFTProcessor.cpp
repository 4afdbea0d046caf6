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
#include <cmath>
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

// The passes between the caller's layouts and FFTW's are the wrapper's whole cost over the bare transform.
// The transform is a complex one of half the length on the samples read as pairs, z[j] = x[2j] + i x[2j+1],
// so the forward pass widens the samples into complex pairs (nothing to reorder) and a second pass splits
// the bins Z of that transform into the bins X of the real signal as it writes the caller's layout; the
// inverse merges the caller's bins into Z (with the inverse's scale) before the backward transform and
// narrows the pairs it returns. Each pass is one loop written so that the compiler vectorises it; the
// loops are compiled twice, for the baseline instruction set and for AVX2, and the AVX2 set is used where
// the processor has it (usesAvx2). Both sets do the same exact operations in the same order (no fused
// multiply-adds), so the results do not depend on the choice.
#define CORVANE_FFT_LOOP inline __attribute__ ((always_inline))

template <typename T>
CORVANE_FFT_LOOP void widenLoop (const T* __restrict source, double* __restrict destination, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        destination[j] = static_cast<double> (source[j]);
}

template <typename T>
CORVANE_FFT_LOOP void narrowLoop (const double* __restrict source, T* __restrict destination, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
        destination[j] = static_cast<T> (source[j]);
}

// Two- and four-lane vectors (GCC/Clang vector extensions). They compile to whatever the instruction set
// of the calling loop offers (SSE2 registers, or AVX registers with 128-bit halves loaded and stored
// directly). Vectors travel by reference: passing 32-byte vectors by value would depend on the
// instruction set.
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float2 __attribute__ ((vector_size (8)));
typedef float Float4 __attribute__ ((vector_size (16)));

template <typename T>
struct Lanes;
template <>
struct Lanes<double>
{
    using Two = Double2;
    using Four = Double4;
};
template <>
struct Lanes<float>
{
    using Two = Float2;
    using Four = Float4;
};

template <typename V, typename T>
CORVANE_FFT_LOOP void load (V& v, const T* p)
{
    std::memcpy (&v, p, sizeof (v));
}

template <typename T, typename V>
CORVANE_FFT_LOOP void store (T* p, const V& v)
{
    std::memcpy (p, &v, sizeof (v));
}

/** Bin k of interleaved (re, im) values. */
template <typename T>
CORVANE_FFT_LOOP void loadBin (Double2& bin, const T* values, std::size_t k)
{
    typename Lanes<T>::Two v;
    load (v, values + 2 * k);
    bin = __builtin_convertvector (v, Double2);
}

template <typename T>
CORVANE_FFT_LOOP void storeBin (T* values, std::size_t k, const Double2& bin)
{
    store (values + 2 * k, __builtin_convertvector (bin, typename Lanes<T>::Two));
}

/** Bin index j of a group of four: k + j, or k - j for a descending group. */
CORVANE_FFT_LOOP std::size_t binOf (std::size_t k, bool descending, std::size_t j)
{
    return descending ? k - j : k + j;
}

/** Four bins of interleaved (re, im) values, k .. k + 3 or k .. k - 3, as real lanes and imaginary lanes.
    Bins two apart share a vector first, so that AVX splits them with one unpack per vector. */
template <typename T>
CORVANE_FFT_LOOP void loadInterleaved (const T* values, std::size_t k, bool descending, Double4& re, Double4& im)
{
    Double2 b0, b1, b2, b3;
    loadBin (b0, values, binOf (k, descending, 0));
    loadBin (b1, values, binOf (k, descending, 1));
    loadBin (b2, values, binOf (k, descending, 2));
    loadBin (b3, values, binOf (k, descending, 3));
    const Double4 even = __builtin_shufflevector (b0, b2, 0, 1, 2, 3); // bins 0 and 2
    const Double4 odd = __builtin_shufflevector (b1, b3, 0, 1, 2, 3);  // bins 1 and 3
    re = __builtin_shufflevector (even, odd, 0, 4, 2, 6);
    im = __builtin_shufflevector (even, odd, 1, 5, 3, 7);
}

template <typename T>
CORVANE_FFT_LOOP void storeInterleaved (T* values, std::size_t k, bool descending, const Double4& re, const Double4& im)
{
    const Double4 even = __builtin_shufflevector (re, im, 0, 4, 2, 6); // bins 0 and 2
    const Double4 odd = __builtin_shufflevector (re, im, 1, 5, 3, 7);  // bins 1 and 3
    storeBin (values, binOf (k, descending, 0), __builtin_shufflevector (even, even, 0, 1));
    storeBin (values, binOf (k, descending, 1), __builtin_shufflevector (odd, odd, 0, 1));
    storeBin (values, binOf (k, descending, 2), __builtin_shufflevector (even, even, 2, 3));
    storeBin (values, binOf (k, descending, 3), __builtin_shufflevector (odd, odd, 2, 3));
}

/** Four values of one array, k .. k + 3 or k .. k - 3. */
template <typename T>
CORVANE_FFT_LOOP void loadLanes (const T* values, std::size_t k, bool descending, Double4& v)
{
    typename Lanes<T>::Four x;
    load (x, values + (descending ? k - 3 : k));
    if (descending)
        x = __builtin_shufflevector (x, x, 3, 2, 1, 0);
    v = __builtin_convertvector (x, Double4);
}

template <typename T>
CORVANE_FFT_LOOP void storeLanes (T* values, std::size_t k, bool descending, const Double4& v)
{
    auto x = __builtin_convertvector (v, typename Lanes<T>::Four);
    if (descending)
        x = __builtin_shufflevector (x, x, 3, 2, 1, 0);
    store (values + (descending ? k - 3 : k), x);
}

/** Groups of four values of one array, in the generic vector code. */
struct GenericLaneAccess
{
    template <typename T>
    CORVANE_FFT_LOOP static void load (const T* values, std::size_t k, bool descending, Double4& v)
    {
        loadLanes (values, k, descending, v);
    }
    template <typename T>
    CORVANE_FFT_LOOP static void store (T* values, std::size_t k, bool descending, const Double4& v)
    {
        storeLanes (values, k, descending, v);
    }
};

/** The split layout: real and imaginary parts in two arrays (T const for the inverse's input); groups of
    four values go through LaneAccess. */
template <typename T, typename LaneAccess = GenericLaneAccess>
struct SplitBins
{
    T* real;
    T* imag;

    CORVANE_FFT_LOOP void load (std::size_t k, bool descending, Double4& re, Double4& im) const
    {
        LaneAccess::load (real, k, descending, re);
        LaneAccess::load (imag, k, descending, im);
    }
    CORVANE_FFT_LOOP void store (std::size_t k, bool descending, const Double4& re, const Double4& im) const
    {
        LaneAccess::store (real, k, descending, re);
        LaneAccess::store (imag, k, descending, im);
    }
    CORVANE_FFT_LOOP void load (std::size_t k, double& re, double& im) const
    {
        re = static_cast<double> (real[k]);
        im = static_cast<double> (imag[k]);
    }
    CORVANE_FFT_LOOP void store (std::size_t k, double re, double im) const
    {
        real[k] = static_cast<T> (re);
        imag[k] = static_cast<T> (im);
    }
    CORVANE_FFT_LOOP double loadReal (std::size_t k) const { return static_cast<double> (real[k]); }
    /** A bin whose imaginary part is 0 (DC and Nyquist). */
    CORVANE_FFT_LOOP void storeReal (std::size_t k, double re) const
    {
        real[k] = static_cast<T> (re);
        imag[k] = T (0);
    }
};

/** The packed layout: bin k at positions 2k and 2k + 1, the imaginary part negated. */
template <typename T>
struct PackedBins
{
    T* values;

    CORVANE_FFT_LOOP void load (std::size_t k, bool descending, Double4& re, Double4& im) const
    {
        loadInterleaved (values, k, descending, re, im);
        im = -im;
    }
    CORVANE_FFT_LOOP void store (std::size_t k, bool descending, const Double4& re, const Double4& im) const
    {
        storeInterleaved (values, k, descending, re, -im);
    }
    CORVANE_FFT_LOOP void load (std::size_t k, double& re, double& im) const
    {
        re = static_cast<double> (values[2 * k]);
        im = -static_cast<double> (values[2 * k + 1]);
    }
    CORVANE_FFT_LOOP void store (std::size_t k, double re, double im) const
    {
        values[2 * k] = static_cast<T> (re);
        values[2 * k + 1] = static_cast<T> (-im);
    }
    CORVANE_FFT_LOOP double loadReal (std::size_t k) const { return static_cast<double> (values[2 * k]); }
    CORVANE_FFT_LOOP void storeReal (std::size_t k, double re) const
    {
        values[2 * k] = static_cast<T> (re);
        values[2 * k + 1] = T (0);
    }
};

/** The half-length transform's bins: interleaved (re, im) doubles. */
struct ComplexBins
{
    double* values;

    CORVANE_FFT_LOOP void load (std::size_t k, bool descending, Double4& re, Double4& im) const
    {
        loadInterleaved (values, k, descending, re, im);
    }
    CORVANE_FFT_LOOP void store (std::size_t k, bool descending, const Double4& re, const Double4& im) const
    {
        storeInterleaved (values, k, descending, re, im);
    }
    CORVANE_FFT_LOOP void load (std::size_t k, double& re, double& im) const
    {
        re = values[2 * k];
        im = values[2 * k + 1];
    }
    CORVANE_FFT_LOOP void store (std::size_t k, double re, double im) const
    {
        values[2 * k] = re;
        values[2 * k + 1] = im;
    }
};

/** One pair of bins k and m - k of the real signal (m = n/2) from the half-length transform's bins
    A = Z[k] = (ar, ai) and Z[m - k] = (br, bi). With B = conj Z[m - k], the even samples' transform is
    E = (A + B)/2 and the odd samples' O = (A - B)/(2i); then X[k] = E + W^k O and X[m - k] = conj (E - W^k O),
    W = e^(-2 pi i / n). c and s are cos and sin of 2 pi k / n, halved (the 1/2 of O). Lanes or scalars. */
template <typename V>
CORVANE_FFT_LOOP void splitPair (const V& ar, const V& ai, const V& br, const V& bi, const V& c, const V& s, V& xr, V& xi,
                                 V& yr, V& yi)
{
    const V er = (ar + br) * 0.5;
    const V ei = (ai - bi) * 0.5;
    const V p = ai + bi; // -i (A - B) = p + i q
    const V q = br - ar;
    const V tr = c * p + s * q; // W^k O
    const V ti = c * q - s * p;
    xr = er + tr;
    xi = ei + ti;
    yr = er - tr;
    yi = ti - ei;
}

/** The inverse of splitPair, scaled: from X[k] = (xr, xi) and X[m - k] = (yr, yi), Z[k] = E + i O and
    Z[m - k] = conj (E - i O) with E = (X[k] + conj X[m - k])/2 and O = conj (W^k) (X[k] - conj X[m - k])/2,
    all times 2/n, so that the unscaled backward transform of length m gives the sample pairs back.
    scale is 1/n; c and s are the halved cosine and sine (times 2 scale: cos/n, sin/n). */
template <typename V>
CORVANE_FFT_LOOP void mergePair (const V& xr, const V& xi, const V& yr, const V& yi, const V& c, const V& s, double scale,
                                 V& ar, V& ai, V& br, V& bi)
{
    const double twice = scale + scale;
    const V er = (xr + yr) * scale;
    const V ei = (xi - yi) * scale;
    const V fr = xr - yr;
    const V fi = xi + yi;
    const V cw = c * twice;
    const V sw = s * twice;
    const V orr = cw * fr - sw * fi; // O
    const V oi = cw * fi + sw * fr;
    ar = er - oi;
    ai = ei + orr;
    br = er + oi;
    bi = orr - ei;
}

/** Runs kernel over the pairs of bins k and m - k, k = 1 .. m/2, reading them from in and writing the
    results to out: four pairs k .. k + 3 (with m - k .. m - k - 3) at a time in vectors, then the rest one
    by one. kernel (x[k], x[m - k], c, s, y[k], y[m - k]) takes each bin as real and imaginary parts and
    the halved cosine and sine of 2 pi k / n from twiddles (m/2 + 1 cosines, then as many sines). A
    middle bin (k = m - k) is a pair of itself, written twice with the same value. */
template <typename In, typename Out, typename Kernel>
CORVANE_FFT_LOOP void pairPass (const In& in, const Out& out, std::size_t m, const double* twiddles, Kernel&& kernel)
{
    const std::size_t last = m / 2;
    const double* cosines = twiddles;
    const double* sines = twiddles + last + 1;
    std::size_t k = 1;
    for (; k + 3 <= last; k += 4)
    {
        Double4 xr, xi, yr, yi, c, s, ar, ai, br, bi;
        in.load (k, false, xr, xi);
        in.load (m - k, true, yr, yi);
        load (c, cosines + k);
        load (s, sines + k);
        kernel (xr, xi, yr, yi, c, s, ar, ai, br, bi);
        out.store (k, false, ar, ai);
        out.store (m - k, true, br, bi);
    }
    for (; k <= last; ++k)
    {
        double xr, xi, yr, yi, ar, ai, br, bi;
        in.load (k, xr, xi);
        in.load (m - k, yr, yi);
        kernel (xr, xi, yr, yi, cosines[k], sines[k], ar, ai, br, bi);
        out.store (k, ar, ai);
        out.store (m - k, br, bi);
    }
}

/** Writes the n/2 + 1 bins of the real signal into out from the m = n/2 interleaved bins of the half-length
    transform. */
template <typename Complex, typename Bins>
CORVANE_FFT_LOOP void splitLoop (const Complex& spectrum, const double* twiddles, std::size_t m, const Bins& out)
{
    const double* z = spectrum.values;
    out.storeReal (0, z[0] + z[1]);
    out.storeReal (m, z[0] - z[1]);
    pairPass (spectrum, out, m, twiddles, [] (auto&&... bins) __attribute__ ((always_inline)) { splitPair (bins...); });
}

/** The inverse of splitLoop: the m = n/2 interleaved bins for the backward half-length transform from the
    n/2 + 1 bins in in (the imaginary parts of DC and Nyquist are not read), times scale (1/n): their
    transform then holds the samples. */
template <typename Complex, typename Bins>
CORVANE_FFT_LOOP void mergeLoop (const Bins& in, const double* twiddles, std::size_t m, double scale, const Complex& spectrum)
{
    double* z = spectrum.values;
    const double dc = in.loadReal (0);
    const double nyquist = in.loadReal (m);
    z[0] = (dc + nyquist) * scale;
    z[1] = (dc - nyquist) * scale;
    pairPass (in, spectrum, m, twiddles,
              [scale] (const auto& xr, const auto& xi, const auto& yr, const auto& yi, const auto& c, const auto& s, auto& ar,
                       auto& ai, auto& br, auto& bi) __attribute__ ((always_inline))
              { mergePair (xr, xi, yr, yi, c, s, scale, ar, ai, br, bi); });
}

template <typename T>
struct Passes
{
    void (*widen) (const T*, double*, std::size_t);
    void (*narrow) (const double*, T*, std::size_t);
    void (*toSplit) (const double*, const double*, std::size_t, T*, T*);
    void (*toPacked) (const double*, const double*, std::size_t, T*);
    void (*fromSplit) (const T*, const T*, const double*, std::size_t, double, double*);
    void (*fromPacked) (const T*, const double*, std::size_t, double, double*);
};

/** The layouts of the baseline passes: the generic vector code above. */
template <typename T>
struct GenericLayouts
{
    using Complex = ComplexBins;
    using Split = SplitBins<T>;
    using SplitInput = SplitBins<const T>;
    using Packed = PackedBins<T>;
    using PackedInput = PackedBins<const T>;
};

#define CORVANE_FFT_PASS_SET(Name, Layouts, ...)                                                                      \
    template <typename T>                                                                                              \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using L = Layouts<T>;                                                                                          \
        __VA_ARGS__ static void widen (const T* s, double* d, std::size_t n) { widenLoop (s, d, n); }                  \
        __VA_ARGS__ static void narrow (const double* s, T* d, std::size_t n) { narrowLoop (s, d, n); }                \
        __VA_ARGS__ static void toSplit (const double* z, const double* w, std::size_t m, T* r, T* i)                  \
        {                                                                                                              \
            splitLoop (typename L::Complex {const_cast<double*> (z)}, w, m, typename L::Split {r, i});                 \
        }                                                                                                              \
        __VA_ARGS__ static void toPacked (const double* z, const double* w, std::size_t m, T* p)                       \
        {                                                                                                              \
            splitLoop (typename L::Complex {const_cast<double*> (z)}, w, m, typename L::Packed {p});                   \
        }                                                                                                              \
        __VA_ARGS__ static void fromSplit (const T* r, const T* i, const double* w, std::size_t m, double g, double* z) \
        {                                                                                                              \
            mergeLoop (typename L::SplitInput {r, i}, w, m, g, typename L::Complex {z});                               \
        }                                                                                                              \
        __VA_ARGS__ static void fromPacked (const T* p, const double* w, std::size_t m, double g, double* z)           \
        {                                                                                                              \
            mergeLoop (typename L::PackedInput {p}, w, m, g, typename L::Complex {z});                                 \
        }                                                                                                              \
        static constexpr Passes<T> set {widen, narrow, toSplit, toPacked, fromSplit, fromPacked};                      \
    };

CORVANE_FFT_PASS_SET (BaselinePasses, GenericLayouts)

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 passes: the generic loops with the interleaved and the float split layouts in AVX by hand, so
// that a group of four bins costs one unpack per vector and whole-register conversions. These layout
// functions carry the AVX2 target, so they are not forced inline; the pass functions flatten every call
// into themselves instead.
#define CORVANE_FFT_AVX2 __attribute__ ((target ("avx2")))

/** A generic interleaved layout (ComplexBins, or PackedBins with its imaginary parts negated) with its
    groups of four bins k .. k +- 3 loaded and stored in AVX. Bins two apart are loaded into one register
    (lower and upper half), so one unpack per register splits them into real and imaginary lanes. */
template <typename Base, bool negated>
struct Avx2Interleaved : Base
{
    using Base::load;
    using Base::store;

    CORVANE_FFT_AVX2 static __m256d pair (const double* lower, const double* upper)
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (lower)), _mm_loadu_pd (upper), 1);
    }
    CORVANE_FFT_AVX2 void load (std::size_t k, bool descending, Double4& re, Double4& im) const
    {
        const auto at = [this, k, descending] (std::size_t j) { return this->values + 2 * binOf (k, descending, j); };
        const __m256d even = pair (at (0), at (2));
        const __m256d odd = pair (at (1), at (3));
        re = Double4 (_mm256_unpacklo_pd (even, odd));
        const __m256d imaginary = _mm256_unpackhi_pd (even, odd);
        im = Double4 (negated ? _mm256_xor_pd (imaginary, _mm256_set1_pd (-0.0)) : imaginary);
    }
    CORVANE_FFT_AVX2 void store (std::size_t k, bool descending, const Double4& re, const Double4& im) const
    {
        const __m256d imaginary = negated ? _mm256_xor_pd (__m256d (im), _mm256_set1_pd (-0.0)) : __m256d (im);
        const __m256d even = _mm256_unpacklo_pd (__m256d (re), imaginary);
        const __m256d odd = _mm256_unpackhi_pd (__m256d (re), imaginary);
        const auto at = [this, k, descending] (std::size_t j) { return this->values + 2 * binOf (k, descending, j); };
        _mm_storeu_pd (at (0), _mm256_castpd256_pd128 (even));
        _mm_storeu_pd (at (1), _mm256_castpd256_pd128 (odd));
        _mm_storeu_pd (at (2), _mm256_extractf128_pd (even, 1));
        _mm_storeu_pd (at (3), _mm256_extractf128_pd (odd, 1));
    }
};

/** Four floats of one array, k .. k + 3 or k .. k - 3, widened to double lanes (and back) in AVX. */
struct Avx2FloatLaneAccess
{
    CORVANE_FFT_AVX2 static void load (const float* values, std::size_t k, bool descending, Double4& v)
    {
        __m128 x = _mm_loadu_ps (values + (descending ? k - 3 : k));
        if (descending)
            x = _mm_permute_ps (x, 0x1b);
        v = Double4 (_mm256_cvtps_pd (x));
    }
    CORVANE_FFT_AVX2 static void store (float* values, std::size_t k, bool descending, const Double4& v)
    {
        __m128 x = _mm256_cvtpd_ps (__m256d (v));
        if (descending)
            x = _mm_permute_ps (x, 0x1b);
        _mm_storeu_ps (values + (descending ? k - 3 : k), x);
    }
};

template <typename T>
struct Avx2Layouts;
template <>
struct Avx2Layouts<float> : GenericLayouts<float>
{
    using Complex = Avx2Interleaved<ComplexBins, false>;
    using Split = SplitBins<float, Avx2FloatLaneAccess>;
    using SplitInput = SplitBins<const float, Avx2FloatLaneAccess>;
};
template <>
struct Avx2Layouts<double> : GenericLayouts<double>
{
    using Complex = Avx2Interleaved<ComplexBins, false>;
    using Packed = Avx2Interleaved<PackedBins<double>, true>;
    using PackedInput = Avx2Interleaved<PackedBins<const double>, true>;
};

CORVANE_FFT_PASS_SET (Avx2Passes, Avx2Layouts, __attribute__ ((target ("avx2"), flatten)))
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
const Passes<T>& passes()
{
#if defined(__x86_64__) || defined(__i386__)
    if (OouraFFTProcessor::usesAvx2())
        return Avx2Passes<T>::set;
#endif
    return BaselinePasses<T>::set;
}

fftw_complex* complexView (void* values)
{
    return static_cast<fftw_complex*> (values);
}

fftw_complex* complexView (const double* values)
{
    // FFTW's execute functions take non-const arrays; the out-of-place forward transform only reads them.
    return reinterpret_cast<fftw_complex*> (const_cast<double*> (values));
}

/** cos and sin of 2 pi k / n, halved, for k = 0 .. n/4: computed in long double and rounded once; past
    pi/4 through the complementary angle, so that k = n/4 gives exactly 0 and 1/2. */
void fillTwiddles (double* twiddles, unsigned long n)
{
    const std::size_t last = n / 4;
    const long double pi = 3.141592653589793238462643383279502884L;
    for (std::size_t k = 0; k <= last; ++k)
    {
        const bool complementary = n % 4 == 0 && 8 * k > n;
        const auto j = complementary ? n / 4 - k : k;
        const long double angle = 2.0L * pi * static_cast<long double> (j) / static_cast<long double> (n);
        const long double c = std::cos (angle), s = std::sin (angle);
        twiddles[k] = static_cast<double> (0.5L * (complementary ? s : c));
        twiddles[last + 1 + k] = static_cast<double> (0.5L * (complementary ? c : s));
    }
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
    , twiddles (std::exchange (other.twiddles, nullptr))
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
        twiddles = std::exchange (other.twiddles, nullptr);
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
    fftw_free (twiddles);
    workBuffer = nullptr;
    spectrum = nullptr;
    twiddles = nullptr;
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
    const auto half = n / 2;
    workBuffer = static_cast<double*> (fftw_malloc (sizeof (fftw_complex) * half));
    spectrum = fftw_malloc (sizeof (fftw_complex) * half);
    twiddles = static_cast<double*> (fftw_malloc (sizeof (double) * 2 * (n / 4 + 1)));
    if (workBuffer == nullptr || spectrum == nullptr || twiddles == nullptr)
    {
        release();
        throw std::bad_alloc();
    }
    fillTwiddles (twiddles, n);

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());
        importBuildWisdom();
        // Measuring overwrites the buffers; they carry no state between transforms anyway.
        forwardPlan = fftw_plan_dft_1d (static_cast<int> (half), complexView (workBuffer), complexView (spectrum), FFTW_FORWARD,
                                        FFTW_MEASURE);
        inversePlan = fftw_plan_dft_1d (static_cast<int> (half), complexView (spectrum), complexView (workBuffer), FFTW_BACKWARD,
                                        FFTW_MEASURE);
    }
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        throw std::bad_alloc();
    }

    size = n;
    inverseScale = 2.0f / static_cast<float> (n);
}

double OouraFFTProcessor::inverseFactor() const
{
    // The backward transform is unscaled; 1/n (exact for a power of two) with the merge's own halving.
    return 1.0 / static_cast<double> (size);
}

template <typename T>
void OouraFFTProcessor::runForward (T const* source)
{
    // Samples in double aligned like the planned buffer are transformed where they lie (the out-of-place
    // complex transform leaves its input unchanged); anything else goes through the work buffer.
    if constexpr (std::is_same_v<T, double>)
        if (fftw_alignment_of (const_cast<double*> (source)) == fftw_alignment_of (workBuffer))
        {
            fftw_execute_dft (static_cast<fftw_plan> (forwardPlan), complexView (source), complexView (spectrum));
            return;
        }
    passes<T>().widen (source, workBuffer, size);
    fftw_execute (static_cast<fftw_plan> (forwardPlan));
}

template <typename T>
void OouraFFTProcessor::runInverse (T* destination)
{
    if constexpr (std::is_same_v<T, double>)
        if (fftw_alignment_of (destination) == fftw_alignment_of (workBuffer))
        {
            fftw_execute_dft (static_cast<fftw_plan> (inversePlan), complexView (spectrum), complexView (destination));
            return;
        }
    fftw_execute (static_cast<fftw_plan> (inversePlan));
    passes<T>().narrow (workBuffer, destination, size);
}

// Each form: the half-length transform, then one pass into the caller's layout; or one pass out of the
// caller's layout, then the backward transform.
void OouraFFTProcessor::fft (float* data)
{
    fft (data, data);
}
void OouraFFTProcessor::fft (float const* source, float* destination)
{
    if (size == 0)
        return;
    runForward (source);
    passes<float>().toPacked (static_cast<const double*> (spectrum), twiddles, size / 2, destination);
}
void OouraFFTProcessor::fft (float const* source, float* real, float* imag)
{
    if (size == 0)
        return;
    runForward (source);
    passes<float>().toSplit (static_cast<const double*> (spectrum), twiddles, size / 2, real, imag);
}
void OouraFFTProcessor::ifft (float* destination, float const* real, float const* imag)
{
    if (size == 0)
        return;
    passes<float>().fromSplit (real, imag, twiddles, size / 2, inverseFactor(), static_cast<double*> (spectrum));
    runInverse (destination);
}

void OouraFFTProcessor::fft (double* data)
{
    fft (data, data);
}
void OouraFFTProcessor::fft (double const* source, double* destination)
{
    if (size == 0)
        return;
    runForward (source);
    passes<double>().toPacked (static_cast<const double*> (spectrum), twiddles, size / 2, destination);
}
void OouraFFTProcessor::fft (double const* source, double* real, double* imag)
{
    if (size == 0)
        return;
    runForward (source);
    passes<double>().toSplit (static_cast<const double*> (spectrum), twiddles, size / 2, real, imag);
}
void OouraFFTProcessor::ifft (double* destination, double const* real, double const* imag)
{
    if (size == 0)
        return;
    passes<double>().fromSplit (real, imag, twiddles, size / 2, inverseFactor(), static_cast<double*> (spectrum));
    runInverse (destination);
}

void OouraFFTProcessor::ifft (float* data)
{
    ifft (data, data);
}
void OouraFFTProcessor::ifft (float* destination, float const* source)
{
    if (size == 0)
        return;
    passes<float>().fromPacked (source, twiddles, size / 2, inverseFactor(), static_cast<double*> (spectrum));
    runInverse (destination);
}
void OouraFFTProcessor::ifft (double* data)
{
    if (size == 0)
        return;
    passes<double>().fromPacked (data, twiddles, size / 2, inverseFactor(), static_cast<double*> (spectrum));
    runInverse (data);
}

} // namespace Corvane
