# Power-pentode curve tables of every amplifier model: a DC operating-point sweep of each output stage with
# the circuit library's own pentode laws. Produces the static library corvanelib_pentode_curves:
#   <pentode_curves/UberschallCurves.h>, Jcm800Curves.h, Plexi1987Curves.h, SuperReverbCurves.h,
#   BassmanCurves.h, AmpegSVTCurves.h (namespaces CorvaneLib::<Model>Curves)
add_executable(pentode_curve_generator ${CMAKE_CURRENT_LIST_DIR}/PentodeCurveGenerator.cpp)
target_link_libraries(pentode_curve_generator PRIVATE corvanelib_framework corvane_warnings)

set(PENTODE_CURVES_ROOT ${CMAKE_BINARY_DIR}/generated/pentode_curves_root)
set(PENTODE_CURVES_DIR ${PENTODE_CURVES_ROOT}/pentode_curves)
set(PENTODE_CURVES_SOURCES "")
set(PENTODE_CURVES_OUTPUTS "")
foreach(model Uberschall Jcm800 Plexi1987 SuperReverb Bassman AmpegSVT)
    list(APPEND PENTODE_CURVES_SOURCES ${PENTODE_CURVES_DIR}/${model}Curves.cpp)
    list(APPEND PENTODE_CURVES_OUTPUTS ${PENTODE_CURVES_DIR}/${model}Curves.h ${PENTODE_CURVES_DIR}/${model}Curves.cpp)
endforeach()
add_custom_command(
    OUTPUT ${PENTODE_CURVES_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PENTODE_CURVES_DIR}
    COMMAND pentode_curve_generator ${PENTODE_CURVES_DIR}
    DEPENDS pentode_curve_generator
    COMMENT "Sweeping the power-pentode curve tables")

add_library(corvanelib_pentode_curves STATIC ${PENTODE_CURVES_SOURCES})
target_include_directories(corvanelib_pentode_curves PUBLIC ${PENTODE_CURVES_ROOT})
# Large constant tables: no optimisation needed, and it keeps the compile short.
set_source_files_properties(${PENTODE_CURVES_SOURCES} PROPERTIES COMPILE_OPTIONS "-O0;-g0")
