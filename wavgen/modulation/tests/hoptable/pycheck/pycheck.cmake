# Independent check of the hop-table modulation objects: their designs go through the hop
# engines' own Python checks (check_fhop.py for frequency hop, check_aphop.py for
# amplitude hop). The default tables' hops hold 5 carrier cycles each, so hops with 2
# whole cycles inside are measured.
arb_wavgen_pycheck(arb_wavgen_hoptable_pycheck DUMP arb_wavgen_hoptable_dump
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/hoptable_dump.cpp
                   SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../../hop_checks.py
                   ARGS --aphop ahop --fhop fhop --fhop-designs fhop_six,fhop_var_default,fhop_fixed_default
                        --min-cycles 2)
