# Independent check of the ASK and FSK modulation objects: their designs go through the
# hop engines' own Python checks (check_aphop.py for ASK, check_fhop.py for FSK).
add_executable(arb_wavgen_shiftkey_dump ${CMAKE_CURRENT_LIST_DIR}/shiftkey_dump.cpp)
arb_target_options(arb_wavgen_shiftkey_dump)
target_link_libraries(arb_wavgen_shiftkey_dump PRIVATE arb_wavgen)
add_test(NAME arb_wavgen_shiftkey_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_shiftkey.py
                 --dump $<TARGET_FILE:arb_wavgen_shiftkey_dump>)
set_tests_properties(arb_wavgen_shiftkey_pycheck PROPERTIES LABELS unit TIMEOUT 300)
