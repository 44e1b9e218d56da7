#include "firmware/remotecore/IntfCodes.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// One row per known code: the code, its symbolic text, and the error row it is reported under. The
// success codes use row 0.
struct CodeRow {
  int32_t code;
  const char* text;
  uint16_t row;
};

constexpr uint16_t kRowRemoteIntf = 107;  // "remote-interface err"
constexpr uint16_t kRowMassStorage = 41;  // "Mass storage error"

// Searched from front to back, so if a code were listed twice, its first row would win. A code
// that is not listed here but lies in the system-error range is handled by SysErrno instead.
constexpr CodeRow kCodes[] = {
    {IF_SUCCESS, "IF_SUCCESS", 0},
    {LXI_ERROR_DHCP, "LXI_ERROR_DHCP", kRowRemoteIntf},
    {LXI_ERROR_DUP_IP, "LXI_ERROR_DUP_IP", kRowRemoteIntf},
    {LXI_ERROR_CABLE_OUT, "LXI_ERROR_CABLE_OUT", kRowRemoteIntf},
    {LXI_ERROR_CONN, "LXI_ERROR_CONN", kRowRemoteIntf},
    {IF_SUCCESS_RECV_FIRMWARE, "IF_SUCCESS_RECV_FIRMWARE", 0},
    {IF_SUCCESS_FPGA_UPDATED, "IF_SUCCESS_FPGA_UPDATED", 0},
    {IF_FAILED, "IF_FAILED", kRowRemoteIntf},
    {VXI_ERROR_STORING_FRM_FILE, "VXI_ERROR_STORING_FRM_FILE", kRowRemoteIntf},
    {VXI_ERROR_STORING_VXICNF, "VXI_ERROR_STORING_VXICNF", kRowRemoteIntf},
    {IF_ERROR_INV_LENGTH, "IF_ERROR_INV_LENGTH", kRowRemoteIntf},
    {IF_ERROR_INV_PARAMETER, "IF_ERROR_INV_PARAMETER", kRowRemoteIntf},
    {IF_ERROR_INV_BIN_HEADER_FORMAT, "IF_ERROR_INV_BIN_HEADER_FORMAT", 1},
    {IF_ERROR_CMD_QUEUE_OVERFLOW, "IF_ERROR_CMD_QUEUE_OVERFLOW", 23},
    {IF_ERR_NO_IO_BUF, "IF_ERR_NO_IO_BUF", kRowRemoteIntf},
    {LXI_ERROR_INV_RSRC, "LXI_ERROR_INV_RSRC", kRowRemoteIntf},
    {LXI_ERROR_INIT_SOCK_ADDR, "LXI_ERROR_INIT_SOCK_ADDR", kRowRemoteIntf},
    {LXI_ERROR_INV_SOCK, "LXI_ERROR_INV_SOCK", kRowRemoteIntf},
    {LXI_ERROR_REUSE_ADDR, "LXI_ERROR_REUSE_ADDR", kRowRemoteIntf},
    {LXI_ERROR_KEEPALIVE, "LXI_ERROR_KEEPALIVE", kRowRemoteIntf},
    {LXI_ERROR_BIND_SOCK, "LXI_ERROR_BIND_SOCK", kRowRemoteIntf},
    {LXI_ERROR_LISTEN_SOCK, "LXI_ERROR_LISTEN_SOCK", kRowRemoteIntf},
    {LXI_ERROR_INV_HWADDR, "LXI_ERROR_INV_HWADDR", kRowRemoteIntf},
    {LXI_ERROR_INV_ATTR, "LXI_ERROR_INV_ATTR", kRowRemoteIntf},
    {LXI_ERROR_NOBLOCK, "LXI_ERROR_NOBLOCK", kRowRemoteIntf},
    {UFD_ERROR_MISSING_MASS_STORAGE, "UFD_ERROR_MISSING_MASS_STORAGE", 42},
    {UFD_ERROR_WR_BUF_OVERFLOW, "UFD_ERROR_WR_BUF_OVERFLOW", 120},
    {UFD_ERROR_MAKE_DIR, "UFD_ERROR_MAKE_DIR", 85},
    {UFD_ERROR_DEL_FILE, "UFD_ERROR_DEL_FILE", 86},
    {UFD_ERROR_FILE_EXT_NFOUND, "UFD_ERROR_FILE_EXT_NFOUND", 87},
    {UFD_ERROR_NSUP_FILE_TYPE, "UFD_ERROR_NSUP_FILE_TYPE", 88},
    {UFD_ERROR_FILE_NFOUND, "UFD_ERROR_FILE_NFOUND", 43},
    {UFD_ERROR_INV_PATH, "UFD_ERROR_INV_PATH", 89},
    {UFD_ERROR_ALLOC, "UFD_ERROR_ALLOC", 28},
    {UFD_ERROR_INV_TRACE_TYPE, "UFD_ERROR_INV_TRACE_TYPE", 123},
};

