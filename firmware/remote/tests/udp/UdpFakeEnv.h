/*
 * Implements the UDP request handler's environment with plain public members that tests set before
 * a call and read afterwards. The field store keeps one string per id letter and applies the
 * record rules in updateFields, and fieldImage renders it back as fixed 32-byte slots. Every
 * outgoing datagram is appended to sent. The lock, GUI, progress-bar, firmware-check and clock
 * hooks only count or record their arguments, or return a configured flag. The free helpers build
 * the handler's inputs: a datagram with a 22-byte header, a 32-byte field record and an IPv4
 * source address.
 */
#pragma once
// Surroundings of the UDP request handler without a socket: an in-memory field store with
// the flash store's record rules, a recording sender, a front panel that records the
// progress bar, and a download file in a temporary folder.
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "firmware/remote/CUdpRequestHandler.h"

namespace udp_test {

// Index 0 is a blank, so the real ids sit at indices 1 to 17, and index i also selects the 32-byte
// slot in fieldImage. strchr also matches the blank and the terminating NUL, which is why
// updateFields rejects ' ' and '\0' separately.
inline constexpr char kIdList[] = " IMFESCVPDANGBHRTL";

class FakeUdpEnv final : public CUdpRequestHandler::Env {
 public:
  // One recorded call to send, holding its own copy of the bytes.
  struct Sent {
    std::vector<uint8_t> bytes;
    sockaddr_in to;
    bool lanLocked;
  };

  explicit FakeUdpEnv(const std::string& folder) : m_folder(folder) {}

  // Renders a 640-byte image of twenty 32-byte slots. Slot i holds kIdList[i] followed by at most
  // 30 value bytes, so byte 31 of every slot stays NUL. For example, 'H' is index 14 and lands at
  // offset 448. Slots 0, 18 and 19, and the slots of missing or empty fields, stay zero. At most
  // size bytes are copied, but 640 is returned whatever size is.
  int fieldImage(uint8_t* buffer, uint32_t size) override {
    std::memset(buffer, 0, size);
    uint8_t image[640] = {};
    for (int i = 1; i < 18; ++i) {
      const auto it = fields.find(kIdList[i]);
      if (it == fields.end() || it->second.empty()) continue;
      image[i * 32] = static_cast<uint8_t>(kIdList[i]);
      std::memcpy(image + i * 32 + 1, it->second.data(), std::min<std::size_t>(it->second.size(), 30));
    }
    std::memcpy(buffer, image, std::min<uint32_t>(size, sizeof image));
    return 640;
  }
  // Walks whole 32-byte records only, so a trailing partial record is ignored. A refused record
  // sets the result to 1 but does not stop later records from being stored. strnlen(value, 31)
  // reaches 31 only when bytes 1 to 31 hold no NUL, which is the case that is rejected.
  int updateFields(const uint8_t* records, int length, int* lanChanged) override {
    if (lanChanged != nullptr) *lanChanged = 0;
    ++updates;
    int result = 0;
    for (int at = 0; at + 32 <= length; at += 32) {
      const char id = static_cast<char>(records[at]);
      const char* value = reinterpret_cast<const char*>(records + at + 1);
      if (id == ' ' || id == '\0' || std::strchr(kIdList, id) == nullptr || strnlen(value, 31) > 30) {
        result = 1;
        continue;
      }
      // Only accepted ids from this set mark a LAN change, so a D update leaves lanChanged at 0
      // while an H update sets it.
      if (lanChanged != nullptr && std::strchr("EANGBHR", id) != nullptr) *lanChanged = 1;
      fields[id] = std::string(value, strnlen(value, 31));
    }
    return result;
  }
  // Assumes a 1024-byte buffer and places the two names in the first two 32-byte slots, leaving
  // the rest zero.
  void optionNames(char* buffer) override {
    std::memset(buffer, 0, 1024);
    std::strcpy(buffer, "New Output On/Off Algorithm");
    std::strcpy(buffer + 32, "Reset USBIntf On Status Err");
  }
  // The datagram is recorded even when sendFails makes the call report -1.
  long send(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool lanLocked) override {
    sent.push_back({std::vector<uint8_t>(data, data + length), to, lanLocked});
    return sendFails ? -1 : static_cast<long>(length);
  }
  // Only successful locks are counted, so tests can compare locks with unlocks after a download
  // ends.
  bool lockLan(long) override {
    if (lockFree) ++locks;
    return lockFree;
  }
  void unlockLan() override { ++unlocks; }
  void setGuiMode(int mode) override { guiModes.push_back(mode); }
  bool hasGui() override { return gui; }
  // Packs both arguments into one number; for example, picture 4 with flags 2 is recorded as 42,
  // which stays unambiguous only while flags is below 10.
  void drawLogo(int picture, int flags) override { logos.push_back(picture * 10 + flags); }
  void progressRange(int, int upper) override { barUpper = upper; }
  void progressPos(int position, int) override {
    barPos = position;
    positions.push_back(position);
  }
  void progressBorder(int) override { ++borders; }
  int progressUpper() override { return barUpper; }
  int progressPosition() override { return barPos; }
  bool checkFirmware(const std::string& hostPath) override {
    checkedFiles.push_back(hostPath);
    return acceptFirmware;
  }
  void addError(int row) override { rows.push_back(row); }
  std::string firmwarePath() override { return m_folder + "/firmware.bin"; }
  // Time moves only when a test changes now, which makes the time-out checks exact.
  uint64_t nowMs() override { return now; }

