corvane_add_fuzzer(png_decoder SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/png_decoder.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/png_decoder DEPS corvane_core)
