# The window's pictures: every entry of the image catalogue, drawn with JUCE's software renderer (no display
# needed) and packed into the ten "<group>.rsc" archives of ${CMAKE_BINARY_DIR}/Resources, where the
# application finds them beside its executable. Rebuilt only when the generator changes.
if(NOT CORVANE_WITH_JUCE)
    return()
endif()

set(ART_FONT_DIR /usr/share/fonts/opentype/inter)
add_executable(art_generator
    ${CMAKE_CURRENT_LIST_DIR}/ArtGenerator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArtPainter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArtTextures.cpp)
target_include_directories(art_generator PRIVATE ${CMAKE_SOURCE_DIR}/Source ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(art_generator PRIVATE juce_lib corvane_warnings)

set(ART_RESOURCES_DIR ${CMAKE_BINARY_DIR}/Resources)
set(ART_STAMP ${ART_RESOURCES_DIR}/.art_stamp)
add_custom_command(
    OUTPUT ${ART_STAMP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ART_RESOURCES_DIR}
    COMMAND art_generator ${ART_RESOURCES_DIR} ${ART_FONT_DIR}/Inter-Regular.otf ${ART_FONT_DIR}/Inter-Bold.otf
            ${ART_FONT_DIR}/Inter-Italic.otf
    COMMAND ${CMAKE_COMMAND} -E touch ${ART_STAMP}
    DEPENDS art_generator
    COMMENT "Drawing the picture archives")
add_custom_target(art_resources ALL DEPENDS ${ART_STAMP})
