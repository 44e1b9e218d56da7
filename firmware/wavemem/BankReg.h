#pragma once
// The shadow of a bank register that the memory writers touch directly; an offset the
// bank does not have is a broken invariant of the caller, reported by an exception that
// the writer's handler logs.
#include <cstdint>
#include <stdexcept>

#include "firmware/hardware/CparalleleInf.h"

inline CCntrlReg& bankReg(CparalleleInf& bank, std::uint16_t b, std::uint16_t offset) {
  CCntrlReg* r = bank.reg(b, offset);
  if (r == nullptr) throw std::logic_error("register bank has no such register");
  return *r;
}
