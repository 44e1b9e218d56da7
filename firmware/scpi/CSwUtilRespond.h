#pragma once
// Answer formatters: every query answers as text (for a remote interface) and as a
// tagged value (S_GenAtt, for the front panel) from one value. Each function fills
// whichever of the two it is given and returns the text length.
//
// Text: `buf` with `size`; null or size 0 means no text (the result is then 0). Text is
// written with snprintf semantics: cut to the size, always terminated, and the result is
// the length of the whole text. Tagged value: `att` may be null; only its tag and value
// are set.
#include <cstdint>

#include "firmware/foundation/CSwUtil.h"
#include "firmware/scpi/S_GenAtt.h"

namespace CSwUtil {

// A floating answer: letter 'E', 'F', 'G', 'e' or 'f' ('g' for any other letter);
// a negative precision uses the letter's default ("%e" ...), else "%.*e" ...
int32_t printDbl(double value, char* buf, uint32_t size, int precision, char letter);

int32_t GetDblRespond(double value, signed char* buf, uint32_t size, S_GenAtt* att, int precision, char letter);
// The float widened to double for the text; tag 5 with the float.
int32_t GetFltRespond(float value, signed char* buf, uint32_t size, S_GenAtt* att, int precision, char letter);
// Tag 2 with 0 or 1; the text is `onText` (or "1") for a non-zero value, `offText`
// (or "0") for zero.
int32_t GetBoolRespond(uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att, const char* offText,
                       const char* onText);
// Tag 2 with the value byte as given; the text is the short name of choice value 1
// (non-zero) or 0 of the command. Negative as CInvParserTable::ChoiseToStr fails.
int32_t GetBoolRespond(uint16_t cmdId, uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att);
// Tag 4 with the index; without a text list "%u" of the index, with one the text at
// the index (the empty text when an entry before or at it is missing or empty).
int32_t GetChoiceRespond(uint16_t index, signed char* buf, uint32_t size, S_GenAtt* att, const char** texts);
// Tag 4 with the value; the text is the short name of the value of the command.
int32_t GetChoiceRespond(uint16_t cmdId, uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att);
// Two unsigned values: tag 4 in `att` and in the element after it, so `att` needs room
// for two elements; text "a,b".
int32_t GetUIntRespondEx(uint16_t a, uint16_t b, signed char* buf, uint32_t size, S_GenAtt* att);
int32_t GetUIntRespond(uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att);  // tag 4, "%lu"
int32_t GetSIntRespond(int16_t value, signed char* buf, uint32_t size, S_GenAtt* att);   // tag 3, "%ld"
// Tag 2; "%u", or "0x%02x" with `hex`.
int32_t GetU8Respond(uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex);
// Tag 1; the value as one character.
int32_t GetS8Respond(int8_t value, signed char* buf, uint32_t size, S_GenAtt* att);
// Tag 4; "%u", or "0x%04x" with `hex`.
int32_t GetU16Respond(uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex);
int32_t GetS16Respond(int16_t value, signed char* buf, uint32_t size, S_GenAtt* att);  // tag 3, "%d"
// Tag 7; "%lu", or "0x%08lx" with `hex`.
int32_t GetU32Respond(uint32_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex);
int32_t GetS32Respond(int32_t value, signed char* buf, uint32_t size, S_GenAtt* att);  // tag 8, "%ld"

}  // namespace CSwUtil
