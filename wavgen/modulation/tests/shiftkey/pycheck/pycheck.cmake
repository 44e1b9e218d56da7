# Independent check of the ASK and FSK modulation objects: their designs go through the
# hop engines' own Python checks (check_aphop.py for ASK, check_fhop.py for FSK).
arb_wavgen_pycheck(arb_wavgen_shiftkey_pycheck DUMP arb_wavgen_shiftkey_dump
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/shiftkey_dump.cpp
                   SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../../hop_checks.py
                   ARGS --aphop ask --fhop fsk --fhop-designs fsk_0110)
