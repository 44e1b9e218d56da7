/*
 * Handles one UDP datagram at a time for the discovery and configuration service and keeps the
 * firmware download state between datagrams. handle copies each datagram into a 1046-byte buffer
 * that the answers are then built in; while no download runs, handleIdle dispatches on the
 * four-byte code and the target MAC, and once "KEPD" has started a download every datagram goes to
 * handleBlock. Data blocks are buffered in m_pending and written in 64 KiB pieces to the file that
 * openFile creates. endDownload is the single exit of a download: it closes the file, removes it
 * unless it passed checkFirmware, enables the front panel and releases the LAN lock.
 */
#include "firmware/remote/CUdpRequestHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "firmware/foundation/Log.h"
#include "platform/host_name_label.h"

namespace {

// The all-ones MAC that "KEID" requests may carry to reach every device.
constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kRowSystemUpdateFailed = 98;

// Header numbers are big-endian: the bytes 0x01 0x02 read as 258.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// A download source is the sender's address and port together; another port on the same host
// counts as another source.
bool sameSource(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A record of a "KEIP" request that may reach the store: a NUL within its value bytes,
// and for the host name a valid label of 1 to 31 characters.
bool acceptableRecord(const uint8_t* record) {
  // record[0] is the field code and the 31 bytes after it are the value, which must contain a NUL.
  const auto* value = reinterpret_cast<const char*>(record + 1);
  const void* nul = std::memchr(value, '\0', CUdpRequestHandler::kRecordSize - 1);
  if (nul == nullptr) return false;
  if (record[0] == 'H') {
    const std::size_t length = static_cast<const char*>(nul) - value;
    // The host name's length runs up to its NUL, e.g. "scope1" followed by NUL gives 6.
    return length >= 1 && length <= 31 && platform::isRfc1123Label(std::string_view(value, length));
  }
  return true;
}

}  // namespace

bool CUdpRequestHandler::sendAll(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool locked) {
  const long sent = m_env.send(data, length, to, locked);
  if (sent == static_cast<long>(length)) return true;
  const int err = errno;
  // The log names a fixed function for every caller.
  LOG_ERR("CUdpServer::%s() (line=%d): sendto()=%ld, errno=%ld (%s)\n", "WaitForEvent", __LINE__, sent,
          static_cast<long>(err), std::strerror(err));
  return false;
}

CUdpRequestHandler::~CUdpRequestHandler() { abortDownload(); }

int CUdpRequestHandler::handle(const uint8_t* data, std::size_t size, const sockaddr_in& from) {
  // Answers are built in place: a copy of the datagram, cut to one packet.
  std::array<uint8_t, kPacketSize> packet{};
  // Longer datagrams are cut to one packet; the zero-filled rest of the buffer lets answers be
  // longer than the request.
  size = std::min(size, kPacketSize);
  if (data != nullptr && size > 0) std::memcpy(packet.data(), data, size);
  // While a download runs every datagram goes to handleBlock, so "KEID", "KEIP" and "KEOT" get no
  // answer until it ends.
  if (m_active) return handleBlock(packet.data(), size, from);
  return handleIdle(packet.data(), size, from);
}

int CUdpRequestHandler::handleIdle(uint8_t* packet, std::size_t size, const sockaddr_in& from) {
  // Shorter datagrams are ignored; every handler below may read the whole header.
  if (size < kHeaderSize) return kResultNone;
  const bool own = std::memcmp(packet + kOffMac, m_mac.data(), m_mac.size()) == 0;
  if (std::memcmp(packet, "KEID", 4) == 0) {
    // The answer's result is ignored: a failed "KEID" send never changes the service result.
    if (!own && std::memcmp(packet + kOffMac, kBroadcast, sizeof kBroadcast) != 0) return kResultNone;
    handleInfo(packet, from, false);
    return kResultNone;
  }
  if (!own) return kResultNone;
  if (std::memcmp(packet, "KEIP", 4) == 0) return handleFields(packet, size, from);
  if (std::memcmp(packet, "KEOT", 4) == 0) return handleOptions(packet, from);
  if (std::memcmp(packet, "KEPD", 4) == 0) return startDownload(packet, from);
  return kResultNone;
}

// The "KEID" answer: own MAC, 608 bytes of the field image. 0, or -1 when not all went.
int CUdpRequestHandler::handleInfo(uint8_t* packet, const sockaddr_in& from, bool locked) {
  std::memcpy(packet, "KEID", 4);
  std::memcpy(packet + kOffMac, m_mac.data(), m_mac.size());
  put16(packet + kOffLength, static_cast<uint16_t>(kFieldImageSent));
  // The store fills up to 1024 bytes, but only the first 608 are sent.
  m_env.fieldImage(packet + kHeaderSize, static_cast<uint32_t>(kMaxData));
  // Record 0 and record 18 stay zero whatever the store's image holds there.
  std::memset(packet + kHeaderSize, 0, kRecordSize);
  std::memset(packet + kHeaderSize + 18 * kRecordSize, 0, kRecordSize);
  return sendAll(packet, kHeaderSize + kFieldImageSent, from, locked) ? kResultNone : kResultFailed;
}

int CUdpRequestHandler::handleFields(uint8_t* packet, std::size_t size, const sockaddr_in& from) {
  const std::size_t length = get16(packet + kOffLength);
  // An empty request stores nothing and gets no answer.
  if (length == 0) return kResultNone;
  if (length > kMaxData) {
    LOG_ERR("CUdpServer::%s() (line=%d): data-size=%ld exceeds max=%d.\n", __func__, __LINE__,
            static_cast<long>(length), static_cast<int>(kMaxData));
    return kResultFailed;
  }
  // Only bytes that arrived, whole records only; a record without its NUL or with an
  // invalid host name does not reach the store.
  const std::size_t usable = std::min(length, size - kHeaderSize);
  bool failed = usable % kRecordSize != 0 || usable < length;
  std::vector<uint8_t> records;
  for (std::size_t at = 0; at + kRecordSize <= usable; at += kRecordSize) {
    const uint8_t* record = packet + kHeaderSize + at;
    if (acceptableRecord(record)) {
      records.insert(records.end(), record, record + kRecordSize);
    } else {
      LOG_WRN("CUdpServer::%s() (line=%d): field record %zu ('%c') refused.\n", __func__, __LINE__, at / kRecordSize,
              record[0] >= 0x20 && record[0] < 0x7F ? record[0] : '?');
      failed = true;
    }
  }
  int lanChanged = 0;
  int update = 0;
  if (!records.empty()) update = m_env.updateFields(records.data(), static_cast<int>(records.size()), &lanChanged);
  // Refused or missing records make the result failed even when every record that was sent on
  // stored well.
  if (update == 0 && failed) update = 1;
  // A LAN change wins over a failure, because the caller must apply the new network settings in
  // either case.
  int result = lanChanged != 0 ? kResultNetConfig : kResultNone;
  if (update != 0) {
    LOG_ERR("CUdpServer::%s() (line=%d): CFlashData::UpdateFields()=%ld.\n", __func__, __LINE__,
            static_cast<long>(update));
    if (result != kResultNetConfig) result = kResultFailed;
  }
  // The answer, the current field image, is sent whatever happened, so the sender sees what was
  // stored.
  if (handleInfo(packet, from, false) != kResultNone && result != kResultNetConfig) result = kResultFailed;
  return result;
}

int CUdpRequestHandler::handleOptions(uint8_t* packet, const sockaddr_in& from) {
  // The answer is always the whole 1046-byte packet, with data zeroed first so that unused name
  // bytes are NUL.
  put16(packet + kOffLength, static_cast<uint16_t>(kMaxData));
  std::memset(packet + kHeaderSize, 0, kMaxData);
  m_env.optionNames(reinterpret_cast<char*>(packet + kHeaderSize));
  return sendAll(packet, kPacketSize, from, false) ? kResultNone : kResultFailed;
}

bool CUdpRequestHandler::flushPending() {
  std::size_t done = 0;
  while (done < m_pending.size()) {
    const ssize_t n = ::write(m_fd, m_pending.data() + done, m_pending.size() - done);
    if (n <= 0) {
      // Partial writes continue from `done`; only an interrupted write is retried, while any other
      // error or a zero write fails and leaves m_pending for endDownload to clear.
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  m_pending.clear();
  return true;
}

bool CUdpRequestHandler::openFile() {
  // Buffered bytes of a download that was restarted must not reach the new file.
  m_pending.clear();
  if (m_fd >= 0) ::close(m_fd);
  // Created anew and never followed through a link; only the installer reads it.
  m_fd = ::open(m_env.firmwarePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The mode given to open applies only to a newly created file and is reduced by the umask, so
  // fchmod sets 0600 in every case.
  if (m_fd >= 0) ::fchmod(m_fd, 0600);
  return m_fd >= 0;
}

int CUdpRequestHandler::startDownload(const uint8_t* packet, const sockaddr_in& from) {
  m_active = true;
  m_source = from;
  m_expected = 1;
  m_total = 0;
  m_lastValidMs = m_env.nowMs();
  // The outcome is kept so that endDownload releases only a lock that was taken; the download goes
  // on without it.
  m_locked = m_env.lockLan(10000);
  m_env.setGuiMode(0);
  // Unlike the header numbers, the announced size is little-endian. It only sets the progress
  // range: outside 1024000 to 15360000 it becomes 7168000.
  uint32_t size = static_cast<uint32_t>(packet[kOffExtra]) | static_cast<uint32_t>(packet[kOffExtra + 1]) << 8 |
                  static_cast<uint32_t>(packet[kOffExtra + 2]) << 16 |
                  static_cast<uint32_t>(packet[kOffExtra + 3]) << 24;
  if (size < kMinFileSize || size > kMaxFileSize) size = kDefaultFileSize;
  if (m_env.hasGui()) {
    m_env.drawLogo(2, 3);
    m_env.progressRange(0, static_cast<int>(size));
  }
  const std::string path = m_env.firmwarePath();
  LOG_INF("CUdpServer::%s() (line=%d): approximated size: %0.2fkb, storing-file: '%s'.\n", __func__, __LINE__,
          size / 1024.0, path.c_str());
  if (!openFile()) {
    LOG_ERR("CUdpServer::%s() (line=%d): failed to open the storing file.\n", __func__, __LINE__);
    // With m_active false endDownload writes no end line, but it still removes the file, enables
    // the panel and releases the lock.
    m_active = false;  // no end line for a download that never began
    return endDownload(kResultFailed);
  }
  return kResultNone;
}

int CUdpRequestHandler::handleBlock(uint8_t* packet, std::size_t size, const sockaddr_in& from) {
  // Only the start packet's source, for this MAC, with "KEPD", whole headers.
  if (size < kHeaderSize || !sameSource(from, m_source) || std::memcmp(packet, "KEPD", 4) != 0 ||
      std::memcmp(packet + kOffMac, m_mac.data(), m_mac.size()) != 0) {
    // Datagrams that fail these checks are dropped without an answer and do not extend the
    // timeout.
    return kResultNone;
  }
  const uint16_t block = get16(packet + kOffBlock);
  const uint16_t length = get16(packet + kOffLength);
  // Block 0 restarts the transfer with an empty file and sends no acknowledgement.
  if (block == 0) {
    m_expected = 1;
    m_total = 0;
    m_lastValidMs = m_env.nowMs();
    if (!openFile()) {
      LOG_ERR("CUdpServer::%s() (line=%d): failed to open the storing file\n", __func__, __LINE__);
      return endDownload(kResultFailed);
    }
    return kResultNone;
  }
  // A repeated or early block is ignored; the sender learns the block it must send next from the
  // last acknowledgement.
  if (block != m_expected) return kResultNone;
  if (length == kEndOfTransfer) {
    m_lastValidMs = m_env.nowMs();
    // The end marker is acknowledged with the header as received before the file is flushed, so a
    // later write failure does not reach the sender.
    if (!sendAll(packet, kHeaderSize, m_source, true)) return endDownload(kResultFailed);
    if (!flushPending()) {
      LOG_ERR("CUdpServer::%s() (line=%d): fwrite() error.\n", __func__, __LINE__);
      return endDownload(kResultFailed);
    }
    // m_fd is cleared before close, so endDownload does not close the same descriptor a second
    // time.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
      const int err = errno;
      LOG_ERR("CUdpServer::%s() (line=%d): fclose()=%d, errno=%d (%s).\n", __func__, __LINE__, -1, err,
              std::strerror(err));
      return endDownload(kResultFailed);
    }
    if (m_env.hasGui()) m_env.progressPos(m_env.progressUpper(), kBarColour);
    const std::string path = m_env.firmwarePath();
    LOG_INF("CUdpServer::%s() (line %d):\n  Details of received file:\n    - Path      [%s]\n    - Size      [%d bytes]\n"
            "    - Status    [Receiving firmware successfully]\n",
            __func__, __LINE__, path.c_str(), static_cast<int>(m_total));
    // Nothing installs a package that its signature check refuses.
    if (!m_env.checkFirmware(path)) {
      LOG_ERR("CUdpServer::%s() (line=%d): the received file is no valid firmware package.\n", __func__, __LINE__);
      m_env.addError(kRowSystemUpdateFailed);
      return endDownload(kResultFailed);
    }
    // Only this result keeps the file for installation.
    return endDownload(kResultFirmware);
  }
  // A data block counts only with all its bytes, at most 1024.
  if (length > kMaxData || size - kHeaderSize != length) return kResultNone;
  m_lastValidMs = m_env.nowMs();
  // When m_expected is 0xFFFF the block number also equals the end marker, which was handled
  // above.
  if (m_expected == 0xFFFF) {
    // The next block number would be 0, which restarts the file: the transfer is too long.
    LOG_ERR("CUdpServer::%s() (line=%d): more blocks than a transfer can number.\n", __func__, __LINE__);
    return endDownload(kResultFailed);
  }
  m_pending.insert(m_pending.end(), packet + kHeaderSize, packet + kHeaderSize + length);
  if (m_pending.size() >= kWriteChunk && !flushPending()) {
    LOG_ERR("CUdpServer::%s() (line=%d): fwrite() error.\n", __func__, __LINE__);
    return endDownload(kResultFailed);
  }
  m_total += length;
  ++m_expected;
  // The acknowledgement names the next block with a length of 0; for block 1 it carries block 2.
  put16(packet + kOffBlock, m_expected);
  put16(packet + kOffLength, 0);
  if (!sendAll(packet, kHeaderSize, m_source, true)) return endDownload(kResultFailed);
  if (m_env.hasGui()) {
    const int upper = m_env.progressUpper();
    if (upper > 0) {
      // The position wraps when more arrives than the announced size: with upper 7168000 and
      // 7169024 bytes received it is 1024, and the smaller position redraws the border.
      const int position = static_cast<int>(m_total % static_cast<uint32_t>(upper));
      if (m_env.progressPosition() > position) m_env.progressBorder(kBorderColour);
      m_env.progressPos(position, kBarColour);
    }
  }
  return kResultNone;
}

int CUdpRequestHandler::endDownload(int result) {
  m_pending.clear();
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  const bool opened = m_active;
  // The file is removed on failure even when it was never opened, since the path is always the
  // same.
  if (result != kResultFirmware) ::unlink(m_env.firmwarePath().c_str());
  // m_active is false only when the download never began, which is why that path writes no end
  // line.
  if (opened) {
    LOG_INF("End of CUdpServer::%s() (line %d): status=0x%lx\n", "RecvAndStoreFirmwareToFile", __LINE__,
            static_cast<unsigned long>(static_cast<uint32_t>(result)));
  }
  m_active = false;
  m_env.setGuiMode(1);
  // The flag is cleared as well, so a second endDownload never unlocks twice.
  if (m_locked) m_env.unlockLan();
  m_locked = false;
  return result;
}

int CUdpRequestHandler::checkTimeout() {
  // The deadline is 30000 ms after the last valid block or restart, e.g. a block at 5000 ms allows
  // until 35000 ms.
  if (!m_active || m_env.nowMs() < downloadDeadlineMs()) return kResultNone;
  LOG_WRN("CUdpServer::%s() (line=%d): no firmware block for %d s: download abandoned.\n", __func__, __LINE__,
          static_cast<int>(kDownloadTimeoutMs / 1000));
  return endDownload(kResultFailed);
}

int CUdpRequestHandler::abortDownload() { return m_active ? endDownload(kResultFailed) : kResultNone; }
