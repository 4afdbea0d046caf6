# Third-party packages from Debian. JUCE itself is found in JuceLib.cmake.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)

pkg_check_modules(FFTW3  REQUIRED IMPORTED_TARGET fftw3)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SOXR   REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)

if(CORVANE_BUILD_TESTS OR CORVANE_FUZZ)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(CORVANE_BUILD_BENCH AND NOT CORVANE_SANITIZE AND NOT CORVANE_TSAN)
    find_package(benchmark REQUIRED)
endif()
