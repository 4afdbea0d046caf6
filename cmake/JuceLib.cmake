# JUCE is compiled exactly once per build tree. The full build compiles it into juce_lib, which every
# JUCE-based target links. A build without the JUCE user interface (CORVANE_WITH_JUCE=OFF with
# CORVANE_WITH_JUCE_CORE=ON: the ThreadSanitizer run) compiles only JUCE's non-GUI foundation into
# juce_core_lib. Code that needs no more than that foundation links juce_core_lib, which in the full build
# is juce_lib itself.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# JUCE modules compiled without ThreadSanitizer in the CORVANE_TSAN build with the full JUCE (see below).
set(CORVANE_TSAN_UNINSTRUMENTED_JUCE_MODULES juce_graphics juce_gui_basics juce_gui_extra)

# The definitions and include paths every JUCE library of the project publishes to its users.
function(_corvane_publish_juce_settings target)
    target_compile_definitions(${target} PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    # Everything that links the library sees the same module definitions and include paths.
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # JUCE's own code needs no debug information here; it is the largest compile of the project.
    target_compile_options(${target} PRIVATE -g0)
endfunction()

if(CORVANE_WITH_JUCE)
    add_library(juce_lib STATIC)
    target_link_libraries(juce_lib
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_audio_devices
            juce::juce_audio_formats
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            ZLIB::ZLIB)
    _corvane_publish_juce_settings(juce_lib)
    if(CORVANE_TSAN)
        # Under ThreadSanitizer the modules the processor runs on its threads (the foundation's threads,
        # locks and message loop, the audio processor and its parameters, buffers and MIDI) are
        # instrumented; the graphics and user-interface modules, which the stress tests never drive from a
        # second thread, are compiled without it so that their internals add no reports to triage. Their
        # locks are still seen (the sanitizer intercepts the pthread calls at run time).
        foreach(module ${CORVANE_TSAN_UNINSTRUMENTED_JUCE_MODULES})
            get_target_property(module_sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
            set_source_files_properties(${module_sources} TARGET_DIRECTORY juce_lib
                                        PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
        endforeach()
    endif()
    add_library(juce_core_lib INTERFACE)
    target_link_libraries(juce_core_lib INTERFACE juce_lib)
else()
    # Strings, files, JSON, URLs, threads, the message loop and property files: about a tenth of JUCE.
    add_library(juce_core_lib STATIC)
    target_link_libraries(juce_core_lib
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
        PUBLIC
            juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            ZLIB::ZLIB)
    _corvane_publish_juce_settings(juce_core_lib)
endif()
