#pragma once
// The map between command ids and the fast ids under which a coupled master forwards a
// shared setting to its slave over the serial coupling link.
#include <cstdint>

class CFastCmdConverter {
 public:
  CFastCmdConverter() = delete;
  // The fast id of a command id. An id that is not shared returns itself; 0 means
  // shared but never sent.
  static std::uint16_t FromScpi(std::uint16_t id);
  // The command id a fast id stands for (1542 gives 1119). Every other value returns
  // itself: command ids, and the fast ids without a command (the link's own handshake
  // and synchronisation records 1500 to 1507, 1596 and the unassigned ones).
  static std::uint16_t ToScpi(std::uint16_t id);
};
