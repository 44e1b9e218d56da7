#pragma once
// The map from command ids to the fast ids under which a coupled master forwards a
// shared setting to its slave.
#include <cstdint>

class CFastCmdConverter {
 public:
  CFastCmdConverter() = delete;
  // The fast id of a command id. An id that is not shared returns itself; 0 means
  // shared but never sent.
  static std::uint16_t FromScpi(std::uint16_t id);
};
