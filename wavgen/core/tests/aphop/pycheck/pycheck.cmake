# Independent check of the amplitude/phase hop engine in Python with numpy: a dump program
# builds and plays keyed designs, the script compares the streams with its own model.
add_executable(arb_wavgen_aphop_dump ${CMAKE_CURRENT_LIST_DIR}/aphop_dump.cpp)
arb_target_options(arb_wavgen_aphop_dump)
target_link_libraries(arb_wavgen_aphop_dump PRIVATE arb_wavgen)
find_program(ARB_WAVGEN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARB_WAVGEN_PYTHON)
  find_program(ARB_WAVGEN_PYTHON NAMES python3 REQUIRED)
endif()
add_test(NAME arb_wavgen_aphop_pycheck
         COMMAND ${ARB_WAVGEN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_aphop.py
                 --dump $<TARGET_FILE:arb_wavgen_aphop_dump>)
set_tests_properties(arb_wavgen_aphop_pycheck PROPERTIES LABELS unit TIMEOUT 300)
