# Independent check of the hop-table modulation objects: their designs go through the hop
# engines' own Python checks (check_fhop.py for frequency hop, check_aphop.py for
# amplitude hop).
add_executable(arb_wavgen_hoptable_dump ${CMAKE_CURRENT_LIST_DIR}/hoptable_dump.cpp)
arb_target_options(arb_wavgen_hoptable_dump)
target_link_libraries(arb_wavgen_hoptable_dump PRIVATE arb_wavgen)
add_test(NAME arb_wavgen_hoptable_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_hoptable.py
                 --dump $<TARGET_FILE:arb_wavgen_hoptable_dump>)
set_tests_properties(arb_wavgen_hoptable_pycheck PROPERTIES LABELS unit TIMEOUT 300)
