corvane_add_fuzzer(state_block SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/state_block.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/state_block DEPS corvane_audio)
