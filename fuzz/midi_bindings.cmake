corvane_add_fuzzer(midi_bindings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/midi_bindings.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/midi_bindings DEPS corvane_audio)
