#pragma once
// The GPIB board of the instrument, as a PC has none: the device-side calls of the GPIB
// user library that the instrument's GPIB interface makes, over an in-process model of
// one bus with one controller. Tests and tools attach the controller and play it; the
// instrument's interface is the one device on the bus.
//
// Device side: ibfind, ibrsc, ibonl, ibpad, ibrsv, ibwait, ibrd and ibwrt with the
// status word `ibsta`, the error number `iberr` and the byte count `ibcntl` of the
// calling thread. The board "gpib0" exists only while a controller is attached; without
// one ibfind fails as for a board that is not configured (ENEB).
//
// The board's configuration (what "/etc/gpib.conf" holds on the instrument): the
// time-out of a read, a write and an ibwait with TIMO in its mask is kBoardTimeoutMs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::gpib {

// Status bits of ibsta.
inline constexpr int ERR = 0x8000;
inline constexpr int TIMO = 0x4000;
inline constexpr int END = 0x2000;
inline constexpr int DCAS = 0x1;
inline constexpr int LACS = 0x4;
inline constexpr int TACS = 0x8;

// Error numbers of iberr.
inline constexpr int EDVR = 0;
inline constexpr int ECIC = 1;
inline constexpr int ENOL = 2;
inline constexpr int EADR = 3;
inline constexpr int EARG = 4;
inline constexpr int ESAC = 5;
inline constexpr int EABO = 6;
inline constexpr int ENEB = 7;

// Time-out of the stand-in board (reads, writes, ibwait with TIMO).
inline constexpr int kBoardTimeoutMs = 10;

// Status of the last call of this thread, its error number and its byte count.
extern thread_local int ibsta;
extern thread_local int iberr;
extern thread_local long ibcntl;

// The board descriptor of `name` ("gpib0"), or -1 with ERR.
int ibfind(const char* name);
// Gives up (0) or requests system control; the stand-in board only acts as a device.
int ibrsc(int board, int request);
// Takes the board off-line (0) or on-line.
int ibonl(int board, int online);
// Sets the board's primary address (0-30).
int ibpad(int board, int pad);
// Sets the serial-poll status byte.
int ibrsv(int board, int statusByte);
// 0: the status now. Otherwise waits until one of the mask's bits is set (with TIMO in the
// mask at most the board's time-out). A call whose mask holds DCAS clears a device clear
// it reports.
int ibwait(int board, int mask);
// Reads what the controller sends while the board is addressed to listen, up to `count`
// bytes or END. A time-out gives ERR | TIMO and EABO.
int ibrd(int board, void* buffer, long count);
// Sends `count` bytes to the controller while addressed to talk, END with the last byte.
int ibwrt(int board, const void* data, long count);

// The controller of the bus.
class Controller {
 public:
  // Addresses the device at `pad` to listen and sends `data` with END on its last byte;
  // false when the device has not taken it all within the time-out.
  bool write(int pad, std::string_view data, int timeoutMs = 2000);
  // Addresses the device at `pad` to talk; what it sends up to END, or nullopt when
  // nothing complete came within the time-out.
  std::optional<std::string> read(int pad, int timeoutMs = 2000);
  // The status byte of the device at `pad` (0 without one).
  std::uint8_t serialPoll(int pad);
  // A selected device clear: DCAS at the device at `pad`.
  void deviceClear(int pad);
  // Test aid: the next device-side call throws std::runtime_error(what).
  void failNextDeviceCall(std::string what);
};

// Attaches the controller (the board "gpib0" appears) and returns it.
Controller& attachController();
// Detaches it: the board disappears and device calls fail with ENEB.
void detachController();

}  // namespace platform::gpib
