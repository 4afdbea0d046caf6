corvane_add_fuzzer(user_impulse_response SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/user_impulse_response.cpp
                   CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/user_impulse_response DEPS corvane_models)
