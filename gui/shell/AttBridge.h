#pragma once
// The attribute bridge: every front-panel screen reads and sets the instrument one
// attribute at a time by its command id (the ids SCPI uses), through the firmware
// callback table (GUI_GetFwCB) and never past it. Results are error rows (0: done). A
// setting shows the hourglass while the instrument works, then its error row in the
// header, or erases the error symbol. GUI thread only. Without a table every call
// answers 115 ("undefined error") or its neutral value.
#include <cstdint>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"

// The query: one answer value into *out (null: the query runs, nothing comes back). A
// failed query leaves *out as the instrument left it; nothing is shown.
int _GetAttribute(std::uint16_t id, S_GenAtt* out);
int HW_GetValue(std::uint16_t id, S_GenAtt* out);
// The answer read as a whole number, whatever its type (reals cut toward 0); 0 when the
// query fails.
long HW_GetWholeValue(std::uint16_t id);
// A value read as a whole number in the same way (0 for a tag that holds none).
long HW_WholeOf(const S_GenAtt& value);
// A choice value as the index of its list: 8 bits of a one-byte value, 16 bits of a
// 16-bit one, 32 bits otherwise.
std::uint32_t HW_ChoiceIndexOf(const S_GenAtt& value);
// A query whose answer fills `count` consecutive records.
int HW_GetValueEx(std::uint16_t id, S_GenAtt* out, std::uint8_t count);

// The setting of one value (null: the command without a value). The record is first
// normalised in place: its type's width of the value kept, the rest of the 8 bytes
// cleared, and a double strictly between 0 and 1e-8 rounded to whole picoseconds.
int HW_SetValue(std::uint16_t id, S_GenAtt* value);
// The setting with the caller's values as they are (the instrument takes at most 8).
int HW_SetValueEx(std::uint16_t id, const _ALL_TYPE_* values, std::uint8_t count);
// After a setting or a table write: shows the row in the header (and a pending
// instrument error of another display class), or erases the error symbol; answers row.
int _ShowSetResult(int row);

// The pending instrument error (0 on the instrument).
int HW_GetStatus();
// The last error row of the front panel's commands.
int HW_GetError();
// The active channel (1 to 4); 1 when it cannot be read.
std::uint16_t HW_GetActChannel();
// Rows of a table of the active channel; type 7 is the active segment's length in
// points. An error is shown and answers 0.
int HW_getTableLen(int type);
// A flash field's text / the hardware description into the buffer (made empty first);
// an error is shown.
void HW_getFlashParamStr(std::uint8_t letter, char* buffer, unsigned length);
void HW_getVersionStr(char* buffer, unsigned length);
// The digital-pod read offset of the pattern editor.
std::uint32_t HW_getDPodGuiRdOffset();
void HW_setDPodGuiRdOffset(std::uint32_t offset);
// 0 for every argument (the waveform preview's pulse layout asks it).
int HW_GetWaveLength(std::uint8_t);
// Does nothing.
void HW_OnGuiInit();
