// The layout conversions around the transforms are plain loops that only vectorise fully at -O3.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <corvane_dsp/OouraFFTProcessor.h>

#include <fftw3.h>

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

fftw_complex* bins (void* spectrum)
{
    return static_cast<fftw_complex*> (spectrum);
}
} // namespace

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

    const auto* X = bins (spectrum);
    const auto half = size / 2;
    destination[0] = static_cast<T> (X[0][0]);
    destination[1] = T (0);
    for (unsigned long k = 1; k < half; ++k)
    {
        destination[2 * k] = static_cast<T> (X[k][0]);
        destination[2 * k + 1] = static_cast<T> (-X[k][1]);
    }
    destination[size] = static_cast<T> (X[half][0]);
    destination[size + 1] = T (0);
}

template <typename T>
void OouraFFTProcessor::forwardSplit (T const* source, T* real, T* imag)
{
    if (size == 0)
        return;
    runForward (source);

    const auto* X = bins (spectrum);
    const auto half = size / 2;
    for (unsigned long k = 0; k <= half; ++k)
    {
        real[k] = static_cast<T> (X[k][0]);
        imag[k] = static_cast<T> (X[k][1]);
    }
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
    for (unsigned long j = 0; j < size; ++j)
        workBuffer[j] = static_cast<double> (source[j]);
    fftw_execute (static_cast<fftw_plan> (forwardPlan));
}

template <typename T>
void OouraFFTProcessor::runInverseScaled (T* destination)
{
    // What the spectrum does not already carry (spectrumScale) is applied to the output.
    const bool scaled = spectrumScale() != 1.0;
    const double scale = inverseScaleFactor();
    if constexpr (std::is_same_v<T, double>)
        if (fftw_alignment_of (destination) == fftw_alignment_of (workBuffer))
        {
            fftw_execute_dft_c2r (static_cast<fftw_plan> (inversePlan), bins (spectrum), destination);
            if (! scaled)
                for (unsigned long j = 0; j < size; ++j)
                    destination[j] *= scale;
            return;
        }
    fftw_execute (static_cast<fftw_plan> (inversePlan));
    if (scaled)
        for (unsigned long j = 0; j < size; ++j)
            destination[j] = static_cast<T> (workBuffer[j]);
    else
        for (unsigned long j = 0; j < size; ++j)
            destination[j] = static_cast<T> (workBuffer[j] * scale);
}

template <typename T>
void OouraFFTProcessor::inversePacked (T const* source, T* destination)
{
    if (size == 0)
        return;
    auto* X = bins (spectrum);
    const auto half = size / 2;
    const double scale = spectrumScale();
    X[0][0] = static_cast<double> (source[0]) * scale;
    X[0][1] = 0.0;
    for (unsigned long k = 1; k < half; ++k)
    {
        X[k][0] = static_cast<double> (source[2 * k]) * scale;
        X[k][1] = -static_cast<double> (source[2 * k + 1]) * scale;
    }
    X[half][0] = static_cast<double> (source[size]) * scale;
    X[half][1] = 0.0;
    runInverseScaled (destination);
}

template <typename T>
void OouraFFTProcessor::inverseSplit (T* destination, T const* real, T const* imag)
{
    if (size == 0)
        return;
    auto* X = bins (spectrum);
    const auto half = size / 2;
    const double scale = spectrumScale();
    X[0][0] = static_cast<double> (real[0]) * scale;
    X[0][1] = 0.0;
    for (unsigned long k = 1; k < half; ++k)
    {
        X[k][0] = static_cast<double> (real[k]) * scale;
        X[k][1] = static_cast<double> (imag[k]) * scale;
    }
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
