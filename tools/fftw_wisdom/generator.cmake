# FFTW wisdom for the real FFT wrapper of corvane_dsp, measured at build time on the building machine.
# Produces the static library corvane_fftw_wisdom (Corvane::fftwRealTransformWisdom).
add_executable(fftw_wisdom_generator ${CMAKE_CURRENT_LIST_DIR}/FFTWWisdomGenerator.cpp)
target_link_libraries(fftw_wisdom_generator PRIVATE PkgConfig::FFTW3)

set(FFTW_WISDOM_DIR ${CMAKE_BINARY_DIR}/generated/fftw_wisdom)
add_custom_command(
    OUTPUT ${FFTW_WISDOM_DIR}/FFTWWisdom.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FFTW_WISDOM_DIR}
    COMMAND fftw_wisdom_generator ${FFTW_WISDOM_DIR}/FFTWWisdom.cpp
    DEPENDS fftw_wisdom_generator
    COMMENT "Measuring FFTW plans for the real FFT wrapper")
add_library(corvane_fftw_wisdom STATIC ${FFTW_WISDOM_DIR}/FFTWWisdom.cpp)
set_target_properties(corvane_fftw_wisdom PROPERTIES POSITION_INDEPENDENT_CODE ON)
