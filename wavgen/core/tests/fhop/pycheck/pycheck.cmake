# Independent check of the frequency hop engine in Python with numpy and scipy: a dump
# program builds and plays a 2-FSK and an 8-entry hop design, the script finds the hops in
# the samples and checks their frequencies, durations and order.
add_executable(arb_wavgen_fhop_dump ${CMAKE_CURRENT_LIST_DIR}/fhop_dump.cpp)
arb_target_options(arb_wavgen_fhop_dump)
target_link_libraries(arb_wavgen_fhop_dump PRIVATE arb_wavgen)
find_program(ARB_WAVGEN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARB_WAVGEN_PYTHON)
  find_program(ARB_WAVGEN_PYTHON NAMES python3 REQUIRED)
endif()
add_test(NAME arb_wavgen_fhop_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_fhop.py
                 --dump $<TARGET_FILE:arb_wavgen_fhop_dump>)
set_tests_properties(arb_wavgen_fhop_pycheck PROPERTIES LABELS unit TIMEOUT 300)