// Null when the code is not in the table; callers then try the system-error range.
const CodeRow* FindCode(int32_t code) {
  for (const auto& c : kCodes) {
    if (c.code == code) return &c;
  }
  return nullptr;
}

// The system error number of a code in the system-error range, or -1.
int SysErrno(int32_t code) {
  // The difference is taken in 64 bits, so subtracting the negative base from any 32-bit code
  // cannot overflow. For example, 0x80000265 gives 1. Code 5 gives about 2.1e9, which is above
  // 412, so the result is -1. Code 0x80000263 gives -1 directly.
  const int64_t e = static_cast<int64_t>(code) - static_cast<int64_t>(IF_ERROR_SYS_BASE);
  return (e >= 0 && e <= IF_ERROR_SYS_MAX_ERRNO) ? static_cast<int>(e) : -1;
}

// The C library's messages, built once (thread-safe) so the texts live for the program.
const std::array<std::string, IF_ERROR_SYS_MAX_ERRNO + 1>& SysMessages() {
  // A function-local static is initialised once, even with concurrent first callers.
  static const auto table = [] {
    std::array<std::string, IF_ERROR_SYS_MAX_ERRNO + 1> t;
    // Every number from 0 to 412 gets an entry, including numbers the library has no specific
    // message for. In that case the library's generic text is stored, so the lookup never yields
    // an empty slot.
    for (int e = 0; e <= IF_ERROR_SYS_MAX_ERRNO; ++e) {
      char buf[256];
      t[static_cast<std::size_t>(e)] = strerror_r(e, buf, sizeof buf);
    }
    return t;
  }();
  return table;
}

}  // namespace

const char* IntfTypeName(uint16_t type) {
  switch (type) {
    case IFC_TYPE_VXI: return "VXI";
    case IFC_TYPE_LXI: return "LXI";
    case IFC_TYPE_TCPIP: return "TCPIP";
    case IFC_TYPE_LXI_TCPIP: return "LXI+TCPIP";
    case IFC_TYPE_USB: return "USB";
    case IFC_TYPE_GPIB: return "GPIB";
    case IFC_TYPE_ASRL: return "ASRL";
    case IFC_TYPE_LCI: return "LCI";
    default: return "??";
  }
}

// The table comes before the system range, so a listed code always gets its symbolic name.
const char* GetIntfErrDesc(int32_t code) {
  if (const CodeRow* c = FindCode(code)) return c->text;
  const int e = SysErrno(code);
  if (e >= 0) return SysMessages()[static_cast<std::size_t>(e)].c_str();
  return "??";
}

// For example, an unlisted code such as 5 gives row 107, while IntfSysErr(ENOENT) gives row 41.
uint16_t IntfErrToSysErr(int32_t code) {
  if (const CodeRow* c = FindCode(code)) return c->row;
  if (SysErrno(code) >= 0) return kRowMassStorage;
  return kRowRemoteIntf;
}
