#pragma once
// Who issued a command, and the argument records with which the front panel sets and
// reads attributes of the instrument by command id (the same ids as SCPI).
#include <cstdint>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"

// The sender of the command being executed: the index of the error queue that
// receives its errors.
enum sender_t : std::int32_t {
  SENDER_REMOTE = 0,  // remote interfaces and the coupling link
  SENDER_GUI = 1,     // front panel
};
static_assert(sizeof(sender_t) == 4);

// A front-panel setting.
struct S_SetAttArgs {
  std::uint16_t cmdId = 0;
  sender_t sender = SENDER_GUI;
  const _ALL_TYPE_* values = nullptr;  // laid out as the arguments of a command record
  std::uint8_t count = 0;              // number of values, at most 8
};

// A front-panel query: the setting's fields, then where the answer goes.
struct S_GetAttArgs {
  std::uint16_t cmdId = 0;
  sender_t sender = SENDER_GUI;
  const _ALL_TYPE_* values = nullptr;
  std::uint8_t count = 0;
  S_GenAtt* atts = nullptr;   // answer values
  std::uint8_t nAtts = 0;
  signed char* text = nullptr;  // answer text, may be null
  std::uint32_t textSize = 0;
};
