# The user guide: docs/manual/user-guide.md with the screenshots of docs/ typeset into a PDF
# (python3-reportlab) at ${CMAKE_BINARY_DIR}/Resources/Manual, so that it sits in the "Resources" folder
# the application finds beside its executable (build tree) or under <prefix>/share (installed). The
# application copies it into the user's documents folder when "?" opens it.
if(NOT CORVANE_WITH_JUCE)
    return()
endif()

# The interpreter that has reportlab: the one found for the other generators, else Debian's own.
set(_manual_python "")
foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import reportlab" RESULT_VARIABLE _no_reportlab OUTPUT_QUIET ERROR_QUIET)
    if(_no_reportlab EQUAL 0)
        set(_manual_python ${candidate})
        break()
    endif()
endforeach()
if(NOT _manual_python)
    message(FATAL_ERROR "The user guide needs python3-reportlab (scripts/setup-debian.sh installs it)")
endif()

set(USER_MANUAL_FILE "${CMAKE_BINARY_DIR}/Resources/Manual/QRV Velmora Ardmoor User Guide.pdf")
file(GLOB_RECURSE _manual_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
add_custom_command(
    OUTPUT ${USER_MANUAL_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Resources/Manual
    COMMAND ${_manual_python} ${CMAKE_CURRENT_LIST_DIR}/make_user_guide.py ${CMAKE_SOURCE_DIR}/docs/manual/user-guide.md
            ${USER_MANUAL_FILE}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_user_guide.py ${CMAKE_SOURCE_DIR}/docs/manual/user-guide.md ${_manual_pictures}
    COMMENT "Typesetting the user guide")
add_custom_target(user_manual ALL DEPENDS ${USER_MANUAL_FILE})

# The typeset guide leaves no page but the last mostly empty (pictures too tall to follow their text).
add_test(NAME user_manual_page_fill
         COMMAND ${_manual_python} ${CMAKE_CURRENT_LIST_DIR}/make_user_guide.py ${CMAKE_SOURCE_DIR}/docs/manual/user-guide.md
                 ${CMAKE_BINARY_DIR}/user-manual-page-fill.pdf --min-page-fill 0.7)
