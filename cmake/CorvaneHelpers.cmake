# Helpers that keep each library, test, benchmark and fuzzer declaration to a few lines.
# Sources are collected from the folder, so adding a .cpp needs no CMake edit.

# Warnings for the project's own code (JUCE keeps its own flags).
add_library(corvane_warnings INTERFACE)
target_compile_options(corvane_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

function(_corvane_collect out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvane_add_library(<name> DIR <source dir> [INCLUDE <include root>...] [JUCE] [DEPS <targets>...])
# A library without JUCE is also built in the sanitizer and fuzzing configurations.
function(corvane_add_library name)
    cmake_parse_arguments(A "JUCE" "DIR" "INCLUDE;DEPS" ${ARGN})
    if(A_JUCE AND NOT CORVANE_WITH_JUCE)
        return()
    endif()
    _corvane_collect(srcs "${A_DIR}")
    if(NOT A_INCLUDE)
        get_filename_component(A_INCLUDE "${A_DIR}/.." ABSOLUTE)
    endif()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        set(scope PUBLIC)
        target_link_libraries(${name} PRIVATE corvane_warnings)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${A_INCLUDE})
    target_link_libraries(${name} ${scope} ${A_DEPS} Threads::Threads)
    if(A_JUCE)
        target_link_libraries(${name} ${scope} juce_lib)
    endif()
endfunction()

# corvane_add_test(<name> DIR <test dir> [JUCE | JUCE_CORE] [XVFB] [SOURCES <extra files>...] [DEPS <targets>...]
#                  [EXCLUDE <regex>...])
# One GoogleTest binary per folder, every test discovered by CTest. JUCE_CORE: the tests need no more of
# JUCE than its non-GUI modules, so they are also built without the full JUCE (the ThreadSanitizer run).
# EXCLUDE: files of the folder left out (those that need more than the configuration offers).
# XVFB: the binary needs a display (it opens windows), so discovery and every test run under xvfb-run, one
# display test at a time (the "display" resource lock: two xvfb-run starting at once may pick the same
# display number); tests that need no display run beside them, and so do the end-to-end runs (one at a time,
# each with its own X server; the stalls run alone).
# Tests without a display of their own get one that does not exist: with DISPLAY unset JUCE connects to :0,
# which may be an end-to-end run's Xvfb (it takes the first free display) that goes away under it, and libX11
# then ends the process.
set(CORVANE_NO_DISPLAY_NAME ":4095")
set(CORVANE_NO_DISPLAY "DISPLAY=${CORVANE_NO_DISPLAY_NAME}")

function(corvane_add_test name)
    cmake_parse_arguments(A "JUCE;JUCE_CORE;XVFB" "DIR" "DEPS;SOURCES;EXCLUDE" ${ARGN})
    if(A_JUCE AND NOT CORVANE_WITH_JUCE)
        return()
    endif()
    if(A_JUCE_CORE AND NOT CORVANE_WITH_JUCE AND NOT CORVANE_WITH_JUCE_CORE)
        return()
    endif()
    _corvane_collect(srcs "${A_DIR}")
    foreach(pattern ${A_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "${pattern}")
    endforeach()
    if(CORVANE_TSAN)
        # Under ThreadSanitizer only the stress tests of the lock-free hand-overs are built, with the
        # folder's helpers (its sources that are not tests).
        set(helpers ${srcs})
        list(FILTER helpers EXCLUDE REGEX "Test\\.cpp$")
        list(FILTER srcs INCLUDE REGEX "StressTest\\.cpp$")
        if(srcs)
            list(APPEND srcs ${helpers})
        endif()
    endif()
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/ProcessLocaleEnvironment.cpp)
    set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_TARGETS ${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS} corvane_test_support corvane_warnings
                                          GTest::gtest GTest::gmock GTest::gtest_main)
    if(A_JUCE)
        target_link_libraries(${name} PRIVATE juce_lib)
    elseif(A_JUCE_CORE)
        target_link_libraries(${name} PRIVATE juce_core_lib)
    endif()
    target_compile_definitions(${name} PRIVATE
        CORVANE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(CORVANE_SANITIZE)
        # Under the sanitizers the checks are the same at -O0, and test files (GoogleTest's expanded macros,
        # instantiated templates) compile in about half the time; the libraries they test keep their flags.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    if(CORVANE_BATCH_COMPILE)
        # Every test file parses GoogleTest (and JUCE) first: once per binary in a full build.
        set(pch <gtest/gtest.h> <gmock/gmock.h>)
        if(A_JUCE)
            list(APPEND pch <juce_gui_basics/juce_gui_basics.h> <juce_audio_processors/juce_audio_processors.h>)
        elseif(A_JUCE_CORE)
            list(APPEND pch <juce_events/juce_events.h>)
        endif()
        target_precompile_headers(${name} PRIVATE ${pch})
    endif()
    if(A_XVFB)
        find_program(CORVANE_XVFB_RUN xvfb-run)
        if(NOT CORVANE_XVFB_RUN)
            message(STATUS "xvfb-run not found: ${name} is built but not run")
            return()
        endif()
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CORVANE_XVFB_RUN};-a;-s;-screen 0 1280x1024x24")
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 RESOURCE_LOCK display)
    elseif(CORVANE_TSAN)
        # (Each property takes one value here: the display goes in as a modification of the environment.)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 ENVIRONMENT
            "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp"
            ENVIRONMENT_MODIFICATION "DISPLAY=set:${CORVANE_NO_DISPLAY_NAME}")
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 ENVIRONMENT "${CORVANE_NO_DISPLAY}")
    endif()
endfunction()

# corvane_add_bench(<name> DIR <bench dir> [JUCE] [DEPS <targets>...])
function(corvane_add_bench name)
    cmake_parse_arguments(A "JUCE" "DIR" "DEPS" ${ARGN})
    if(A_JUCE AND NOT CORVANE_WITH_JUCE)
        return()
    endif()
    _corvane_collect(srcs "${A_DIR}")
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS} corvane_warnings benchmark::benchmark benchmark::benchmark_main)
    if(A_JUCE)
        target_link_libraries(${name} PRIVATE juce_lib)
    endif()
endfunction()

# corvane_add_fuzzer(<name> SOURCE <file> CORPUS <checked-in corpus dir> [DEPS <targets>...])
# Runs under CTest for CORVANE_FUZZ_SECONDS; new inputs go to a scratch folder, never the checked-in corpus.
function(corvane_add_fuzzer name)
    cmake_parse_arguments(A "" "SOURCE;CORPUS" "DEPS" ${ARGN})
    if(NOT CORVANE_FUZZ)
        return()
    endif()
    add_executable(${name} ${A_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
    file(MAKE_DIRECTORY "${scratch}")
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${CORVANE_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=20
                     "${scratch}" "${A_CORPUS}")
    # Started first: each one runs for its whole time.
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 COST ${CORVANE_FUZZ_SECONDS})
endfunction()
