corvane_add_fuzzer(audio_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/audio_file.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/audio_file DEPS corvane_core)
