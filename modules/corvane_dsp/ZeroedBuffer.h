#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
    #include <sys/mman.h>
    #define CORVANE_ZEROED_BUFFER_PAGES 1
#else
    #define CORVANE_ZEROED_BUFFER_PAGES 0
#endif

namespace Corvane
{

/** An owned array of n zeroed values of a trivial type, for long sample memories.

    Large arrays (from largeBytes on) are taken straight from the system as fresh anonymous pages: they read
    as zero without being written, and a page becomes resident only when something is first written to
    it. A long delay line that is never switched on, or whose far end is never reached, then costs no
    memory, where zeroing the array up front would have made all of it resident at once. Such arrays are
    kept out of transparent huge pages, so a first write costs one small page of the kernel's zeroing,
    never a whole huge page. Smaller arrays come zeroed from the heap.

    Move-only; an empty buffer (size 0) holds no memory. */
template <typename T>
class ZeroedBuffer
{
    static_assert (std::is_trivial_v<T>, "zeroed bytes must be a valid value of T");

public:
    /** From this many bytes on, the array is taken as fresh pages. */
    static constexpr size_t largeBytes = 64 * 1024;

    ZeroedBuffer() = default;

    /** When the memory becomes resident: as each page is first written, or all of it at once here (every
        page written), for arrays written from the audio thread at places nobody can foresee, where a first
        write must not cost a page fault. */
    enum class Pages
    {
        onFirstWrite,
        now
    };

    /** n zeroed values (n of 0 holds nothing). Throws std::bad_alloc when the memory cannot be had. */
    explicit ZeroedBuffer (size_t n, Pages pages = Pages::onFirstWrite)
        : count (n)
    {
        allocate (n);
        if (pages == Pages::now)
            makeResident();
    }

    ~ZeroedBuffer() { release(); }

    ZeroedBuffer (ZeroedBuffer&& other) noexcept { takeFrom (other); }
    ZeroedBuffer& operator= (ZeroedBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            takeFrom (other);
        }
        return *this;
    }

    ZeroedBuffer (const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator= (const ZeroedBuffer&) = delete;

    T* get() const { return values; }
    T& operator[] (size_t i) const { return values[i]; }
    size_t size() const { return count; }

    /** Whether the array lives in pages of its own (resident only where written). */
    bool isPaged() const { return mapped; }

private:
    /** Writes a zero into every page of the array. The memory already reads as zero, but neither fresh pages
        nor the heap's fresh memory (calloc leaves memory it got from the system as it is) are resident until
        written; and a plain memset of calloc'd memory is one the compiler may drop, so the writes are
        volatile. */
    void makeResident()
    {
        if (values == nullptr)
            return;
        constexpr size_t smallestPage = 4096;
        auto* const b = reinterpret_cast<volatile unsigned char*> (values);
        for (size_t offset = 0; offset < bytes; offset += smallestPage)
            b[offset] = 0;
        b[bytes - 1] = 0;
    }

    void allocate (size_t n)
    {
        if (n == 0)
            return;
        if (n > static_cast<size_t> (-1) / sizeof (T))
            throw std::bad_alloc();
        bytes = n * sizeof (T);
#if CORVANE_ZEROED_BUFFER_PAGES
        if (bytes >= largeBytes)
        {
            void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
    #ifdef MADV_NOHUGEPAGE
            ::madvise (p, bytes, MADV_NOHUGEPAGE); // advice only: a refusal changes nothing here
    #endif
            values = static_cast<T*> (p);
            mapped = true;
            return;
        }
#endif
        values = static_cast<T*> (std::calloc (n, sizeof (T)));
        if (values == nullptr)
            throw std::bad_alloc();
    }

    void release()
    {
        if (values == nullptr)
            return;
#if CORVANE_ZEROED_BUFFER_PAGES
        if (mapped)
            ::munmap (values, bytes);
        else
#endif
            std::free (values);
        values = nullptr;
        count = bytes = 0;
        mapped = false;
    }

    void takeFrom (ZeroedBuffer& other)
    {
        values = std::exchange (other.values, nullptr);
        count = std::exchange (other.count, 0);
        bytes = std::exchange (other.bytes, 0);
        mapped = std::exchange (other.mapped, false);
    }

    T* values = nullptr;
    size_t count = 0;
    size_t bytes = 0;
    bool mapped = false;
};

} // namespace Corvane
