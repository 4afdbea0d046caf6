# A second compilation of a library's sources in another namespace, with distinct types: the circuit-modelling
# library works with its own copy of the foundation core (namespace CorvaneLib, include root corvanelib_core).
# Each source is copied at build time with the namespace and the include root replaced, so the copy always
# follows the original.

# The seed folders of <library dir> plus every folder they include from, transitively.
function(_corvane_copy_closure out libdir libname)
    set(todo ${ARGN})
    set(done "")
    while(todo)
        list(POP_FRONT todo folder)
        if(folder IN_LIST done OR NOT IS_DIRECTORY "${libdir}/${folder}")
            continue()
        endif()
        list(APPEND done ${folder})
        file(GLOB_RECURSE files CONFIGURE_DEPENDS "${libdir}/${folder}/*.h" "${libdir}/${folder}/*.cpp")
        foreach(f ${files})
            file(STRINGS "${f}" lines REGEX "#include <${libname}/[A-Za-z0-9_]+/")
            foreach(line ${lines})
                string(REGEX MATCH "<${libname}/([A-Za-z0-9_]+)/" m "${line}")
                list(APPEND todo ${CMAKE_MATCH_1})
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${done} PARENT_SCOPE)
endfunction()

# _corvane_copy_files(<out var> FILES <abs paths> ROOT <dir the paths are relative to> DEST <dir>
#                     FROM_NS FROM_LIB TO_NS TO_LIB FOLDERS <list> [KEEP_NS <list>])
function(_corvane_copy_files out)
    cmake_parse_arguments(A "" "ROOT;DEST;FROM_NS;TO_NS;FROM_LIB;TO_LIB;STAMP" "FILES;FOLDERS;KEEP_NS" ${ARGN})
    set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/NamespaceCopyFile.cmake")
    string(REPLACE ";" "," folders "${A_FOLDERS}")
    string(REPLACE ";" "," keep "${A_KEEP_NS}")
    set(outputs "")
    foreach(f ${A_FILES})
        file(RELATIVE_PATH rel "${A_ROOT}" "${f}")
        set(o "${A_DEST}/${rel}")
        add_custom_command(OUTPUT "${o}"
            COMMAND ${CMAKE_COMMAND} -DINPUT=${f} -DOUTPUT=${o} -DFROM_NS=${A_FROM_NS} -DTO_NS=${A_TO_NS}
                    -DFROM_LIB=${A_FROM_LIB} -DTO_LIB=${A_TO_LIB} -DFOLDERS=${folders} -DKEEP_NS=${keep}
                    -DRESCAN_STAMP=${A_STAMP}
                    -P ${script}
            DEPENDS "${f}" ${script}
            COMMENT "${A_TO_NS} copy of ${rel}"
            VERBATIM)
        list(APPEND outputs "${o}")
    endforeach()
    set(${out} ${outputs} PARENT_SCOPE)
endfunction()

# corvane_add_namespace_copy(<target> LIBRARY_DIR <dir of the original library> NAMESPACE <new namespace>
#                            FOLDERS <seed folders> [DEFINITIONS <private definitions>]
#                            [PRIVATE_INCLUDE <dirs>] [DEPENDS <targets to build first>] [DEPS <link targets>])
# The copy's include root is the target's name: #include <<target>/<folder>/<file>.h>. Its folders are the
# seeds plus every folder of the library they include from.
function(corvane_add_namespace_copy name)
    cmake_parse_arguments(A "" "LIBRARY_DIR;NAMESPACE;FROM_NAMESPACE"
                          "FOLDERS;DEFINITIONS;PRIVATE_INCLUDE;DEPENDS;DEPS" ${ARGN})
    if(NOT A_FROM_NAMESPACE)
        set(A_FROM_NAMESPACE Corvane)
    endif()
    get_filename_component(libname "${A_LIBRARY_DIR}" NAME)
    _corvane_copy_closure(folders "${A_LIBRARY_DIR}" ${libname} ${A_FOLDERS})

    set(files "")
    foreach(folder ${folders})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${A_LIBRARY_DIR}/${folder}/*.h" "${A_LIBRARY_DIR}/${folder}/*.cpp")
        list(APPEND files ${found})
    endforeach()

    set(root "${CMAKE_BINARY_DIR}/namespace_copies/${name}")
    # The folder set follows the include lines; a new include of another folder re-configures through this stamp.
    set(stamp "${root}/rescan.stamp")
    file(MAKE_DIRECTORY "${root}")
    if(NOT EXISTS "${stamp}")
        file(TOUCH "${stamp}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${stamp}")
    _corvane_copy_files(outputs FILES ${files} ROOT "${A_LIBRARY_DIR}" DEST "${root}/${name}" STAMP "${stamp}"
                        FROM_NS ${A_FROM_NAMESPACE} TO_NS ${A_NAMESPACE} FROM_LIB ${libname} TO_LIB ${name}
                        FOLDERS ${folders})

    add_library(${name} STATIC ${outputs})
    target_include_directories(${name} PUBLIC "${root}")
    if(A_PRIVATE_INCLUDE)
        target_include_directories(${name} PRIVATE ${A_PRIVATE_INCLUDE})
    endif()
    if(A_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${A_DEFINITIONS})
    endif()
    if(A_DEPENDS)
        add_dependencies(${name} ${A_DEPENDS})
    endif()
    target_link_libraries(${name} PRIVATE corvane_warnings PUBLIC ${A_DEPS} Threads::Threads)
    set_target_properties(${name} PROPERTIES CORVANE_COPY_FOLDERS "${folders}" CORVANE_COPY_LIBRARY "${libname}"
                                             CORVANE_COPY_NAMESPACE "${A_NAMESPACE}"
                                             CORVANE_COPY_FROM_NAMESPACE "${A_FROM_NAMESPACE}"
                                             CORVANE_COPY_STAMP "${stamp}")
endfunction()

# corvane_add_namespace_copy_test(<test target> COPY <copy target> SOURCES <test files of the original>
#                                 [DIR <extra test folder>] [DEPS <targets>])
# Runs the original library's tests a second time against the copy, plus the tests of DIR.
function(corvane_add_namespace_copy_test name)
    cmake_parse_arguments(A "" "COPY;DIR;ROOT" "SOURCES;DEPS" ${ARGN})
    if(CORVANE_TSAN)
        return()
    endif()
    get_target_property(folders ${A_COPY} CORVANE_COPY_FOLDERS)
    get_target_property(libname ${A_COPY} CORVANE_COPY_LIBRARY)
    get_target_property(ns ${A_COPY} CORVANE_COPY_NAMESPACE)
    get_target_property(from_ns ${A_COPY} CORVANE_COPY_FROM_NAMESPACE)
    get_target_property(stamp ${A_COPY} CORVANE_COPY_STAMP)
    _corvane_copy_files(copied FILES ${A_SOURCES} ROOT "${A_ROOT}"
                        DEST "${CMAKE_BINARY_DIR}/namespace_copies/${name}"
                        FROM_NS ${from_ns} TO_NS ${ns} FROM_LIB ${libname} TO_LIB ${A_COPY}
                        FOLDERS ${folders} KEEP_NS Testing STAMP "${stamp}")
    set(own "")
    if(A_DIR)
        _corvane_collect(own "${A_DIR}")
    endif()
    add_executable(${name} ${copied} ${own})
    target_link_libraries(${name} PRIVATE ${A_COPY} ${A_DEPS} corvane_test_support corvane_warnings
                                          GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()
