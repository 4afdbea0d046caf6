# Cabinet impulse responses: the microphone-grid package and the 64 built-in cabinets.
# Produces the static library cabinet_ir_data:
#   <BinaryResourcesIRs.h>  BinaryResourcesIRs::CabinetIRs_zip / CabinetIRs_zipSize
#   <ImpulseResponses.h>    ImpulseResponses::*IR and ArdmoorImpulseResponses::IRBased001..058, titles
add_executable(cabinet_ir_generator ${CMAKE_CURRENT_LIST_DIR}/CabinetIrGenerator.cpp)
target_link_libraries(cabinet_ir_generator PRIVATE ZLIB::ZLIB)

set(CABINET_IR_DIR ${CMAKE_BINARY_DIR}/generated/cabinet_ir)
set(CABINET_IR_OUTPUTS
    ${CABINET_IR_DIR}/BinaryResourcesIRs.h ${CABINET_IR_DIR}/BinaryResourcesIRs.cpp
    ${CABINET_IR_DIR}/ImpulseResponses.h ${CABINET_IR_DIR}/ImpulseResponses.cpp
    ${CABINET_IR_DIR}/CabinetIRs.zip)
add_custom_command(
    OUTPUT ${CABINET_IR_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CABINET_IR_DIR}
    COMMAND cabinet_ir_generator ${CABINET_IR_DIR}
    DEPENDS cabinet_ir_generator
    COMMENT "Synthesising the cabinet impulse responses")

add_library(cabinet_ir_data STATIC ${CABINET_IR_DIR}/BinaryResourcesIRs.cpp ${CABINET_IR_DIR}/ImpulseResponses.cpp)
target_include_directories(cabinet_ir_data PUBLIC ${CABINET_IR_DIR})
# Large constant tables: no optimisation needed, and it keeps the compile short.
set_source_files_properties(${CABINET_IR_DIR}/BinaryResourcesIRs.cpp ${CABINET_IR_DIR}/ImpulseResponses.cpp
                            PROPERTIES COMPILE_OPTIONS "-O0;-g0")
