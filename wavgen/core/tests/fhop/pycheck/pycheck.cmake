# Independent check of the frequency hop engine in Python with numpy and scipy: a dump
# program builds and plays a 2-FSK and an 8-entry hop design, the script finds the hops in
# the samples and checks their frequencies, durations and order.
arb_wavgen_pycheck(arb_wavgen_fhop_pycheck DUMP arb_wavgen_fhop_dump
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/fhop_dump.cpp SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_fhop.py)
