#pragma once
// Fakes for the interface manager's tests: an interface whose state, messages and block
// delivery the test scripts, a receive buffer that records what reaches it, and a
// command callback that records the texts it executes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/instrument/CBuffer.h"
#include "firmware/remote/CRemIntf.h"

namespace remote_test {

// Waits (for real, bounded generously) until `done` holds; the threads under test
// normally need microseconds.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}


class FakeBuffer : public CBuffer {
 public:
  int PrepareBuffer(unsigned long length, bufmode_t) override {
    prepared.push_back(length);
    return prepareResult;
  }
  int WriteBlockToBuffer(const unsigned char* data, unsigned long length) override {
    std::lock_guard<std::mutex> lock(m);
    bytes.append(reinterpret_cast<const char*>(data), length);
    ++writes;
    return writeResult;
  }
  int EndOfBuffer() override {
    ++ends;
    return endResult;
  }
  void AbortBuffer() override { ++aborts; }
  void setDataBufferType(int t) override { types.push_back(t); }
  int GetType() const override { return 0; }
  void Clear() {
    prepared.clear();
    bytes.clear();
    writes = 0;
    types.clear();
    ends = 0;
    aborts = 0;
  }

  std::mutex m;
  std::vector<unsigned long> prepared;
  std::string bytes;
  int writes = 0;
  std::vector<int> types;
  int ends = 0;
  int aborts = 0;
  int prepareResult = 0;
  int writeResult = 0;
  int endResult = 0;
};

class FakeIntf : public CIntf {
 public:
  FakeIntf(CRemIntf* mgr, uint16_t t, const char* n = "FAKE") : manager(mgr), type(t), name(n) {}
  ~FakeIntf() override {
    if (deleted) *deleted = true;
  }

  int32_t Init() override {
    ++inits;
    return initResult;
  }
  int32_t Write(const char* data, unsigned long len) override {
    written.emplace_back(data, len);
    return 0;
  }
  long Read(char* buf, unsigned long size) override {
    if (messages.empty()) {
      buf[0] = '\0';
      return 0;
    }
    const std::string msg = messages.front();
    messages.pop_front();
    // Every byte, NUL included, as a session delivers it.
    const std::size_t n = std::min(msg.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buf, msg.data(), n);
    buf[n] = '\0';
    return static_cast<long>(msg.size());
  }
  uint32_t GetState() override {
    if (onGetState) onGetState();
    uint32_t s = extraState;
    if (!messages.empty()) s |= IFC_RECV_MSG;
    if (closed && messages.empty()) s |= IFC_CLOSED;
    if (!inBlock) s |= IFC_BBF_DONE;
    return s;
  }
  uint16_t GetType() const override { return type; }
  const char* GetName() const override { return name; }
  int32_t Close() override {
    ++closes;
    return 0;
  }
  // Prepares the manager's buffer and delivers `blockData` (all of it unless
  // `deliverBytes` limits it); the block ends at once unless `stayInBlock`.
  int32_t SetBuffer(unsigned long size) override {
    setBufferSizes.push_back(size);
    if (setBufferResult != 0) return setBufferResult;
    manager->prepareBuffer(size, 1);
    const std::size_t n = std::min(deliverBytes, blockData.size());
    if (n > 0) manager->writeBlockToBuffer(reinterpret_cast<const unsigned char*>(blockData.data()), n);
    inBlock = stayInBlock;
    return 0;
  }
  int32_t CancelBinDatMode(int seconds) override {
    cancelSeconds.push_back(seconds);
    inBlock = false;
    return cancelResult;
  }
  void SignalTimeToExit() override { ++exits; }

  CRemIntf* manager;
  uint16_t type;
  const char* name;
  std::deque<std::string> messages;
  std::vector<std::string> written;
  uint32_t extraState = 0;
  bool closed = false;
  bool inBlock = false;
  bool stayInBlock = false;
  std::string blockData;
  std::size_t deliverBytes = static_cast<std::size_t>(-1);
  int32_t setBufferResult = 0;
  int32_t cancelResult = 0;
  int32_t initResult = 0;
  std::vector<unsigned long> setBufferSizes;
  std::vector<int> cancelSeconds;
  std::function<void()> onGetState;
  bool* deleted = nullptr;
  int inits = 0;
  int closes = 0;
  int exits = 0;
};

// Records the messages handed to the command callback; the answer is "ANS:" + text
// for queries (a '?' in the text), empty otherwise.
struct CallbackLog {
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
  static long& result() {
    static long r = 0;
    return r;
  }
  static std::function<void(const char*)>& hook() {
    static std::function<void(const char*)> h;
    return h;
  }
  static long Callback(const char* message, char* answer, unsigned long size) {
    texts().emplace_back(message);
    if (hook()) hook()(message);
    if (std::strchr(message, '?') != nullptr) {
      std::snprintf(answer, size, "ANS:%s", message);
    } else {
      answer[0] = '\0';
    }
    return result();
  }
  static void Reset() {
    texts().clear();
    result() = 0;
    hook() = nullptr;
  }
};

// Records the device-API calls the manager makes.
struct DevLog {
  static std::vector<std::pair<unsigned short, long>>& errors() {
    static std::vector<std::pair<unsigned short, long>> e;
    return e;
  }
  static std::vector<std::pair<unsigned short, unsigned short>>& dwl() {
    static std::vector<std::pair<unsigned short, unsigned short>> d;
    return d;
  }
  // Server threads lock and unlock too (session construction and refusal).
  static std::atomic<int>& locks() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int>& unlocks() {
    static std::atomic<int> n{0};
    return n;
  }
  static void Reset() {
    errors().clear();
    dwl().clear();
    locks() = 0;
    unlocks() = 0;
  }
  static void Install(CRemIntf& mgr) {
    tREMINTR_APIList_struct api;
    api.lockSystem = [] { return static_cast<long>(++locks()); };
    api.unlockSystem = [] { return static_cast<long>(++unlocks()); };
    api.reportError = [](unsigned short type, long err) { errors().emplace_back(type, err); };
    mgr.setExternalAPIs(&api);
    tREMINTR_DevAPIList_struct dev;
    dev.setDwlDatParams = [](unsigned short type, unsigned short mode) {
      dwl().emplace_back(type, mode);
      return 0L;
    };
    mgr.setDeviceAPIs(&dev);
  }
};

}  // namespace remote_test
