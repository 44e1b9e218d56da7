# Independent check of the analog modulation waves in Python with numpy and scipy: a dump
# program designs and plays bare carriers, AM, FM, sweeps and chirps; the script checks
# codes, spectra, envelopes and instantaneous frequencies.
arb_wavgen_pycheck(arb_wavgen_analog_pycheck DUMP arb_wavgen_analog_dump
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/analog_dump.cpp SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_analog.py)
