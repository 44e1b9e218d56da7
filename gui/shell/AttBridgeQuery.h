#pragma once
// The attribute bridge's query: reads attribute `id` from the instrument through the
// firmware callback table into *out (null: the query runs, nothing comes back) and
// answers the error row (0: read). A failed query leaves *out as the instrument left
// it. Defined with the attribute bridge.
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"

int _GetAttribute(std::uint16_t id, S_GenAtt* out);
