corvane_add_fuzzer(json_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/json_reader.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/json_reader DEPS corvane_core)
