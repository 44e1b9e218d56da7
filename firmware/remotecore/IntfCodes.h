#pragma once
// Codes of the remote interfaces: interface types, state bits and the 32-bit interface
// error codes with their texts and error rows.
//
// Error codes are signed 32-bit values: success 0, 100, 101; LAN status 1 to 4; errors
// have the top bit set (kept as int32_t so that 0x80000022 stays negative on a 64-bit
// build). The codes 0x80000264 + e (e = 0..412) carry the system error number e.
#include <cstdint>

// Interface types (GetType, selection masks).
inline constexpr uint16_t IFC_TYPE_VXI = 0x01;
inline constexpr uint16_t IFC_TYPE_LXI = 0x02;
inline constexpr uint16_t IFC_TYPE_TCPIP = 0x04;
inline constexpr uint16_t IFC_TYPE_LXI_TCPIP = 0x06;
inline constexpr uint16_t IFC_TYPE_USB = 0x08;
inline constexpr uint16_t IFC_TYPE_GPIB = 0x10;
inline constexpr uint16_t IFC_TYPE_ASRL = 0x20;
inline constexpr uint16_t IFC_TYPE_LCI = 0x40;

// State bits (GetState).
inline constexpr uint32_t IFC_RECV_MSG = 0x01;
inline constexpr uint32_t IFC_RECV_MSG2 = 0x02;  // treated as IFC_RECV_MSG; nobody reports it
inline constexpr uint32_t IFC_CLOSED = 0x04;
inline constexpr uint32_t IFC_BBF_DONE = 0x10;
inline constexpr uint32_t IFC_RECV_FIRMWARE = 0x20;
inline constexpr uint32_t IFC_RECV_NETCONFIG = 0x40;
inline constexpr uint32_t IFC_NEED_RESTART = 0x80;
inline constexpr uint32_t IFC_STOP_ALL_TCPIP_CLIENTS = 0x100;

constexpr int32_t IntfErrCode(uint32_t bits) { return static_cast<int32_t>(bits); }

// Interface error codes.
inline constexpr int32_t IF_SUCCESS = 0;
inline constexpr int32_t LXI_ERROR_DHCP = 1;
inline constexpr int32_t LXI_ERROR_DUP_IP = 2;
inline constexpr int32_t LXI_ERROR_CABLE_OUT = 3;
inline constexpr int32_t LXI_ERROR_CONN = 4;
inline constexpr int32_t IF_SUCCESS_RECV_FIRMWARE = 100;
inline constexpr int32_t IF_SUCCESS_FPGA_UPDATED = 101;
inline constexpr int32_t IF_FAILED = -1;
inline constexpr int32_t VXI_ERROR_STORING_FRM_FILE = IntfErrCode(0x80000001u);
inline constexpr int32_t VXI_ERROR_STORING_VXICNF = IntfErrCode(0x80000002u);
inline constexpr int32_t IF_ERROR_INV_LENGTH = IntfErrCode(0x80000020u);
inline constexpr int32_t IF_ERROR_INV_PARAMETER = IntfErrCode(0x80000021u);
inline constexpr int32_t IF_ERROR_INV_BIN_HEADER_FORMAT = IntfErrCode(0x80000022u);
inline constexpr int32_t IF_ERROR_CMD_QUEUE_OVERFLOW = IntfErrCode(0x80000023u);
inline constexpr int32_t IF_ERR_NO_IO_BUF = IntfErrCode(0x80000024u);
inline constexpr int32_t LXI_ERROR_INV_RSRC = IntfErrCode(0x80000101u);
inline constexpr int32_t LXI_ERROR_INIT_SOCK_ADDR = IntfErrCode(0x80000102u);
inline constexpr int32_t LXI_ERROR_INV_SOCK = IntfErrCode(0x80000103u);
inline constexpr int32_t LXI_ERROR_REUSE_ADDR = IntfErrCode(0x80000104u);
inline constexpr int32_t LXI_ERROR_KEEPALIVE = IntfErrCode(0x80000105u);
inline constexpr int32_t LXI_ERROR_BIND_SOCK = IntfErrCode(0x80000106u);
inline constexpr int32_t LXI_ERROR_LISTEN_SOCK = IntfErrCode(0x80000107u);
inline constexpr int32_t LXI_ERROR_INV_HWADDR = IntfErrCode(0x80000108u);
inline constexpr int32_t LXI_ERROR_INV_ATTR = IntfErrCode(0x80000109u);
inline constexpr int32_t LXI_ERROR_NOBLOCK = IntfErrCode(0x8000010Au);
inline constexpr int32_t UFD_ERROR_MISSING_MASS_STORAGE = IntfErrCode(0x80000201u);
inline constexpr int32_t UFD_ERROR_WR_BUF_OVERFLOW = IntfErrCode(0x80000202u);
inline constexpr int32_t UFD_ERROR_MAKE_DIR = IntfErrCode(0x80000203u);
inline constexpr int32_t UFD_ERROR_DEL_FILE = IntfErrCode(0x80000204u);
inline constexpr int32_t UFD_ERROR_FILE_EXT_NFOUND = IntfErrCode(0x80000205u);
inline constexpr int32_t UFD_ERROR_NSUP_FILE_TYPE = IntfErrCode(0x80000206u);
inline constexpr int32_t UFD_ERROR_FILE_NFOUND = IntfErrCode(0x80000207u);
inline constexpr int32_t UFD_ERROR_INV_PATH = IntfErrCode(0x80000208u);
inline constexpr int32_t UFD_ERROR_ALLOC = IntfErrCode(0x80000209u);
inline constexpr int32_t UFD_ERROR_INV_TRACE_TYPE = IntfErrCode(0x8000020Au);
// System error numbers 0..412 of a failed system call.
inline constexpr int32_t IF_ERROR_SYS_BASE = IntfErrCode(0x80000264u);
inline constexpr int IF_ERROR_SYS_MAX_ERRNO = 412;

// The code that carries system error number e (0..412); IF_FAILED for any other e.
constexpr int32_t IntfSysErr(int e) {
  return (e >= 0 && e <= IF_ERROR_SYS_MAX_ERRNO) ? IntfErrCode(0x80000264u + static_cast<uint32_t>(e))
                                                 : IF_FAILED;
}

// "VXI", "LXI", "TCPIP", "LXI+TCPIP", "USB", "GPIB", "ASRL", "LCI"; "??" otherwise.
const char* IntfTypeName(uint16_t type);
// The symbolic text of a code; the system's message for the system-error range; "??".
// The text stays valid for the life of the program.
const char* GetIntfErrDesc(int32_t code);
// The error row of a code (107 "remote-interface err" for unknown codes).
uint16_t IntfErrToSysErr(int32_t code);
