#pragma once
// The one way a generator unit's operation turns whatever leaves its body into an error
// row: the body sets the row as it goes; an exception that escapes it sets row 115 when
// no row was set yet and logs one line on standard error,
//   "ERR: CWavGenUnit::<op>() (line=<n>): <message of the row> (<what>).\n"
// (or "(unknown exception)" for an exception outside the standard family). Nothing is
// thrown to the caller.
#include <cstdint>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"

namespace genunit {

inline constexpr std::uint16_t kRowUndefined = 115;

template <class Body>
std::uint16_t RunGuarded(const char* op, int line, Body&& body) {
  std::uint16_t err = 0;
  try {
    body(err);
  } catch (const std::exception& e) {
    if (err == 0) err = kRowUndefined;
    LOG_ERR("CWavGenUnit::%s() (line=%d): %s (%s).\n", op, line, GetErrMsgStr(err), e.what());
  } catch (...) {
    if (err == 0) err = kRowUndefined;
    LOG_ERR("CWavGenUnit::%s() (line=%d): %s (unknown exception).\n", op, line, GetErrMsgStr(err));
  }
  return err;
}

}  // namespace genunit
