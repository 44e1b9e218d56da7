#pragma once
// The USB-TMC device driver of the instrument ("/dev/usbtmcd"), as a PC has no USB
// device side: an in-process model of the driver with the device-side calls the
// instrument's USB interface makes, and a host side that tests and tools attach to play
// the USB host.
//
// Device side: open, ioctl with the driver's numbered requests (native 32-bit arguments,
// 0 or -1 with errno), read (text the host sent, up to the caller's size, -1 with EAGAIN
// when none waits), write (an answer, bulk-in for the host), mmap/munmap of the shared
// receive window and close. The descriptor is a real one: it polls readable while text,
// a ready block slice or a driver error waits.
//
// How the model splits what the host sends: text up to and including a definite-length
// block header (the first '#' and digit outside quotes, FindBlockHeader) is text; the
// block's bytes are handed out in slices placed at the start of the window (request 6
// bit 0, size from request 7, bit 0x10 with the block's last slice); request 5 with 1
// frees the window for the next slice, 5 with 0x11 or request 8 ends the block (8
// drops what is left of it); what follows the block is text again. A block may come in
// several sends; a send whose last byte is a line feed ends the host's message (its end
// of message), and a block that it leaves short ends with it: its last slice shows the
// end of the block, and the rest of a block being dropped is not looked for further. A
// text read never reaches past a block header: the text after a block is readable once
// the block has ended. Slices hold at most the slice size (the window's size by default,
// kWindowSize).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::usbtmc {

inline constexpr const char* kDevicePath = "/dev/usbtmcd";
inline constexpr std::size_t kWindowSize = 256 * 1024;

// Request numbers.
inline constexpr unsigned long kGetDrvStatus = 1;
inline constexpr unsigned long kConnect = 2;
inline constexpr unsigned long kDisconnect = 3;
inline constexpr unsigned long kGetWindowSize = 4;
inline constexpr unsigned long kSetRecvSliceStatus = 5;
inline constexpr unsigned long kGetRecvSliceStatus = 6;
inline constexpr unsigned long kGetRecvSliceSize = 7;
inline constexpr unsigned long kResetBinaryBlockMech = 8;
inline constexpr unsigned long kSetManufacturer = 0x14;
inline constexpr unsigned long kSetModel = 0x15;
inline constexpr unsigned long kSetSerialNumber = 0x16;
inline constexpr unsigned long kSetUsbId = 0x17;
inline constexpr unsigned long kDevClear = 0x1F;
inline constexpr unsigned long kGetErrorCode = 0x21;

// Driver status bits (request 1).
inline constexpr std::uint32_t kStatusInput = 0x3;
inline constexpr std::uint32_t kStatusError = 0x100;
// Slice status bits (request 6) and slice acknowledgements (request 5).
inline constexpr std::uint32_t kSliceReady = 0x1;
inline constexpr std::uint32_t kSliceEndOfBlock = 0x10;
inline constexpr std::uint32_t kSliceConsumed = 0x1;
inline constexpr std::uint32_t kBlockReceived = 0x11;

// Argument of the identity requests 0x14-0x16.
struct IdText {
  std::uint32_t length;  // without the terminator
  const char* text;
};

// ---- device side ----------------------------------------------------------------------
// The driver's node: a descriptor while a host is attached (ENOENT otherwise; EBUSY
// while it is open already).
int open(const char* path, int flags);
int ioctl(int fd, unsigned long request, void* arg);
ssize_t read(int fd, void* buf, std::size_t size);
ssize_t write(int fd, const void* data, std::size_t size);
// The receive window: `offset` must equal its size (the driver's convention).
void* mmap(std::size_t length, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, std::size_t length);
int close(int fd);

// ---- host side ------------------------------------------------------------------------
class Host {
 public:
  struct Identity {
    std::string manufacturer;
    std::string model;
    std::string serial;
    std::uint32_t usbId = 0;
    bool connected = false;
  };
  // The place in the open sequence that failNext can also make fail: the mapping.
  static constexpr unsigned long kMapStep = 0x1000;

  // One bulk-out transfer (the end of the host's message when its last byte is a line
  // feed). Waits up to timeoutMs for the device to be connected; false when it is not.
  bool send(std::string_view bytes, int timeoutMs = 2000);
  // The next answer the device wrote; nullopt when none comes within timeoutMs.
  std::optional<std::string> receive(int timeoutMs = 2000);
  Identity identity() const;
  // Bytes per block slice (at most the window's size).
  void setSliceSize(std::size_t bytes);
  // While stalled no further slice is handed out.
  void stallSlices(bool stalled);
  // A driver error: status bit 0x100 until request 0x21 has read `code`.
  void raiseError(std::uint32_t code);
  // The next `request` (or kMapStep) fails with `err`; the next `count` writes fail with
  // `err` (EINTR, EAGAIN, ...).
  void failNext(unsigned long request, int err);
  void failWrites(int count, int err);
  // Requests the device made so far, in order (mapping as kMapStep), and the values
  // given with request 5.
  std::vector<unsigned long> requests() const;
  std::vector<std::uint32_t> sliceAcks() const;
  void clearLog();
};

// Attaches the host (the node appears) and returns it; a second call returns the same.
Host& attachHost();
// Detaches it: the node disappears; an open descriptor then fails every call (ENODEV).
void detachHost();

}  // namespace platform::usbtmc
