# Factory bank texts: static library factory_banks with <FactoryBanks.h> (FactoryBanks::ardmoor_bank, ...).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FACTORY_BANKS_DIR ${CMAKE_BINARY_DIR}/generated/factory_banks)
add_custom_command(
    OUTPUT ${FACTORY_BANKS_DIR}/FactoryBanks.h ${FACTORY_BANKS_DIR}/FactoryBanks.cpp
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_factory_banks.py ${FACTORY_BANKS_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_factory_banks.py
    COMMENT "Writing the factory bank texts")
add_library(factory_banks STATIC ${FACTORY_BANKS_DIR}/FactoryBanks.cpp)
target_include_directories(factory_banks PUBLIC ${FACTORY_BANKS_DIR})
