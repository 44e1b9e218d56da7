# arb_wavgen_pycheck(<test> DUMP <program> SOURCE <dump.cpp> SCRIPT <check.py> [ARGS ...])
# An independent check in Python (Debian's numpy and scipy): a dump program built from
# one source against the library writes designs and samples, the script checks them; the
# test runs `python3 <script> --dump <program> [ARGS ...]` (CTest label unit).
find_program(ARB_WAVGEN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARB_WAVGEN_PYTHON)
  find_program(ARB_WAVGEN_PYTHON NAMES python3 REQUIRED)
endif()

function(arb_wavgen_pycheck test)
  cmake_parse_arguments(A "" "DUMP;SOURCE;SCRIPT" "ARGS" ${ARGN})
  add_executable(${A_DUMP} ${A_SOURCE})
  arb_target_options(${A_DUMP})
  target_link_libraries(${A_DUMP} PRIVATE arb_wavgen)
  add_test(NAME ${test} COMMAND ${ARB_WAVGEN_PYTHON} ${A_SCRIPT} --dump $<TARGET_FILE:${A_DUMP}> ${A_ARGS})
  set_tests_properties(${test} PROPERTIES LABELS unit TIMEOUT 300)
endfunction()
