# Independent check of the two-frequency search and the slice division in Python with
# numpy: the dump program writes search results and divisions, the script checks them.
add_executable(arb_wavgen_twofreq_dump ${CMAKE_CURRENT_LIST_DIR}/twofreq_dump.cpp)
arb_target_options(arb_wavgen_twofreq_dump)
target_link_libraries(arb_wavgen_twofreq_dump PRIVATE arb_wavgen)
find_program(ARB_WAVGEN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARB_WAVGEN_PYTHON)
  find_program(ARB_WAVGEN_PYTHON NAMES python3 REQUIRED)
endif()
add_test(NAME arb_wavgen_twofreq_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_twofreq.py
                 --dump $<TARGET_FILE:arb_wavgen_twofreq_dump>)
set_tests_properties(arb_wavgen_twofreq_pycheck PROPERTIES LABELS unit TIMEOUT 300)
