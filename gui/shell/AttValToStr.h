#pragma once
// Attribute values as front-panel texts. Both functions share the value formatters'
// signature (id, value, cursor exponent c, text of at least kNumTextSize bytes) ->
// cursor index (AttValFormatter), which screens hand to the numeric entry and table
// widgets.
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"
#include "gui/shell/NumFormat.h"

using AttValFormatter = int (*)(std::uint16_t id, S_GenAtt* value, int c, char* text);

// Formats the tagged value as its attribute's table row asks (any attribute without a
// row: plain number, no unit). -1 and the text left alone for a null value and for a
// tag the attribute cannot show.
int HW_AttValToStr(std::uint16_t id, S_GenAtt* value, int c, char* text);

// Reads the attribute from the instrument into *value (a local record when null) and
// formats it with HW_AttValToStr, whatever the read answered.
int HW_SCPItostr(std::uint16_t id, S_GenAtt* value, int c, char* text);
