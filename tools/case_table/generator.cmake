# Lower-case table of Corvane::CharCaseMapper, generated from the Unicode character database.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CORVANE_UNICODE_DATA "/usr/share/unicode/UnicodeData.txt" CACHE FILEPATH "UnicodeData.txt (Debian unicode-data)")
if(NOT EXISTS "${CORVANE_UNICODE_DATA}")
    message(FATAL_ERROR "UnicodeData.txt not found at ${CORVANE_UNICODE_DATA}: install unicode-data (scripts/setup-debian.sh)")
endif()

set(CORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated" CACHE INTERNAL "Root of the generated include files")
set(_case_table "${CORVANE_GENERATED_DIR}/corvane_core/CharCaseTable.inc")
add_custom_command(
    OUTPUT "${_case_table}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CORVANE_GENERATED_DIR}/corvane_core"
    COMMAND Python3::Interpreter "${CMAKE_CURRENT_LIST_DIR}/generate_case_table.py" "${CORVANE_UNICODE_DATA}" "${_case_table}"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/generate_case_table.py" "${CORVANE_UNICODE_DATA}"
    COMMENT "Generating the lower-case table from ${CORVANE_UNICODE_DATA}"
    VERBATIM)
add_custom_target(corvane_case_table DEPENDS "${_case_table}")
