# Independent check of the amplitude/phase hop engine in Python with numpy: a dump program
# builds and plays keyed designs, the script compares the streams with its own model.
arb_wavgen_pycheck(arb_wavgen_aphop_pycheck DUMP arb_wavgen_aphop_dump
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/aphop_dump.cpp SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_aphop.py)
