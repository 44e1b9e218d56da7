/*
 * An in-process model of one GPIB bus: a single static Bus, guarded by one mutex, holds both the
 * controller's pending transfer and the device board's state. Controller::write and
 * Controller::read post a transfer, notify the condition variable and wait; ibrd and ibwrt wait
 * for the matching addressing bit, move the bytes and notify back. Every device call except ibfind
 * first passes boardUsable, which resets the calling thread's status words. The board is usable
 * only after attachController and then ibfind; detachController or ibonl(0) wakes every waiter,
 * which then fails.
 */
#include "platform/gpib/gpib.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace platform::gpib {

// Per thread, so two threads calling device functions never see each other's status; the bus mutex
// does not guard these.
thread_local int ibsta = 0;
thread_local int iberr = 0;
thread_local long ibcntl = 0;

namespace {

constexpr int kBoard = 0;
constexpr int kMaxPad = 30;
using Clock = std::chrono::steady_clock;

// The one bus: the controller's transfers and the device's board state.
struct Bus {
  std::mutex m;
  std::condition_variable cv;
  bool attached = false;
  Controller controller;
  // The device's board.
  bool online = false;  // ibfind made it on-line; ibonl(0) takes it off
  int pad = 0;
  std::uint8_t rsv = 0;
  bool dcas = false;
  std::string failWhat;  // the next device call throws
  // Controller -> device (listen).
  bool listening = false;
  int listenPad = -1;
  std::string listenData;
  std::size_t listenPos = 0;
  // Device -> controller (talk).
  bool talking = false;
  int talkPad = -1;
  std::string talkData;
  bool talkDone = false;

  // Addressing only counts while a controller is attached and ibfind has put the board on-line,
  // and only at the address set by ibpad.
  bool deviceAt(int p) const { return attached && online && pad == p; }
  int status() const {
    int s = 0;
    if (dcas) s |= DCAS;
    if (listening && deviceAt(listenPad)) s |= LACS;
    if (talking && deviceAt(talkPad)) s |= TACS;
    return s;
  }
};

Bus& bus() {
  static Bus b;
  return b;
}

int fail(int error) {
  iberr = error;
  ibsta |= ERR;
  return ibsta;
}

// Common entry of the device calls: a pending test fault, the board's existence.
bool boardUsable(Bus& b, int board) {
  // Cleared first, so a call that fails or succeeds reports only its own bits and count.
  ibsta = 0;
  ibcntl = 0;
  if (!b.failWhat.empty()) {
    // The pending fault fires once: it is moved out and cleared before throwing, so the following
    // call runs normally.
    const std::string what = std::move(b.failWhat);
    b.failWhat.clear();
    throw std::runtime_error(what);
  }
  if (!b.attached) {
    fail(ENEB);
    return false;
  }
  if (board != kBoard || !b.online) {
    fail(EDVR);
    return false;
  }
  return true;
}

}  // namespace

// Checks the name and the controller itself, without boardUsable, so a fault from
// failNextDeviceCall stays pending for the next call. The address set by ibpad is kept.
int ibfind(const char* name) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  ibsta = 0;
  ibcntl = 0;
  if (name == nullptr || std::strcmp(name, "gpib0") != 0) {
    fail(EARG);
    return -1;
  }
  if (!b.attached) {
    fail(ENEB);
    return -1;
  }
  b.online = true;
  b.rsv = 0;
  b.dcas = false;
  return kBoard;
}

int ibrsc(int board, int /*request*/) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  boardUsable(b, board);
  return ibsta;
}

int ibonl(int board, int online) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  // A non-zero value changes nothing, since boardUsable already requires the board to be on-line.
  if (online == 0) {
    b.online = false;
    b.pad = 0;
    b.rsv = 0;
    b.dcas = false;
  }
  // Wakes waiters in ibwait, ibrd and ibwrt so that, after going off-line, they return EDVR at
  // once instead of waiting.
  b.cv.notify_all();
  return ibsta;
}

int ibpad(int board, int pad) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  if (pad < 0 || pad > kMaxPad) return fail(EARG);
  b.pad = pad;
  b.cv.notify_all();
  return ibsta;
}

int ibrsv(int board, int statusByte) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  b.rsv = static_cast<std::uint8_t>(statusByte);
  return ibsta;
}

int ibwait(int board, int mask) {
  Bus& b = bus();
  std::unique_lock<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  // A mask that is TIMO alone, or 0, only reports the status without waiting.
  const int events = mask & ~TIMO;
  if (events != 0) {
    const auto ready = [&] { return (b.status() & events) != 0 || !b.attached || !b.online; };
    if ((mask & TIMO) != 0) {
      if (!b.cv.wait_for(lock, std::chrono::milliseconds(kBoardTimeoutMs), ready)) ibsta |= TIMO;
    } else {
      b.cv.wait(lock, ready);
    }
    if (!b.attached) return fail(ENEB);
    if (!b.online) return fail(EDVR);
  }
  ibsta |= b.status();
  // The device clear is latched until an ibwait whose mask includes DCAS reports it; for example,
  // a mask of DCAS | TIMO returns DCAS once and clears it, while LACS | TIMO leaves it set.
  if ((mask & DCAS) != 0 && (ibsta & DCAS) != 0) b.dcas = false;
  return ibsta;
}

