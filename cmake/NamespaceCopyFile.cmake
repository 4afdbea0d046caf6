# Writes one file of a namespace copy (see CorvaneNamespaceCopy.cmake). Run with cmake -P and:
#   INPUT, OUTPUT        the source file and the copy to write
#   FROM_NS, TO_NS       the namespace of the source and of the copy (Corvane, CorvaneLib)
#   FROM_LIB, TO_LIB     the include root of the source and of the copy (corvane_core, corvanelib_core)
#   FOLDERS              comma-separated folders that the copy holds; includes of them are redirected
#   KEEP_NS              comma-separated nested namespaces that stay in FROM_NS (test support)
#   RESCAN_STAMP         a file CMake re-configures on; touched when the copy needs another folder

file(READ "${INPUT}" text)

# The namespace name as a whole word: namespace Corvane, Corvane::X. Applied twice so that adjacent
# occurrences sharing a delimiter are all caught.
foreach(pass 1 2)
    string(REGEX REPLACE "(^|[^A-Za-z0-9_])${FROM_NS}([^A-Za-z0-9_]|$)" "\\1${TO_NS}\\2" text "${text}")
endforeach()

string(REPLACE "," ";" keep "${KEEP_NS}")
foreach(ns ${keep})
    string(REPLACE "${TO_NS}::${ns}" "${FROM_NS}::${ns}" text "${text}")
endforeach()

string(REPLACE "," ";" folders "${FOLDERS}")
foreach(folder ${folders})
    string(REPLACE "<${FROM_LIB}/${folder}/" "<${TO_LIB}/${folder}/" text "${text}")
endforeach()

# A header of a folder the copy lacks would mix the two namespaces.
string(REGEX MATCHALL "#include <${FROM_LIB}/[A-Za-z0-9_]+/[^>]*>" stray "${text}")
if(stray)
    if(RESCAN_STAMP)
        file(TOUCH "${RESCAN_STAMP}")
    endif()
    message(FATAL_ERROR "${INPUT} includes ${stray}, whose folder the ${TO_NS} copy does not hold yet: "
                        "the next build re-configures and takes that folder in.")
endif()

set(header "// Generated from ${INPUT} in the namespace ${TO_NS}. Edit the original.\n#line 1 \"${INPUT}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL "${header}${text}")
        file(TOUCH_NOCREATE "${OUTPUT}")
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${header}${text}")
