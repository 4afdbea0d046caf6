corvane_add_fuzzer(program_bank SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/program_bank.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/program_bank DEPS corvane_audio)
