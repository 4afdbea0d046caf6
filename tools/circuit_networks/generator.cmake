# Network coefficient generators: every tools/circuit_networks/*_networks.py writes
# ${CIRCUIT_NETWORKS_DIR}/<Stem>.h (the script's own name decides the header it writes, passed as
# its first argument). Libraries add ${CIRCUIT_NETWORKS_DIR} to their include path and depend on
# circuit_networks_generated.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CIRCUIT_NETWORKS_DIR ${CMAKE_BINARY_DIR}/generated/circuit_networks CACHE INTERNAL "")
file(GLOB _network_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_networks.py)
set(_network_outputs)
foreach(script ${_network_scripts})
    get_filename_component(stem ${script} NAME_WE)
    set(out ${CIRCUIT_NETWORKS_DIR}/${stem}.h)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CIRCUIT_NETWORKS_DIR}
        COMMAND Python3::Interpreter ${script} ${out}
        DEPENDS ${script} ${CMAKE_CURRENT_LIST_DIR}/nodal.py
        COMMENT "Deriving network coefficients (${stem})")
    list(APPEND _network_outputs ${out})
endforeach()
add_custom_target(circuit_networks_generated DEPENDS ${_network_outputs})
