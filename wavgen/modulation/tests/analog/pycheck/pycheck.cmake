# Independent check of the analog modulation waves in Python with numpy and scipy: a dump
# program designs and plays bare carriers, AM, FM, sweeps and chirps; the script checks
# codes, spectra, envelopes and instantaneous frequencies.
add_executable(arb_wavgen_analog_dump ${CMAKE_CURRENT_LIST_DIR}/analog_dump.cpp)
arb_target_options(arb_wavgen_analog_dump)
target_link_libraries(arb_wavgen_analog_dump PRIVATE arb_wavgen)
add_test(NAME arb_wavgen_analog_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_analog.py
                 --dump $<TARGET_FILE:arb_wavgen_analog_dump>)
set_tests_properties(arb_wavgen_analog_pycheck PROPERTIES LABELS unit TIMEOUT 300)
