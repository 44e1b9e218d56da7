#pragma once
// One datagram of the UDP discovery and configuration service at a time, apart from the
// socket and the thread: request bytes and source in; the answer (through Env::send),
// the result and the download state out. The service's thread, its tests and the fuzz
// target drive it the same way.
//
// Packet: 22-byte header (code, block, length, target MAC, 8 more bytes; 16-bit numbers
// big-endian) and 0 to 1024 data bytes. "KEID" (also to the broadcast MAC) answers the
// flash store's field image; "KEIP" stores field records and answers the image; "KEOT"
// answers the device-option names; "KEPD" starts a firmware download into a file, block
// by block with an acknowledgement naming the next block. A download belongs to the
// source of its start packet and ends as failed after 30 s without a valid block.
#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CUdpRequestHandler {
 public:
  static constexpr std::size_t kHeaderSize = 22;
  static constexpr std::size_t kMaxData = 1024;
  static constexpr std::size_t kPacketSize = kHeaderSize + kMaxData;  // 1046
  static constexpr std::size_t kRecordSize = 32;
  static constexpr std::size_t kFieldImageSent = 608;  // 19 records
  static constexpr uint16_t kEndOfTransfer = 0xFFFF;
  static constexpr uint32_t kMinFileSize = 1024000;
  static constexpr uint32_t kMaxFileSize = 15360000;
  static constexpr uint32_t kDefaultFileSize = 7168000;
  static constexpr uint64_t kDownloadTimeoutMs = 30000;
  static constexpr int kBarColour = 0xA8;
  static constexpr int kBorderColour = 0xFF;
  // Header offsets.
  static constexpr std::size_t kOffCode = 0, kOffBlock = 4, kOffLength = 6, kOffMac = 8, kOffExtra = 14;
  static_assert(kOffExtra + 8 == kHeaderSize);
  static_assert(kFieldImageSent == 19 * kRecordSize);

  // Results of handle().
  static constexpr int kResultNone = 0;
  static constexpr int kResultFirmware = 100;
  static constexpr int kResultNetConfig = 101;
  static constexpr int kResultFailed = -1;

  using Mac = std::array<uint8_t, 6>;

  // What the handler uses around it.
  class Env {
   public:
    virtual ~Env() = default;
    // The field image (as CFlashData::GetFieldsDatCopy): zero-filled, then copied.
    virtual int fieldImage(uint8_t* buffer, uint32_t size) = 0;
    // Stores whole field records (as CFlashData::UpdateFields): 0 all stored, 1 some
    // failed, -1 without a store; *lanChanged 1 when a LAN field was among them.
    virtual int updateFields(const uint8_t* records, int length, int* lanChanged) = 0;
    // 1024 bytes: 32 names of 32 bytes.
    virtual void optionNames(char* buffer) = 0;
    // Sends one datagram to `to`; `lanLocked`: the LAN access lock is held already.
    // The bytes sent, or -1.
    virtual long send(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool lanLocked) = 0;
    // Exclusive LAN access for a download: true when taken.
    virtual bool lockLan(long ms) = 0;
    virtual void unlockLan() = 0;
    // Front panel: enable (1) or disable (0) it, the logo screen and the progress bar.
    virtual void setGuiMode(int mode) = 0;
    virtual bool hasGui() = 0;
    virtual void drawLogo(int picture, int flags) = 0;
    virtual void progressRange(int lower, int upper) = 0;
    virtual void progressPos(int position, int colour) = 0;
    virtual void progressBorder(int colour) = 0;
    virtual int progressUpper() = 0;
    virtual int progressPosition() = 0;
    // The signed-package check of a firmware file; a refusal is reported by the caller.
    virtual bool checkFirmware(const std::string& hostPath) = 0;
    // Queues an error row (a refused package: "System update failed").
    virtual void addError(int row) = 0;
    // Host path of the download file.
    virtual std::string firmwarePath() = 0;
    virtual uint64_t nowMs() = 0;
  };

  explicit CUdpRequestHandler(Env& env) : m_env(env) {}
  ~CUdpRequestHandler();
  CUdpRequestHandler(const CUdpRequestHandler&) = delete;
  CUdpRequestHandler& operator=(const CUdpRequestHandler&) = delete;

  void setOwnMac(const Mac& mac) { m_mac = mac; }
  const Mac& ownMac() const { return m_mac; }

  // One datagram of `size` bytes (longer ones count as cut to 1046) from `from`.
  int handle(const uint8_t* data, std::size_t size, const sockaddr_in& from);

  bool downloading() const { return m_active; }
  // When a valid block is due at the latest (downloading only).
  uint64_t downloadDeadlineMs() const { return m_lastValidMs + kDownloadTimeoutMs; }
  // Ends a download without a valid block for 30 s as failed: -1 then, else 0.
  int checkTimeout();
  // Ends a running download as failed (the service stops): -1, or 0 without one.
  int abortDownload();

 private:
  int handleIdle(uint8_t* packet, std::size_t size, const sockaddr_in& from);
  int handleInfo(uint8_t* packet, const sockaddr_in& from, bool locked);
  int handleFields(uint8_t* packet, std::size_t size, const sockaddr_in& from);
  int handleOptions(uint8_t* packet, const sockaddr_in& from);
  int startDownload(const uint8_t* packet, const sockaddr_in& from);
  int handleBlock(uint8_t* packet, std::size_t size, const sockaddr_in& from);
  bool openFile();
  // Writes the blocks collected so far to the file: false on a failed or short write.
  bool flushPending();
  // Sends the whole datagram; a shorter send is logged and false.
  bool sendAll(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool locked);
  // Ends the download with `result`: file closed (removed unless 100), log, front panel
  // enabled, lock released. Returns result.
  int endDownload(int result);

  Env& m_env;
  Mac m_mac{};
  // Download state.
  bool m_active = false;
  bool m_locked = false;
  int m_fd = -1;
  sockaddr_in m_source{};
  uint16_t m_expected = 1;
  uint32_t m_total = 0;
  uint64_t m_lastValidMs = 0;
  // Blocks not yet written: the file is written in pieces of kWriteChunk bytes.
  static constexpr std::size_t kWriteChunk = 64 * 1024;
  std::vector<uint8_t> m_pending;
};