  std::map<char, std::string> fields;
  std::vector<Sent> sent;
  bool sendFails = false;
  bool lockFree = true;
  int locks = 0, unlocks = 0, updates = 0;
  std::vector<int> guiModes, logos, positions, rows;
  bool gui = true;
  int barUpper = 100, barPos = 0, borders = 0;
  bool acceptFirmware = true;
  std::vector<std::string> checkedFiles;
  uint64_t now = 1000;

 private:
  std::string m_folder;
};

// A datagram: code, block, length field, target MAC, the 8 further bytes, data.
inline std::vector<uint8_t> datagram(const char* code, uint16_t block, uint16_t length, const uint8_t* mac,
                                     const std::vector<uint8_t>& data = {},
                                     const std::vector<uint8_t>& extra = {1, 2, 3, 4, 5, 6, 7, 8}) {
  // Header layout: code in bytes 0 to 3, big-endian block in 4 and 5, big-endian length in 6 and
  // 7, MAC in 8 to 13, extra in 14 to 21, data from 22. For example, block 0x1234 gives bytes 0x12
  // and 0x34. The length field is independent of the data size, so tests can make the two
  // disagree. A short extra leaves zeros, and bytes beyond 8 are dropped.
  std::vector<uint8_t> d(22 + data.size(), 0);
  std::memcpy(d.data(), code, 4);
  d[4] = static_cast<uint8_t>(block >> 8);
  d[5] = static_cast<uint8_t>(block);
  d[6] = static_cast<uint8_t>(length >> 8);
  d[7] = static_cast<uint8_t>(length);
  std::memcpy(d.data() + 8, mac, 6);
  for (std::size_t i = 0; i < 8 && i < extra.size(); ++i) d[14 + i] = extra[i];
  std::copy(data.begin(), data.end(), d.begin() + 22);
  return d;
}

inline std::vector<uint8_t> record(char id, const std::string& value) {
  std::vector<uint8_t> r(32, 0);
  r[0] = static_cast<uint8_t>(id);
  // A 31-byte value fills the record with no NUL left, which is how tests build a value the store
  // refuses. Shorter values are NUL-padded.
  std::memcpy(r.data() + 1, value.data(), std::min<std::size_t>(value.size(), 31));
  return r;
}

// Port and address are given in host order and converted to network order. The default address is
// 127.0.0.1.
inline sockaddr_in source(uint16_t port, uint32_t hostOrder = 0x7F000001) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostOrder);
  return a;
}

}  // namespace udp_test