int ibrd(int board, void* buffer, long count) {
  Bus& b = bus();
  std::unique_lock<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  if (buffer == nullptr || count < 0) return fail(EARG);
  const bool ready = b.cv.wait_for(lock, std::chrono::milliseconds(kBoardTimeoutMs), [&] {
    return ((b.status() & LACS) != 0) || !b.attached || !b.online;
  });
  if (!b.attached) return fail(ENEB);
  if (!b.online) return fail(EDVR);
  if (!ready) {
    ibsta |= TIMO;
    return fail(EABO);
  }
  // For example, a 6-byte message read with count 4 gives ibcntl 4 without END, then 2 bytes with
  // END on the next call.
  const std::size_t left = b.listenData.size() - b.listenPos;
  const std::size_t n = std::min(left, static_cast<std::size_t>(count));
  std::memcpy(buffer, b.listenData.data() + b.listenPos, n);
  b.listenPos += n;
  ibcntl = static_cast<long>(n);
  if (b.listenPos == b.listenData.size()) {
    ibsta |= END;
    // Reaching the end also meets the condition that Controller::write waits for, so notify_all
    // below lets it return true.
    b.listening = false;  // the controller unaddresses the listener after END
  }
  ibsta |= b.status();
  b.cv.notify_all();
  return ibsta;
}

int ibwrt(int board, const void* data, long count) {
  Bus& b = bus();
  std::unique_lock<std::mutex> lock(b.m);
  if (!boardUsable(b, board)) return ibsta;
  if ((data == nullptr && count > 0) || count < 0) return fail(EARG);
  const bool ready = b.cv.wait_for(lock, std::chrono::milliseconds(kBoardTimeoutMs), [&] {
    return ((b.status() & TACS) != 0) || !b.attached || !b.online;
  });
  if (!b.attached) return fail(ENEB);
  if (!b.online) return fail(EDVR);
  if (!ready) {
    ibsta |= TIMO;
    return fail(EABO);
  }
  // The whole buffer goes in one call and always ends the message, so one ibwrt completes a
  // Controller::read; count 0 with null data gives an empty reply.
  b.talkData.append(static_cast<const char*>(data), static_cast<std::size_t>(count));
  b.talkDone = true;  // END with the last byte
  b.talking = false;
  ibcntl = count;
  ibsta |= END | b.status();
  b.cv.notify_all();
  return ibsta;
}

bool Controller::write(int pad, std::string_view data, int timeoutMs) {
  Bus& b = bus();
  std::unique_lock<std::mutex> lock(b.m);
  // Empty data is sent nowhere; it only checks whether the device is present at that address.
  if (data.empty()) return b.deviceAt(pad);
  b.listening = true;
  b.listenPad = pad;
  b.listenData.assign(data);
  b.listenPos = 0;
  b.cv.notify_all();
  const bool taken = b.cv.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                   [&] { return b.listenPos == b.listenData.size(); });
  // Cleanup runs even after a time-out, so data the device has not read is dropped and a later
  // ibrd waits for a new write.
  b.listening = false;
  b.listenData.clear();
  b.listenPos = 0;
  b.cv.notify_all();
  return taken;
}

std::optional<std::string> Controller::read(int pad, int timeoutMs) {
  Bus& b = bus();
  std::unique_lock<std::mutex> lock(b.m);
  b.talking = true;
  b.talkPad = pad;
  b.talkData.clear();
  b.talkDone = false;
  b.cv.notify_all();
  const bool done = b.cv.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return b.talkDone; });
  b.talking = false;
  b.talkDone = false;
  std::string out = std::move(b.talkData);
  // Cleared after the move so the next read starts from an empty string.
  b.talkData.clear();
  b.cv.notify_all();
  if (!done) return std::nullopt;
  return out;
}

std::uint8_t Controller::serialPoll(int pad) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  // Reading does not clear the status byte; it stays until ibrsv, ibfind, ibonl(0) or
  // detachController.
  return b.deviceAt(pad) ? b.rsv : 0;
}

void Controller::deviceClear(int pad) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  if (!b.deviceAt(pad)) return;
  b.dcas = true;
  b.cv.notify_all();
}

void Controller::failNextDeviceCall(std::string what) {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.failWhat = what.empty() ? std::string("fault") : std::move(what);
  b.cv.notify_all();
}

Controller& attachController() {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.attached = true;
  b.cv.notify_all();
  // Attaching makes the board findable; ibfind is still needed before device calls succeed.
  return b.controller;
}

void detachController() {
  Bus& b = bus();
  std::lock_guard<std::mutex> lock(b.m);
  b.attached = false;
  b.online = false;
  b.pad = 0;
  b.rsv = 0;
  b.dcas = false;
  b.listening = false;
  b.talking = false;
  b.failWhat.clear();
  // Wakes every waiting device call, which then fails with ENEB.
  b.cv.notify_all();
}

}  // namespace platform::gpib
