# JUCE is compiled exactly once, into juce_lib; every JUCE-based target links it.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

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
target_compile_definitions(juce_lib PUBLIC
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
# Everything that links juce_lib sees the same module definitions and include paths.
target_compile_definitions(juce_lib INTERFACE $<TARGET_PROPERTY:juce_lib,COMPILE_DEFINITIONS>)
target_include_directories(juce_lib INTERFACE $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
set_target_properties(juce_lib PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE's own code needs no debug information here; it is the largest compile of the project.
target_compile_options(juce_lib PRIVATE -g0)
