corvane_add_fuzzer(zip_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/zip_file.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/zip_file DEPS corvane_core)
