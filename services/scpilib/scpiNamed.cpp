/*
 * Maps each named instrument parameter to its SCPI header and sends it in one of two ways.
 * Per-call forms use the caller's socket through perCallQuery and perCallSet. Persistent forms use
 * get_cmd_value and set_cmd_value. Per-call headers have no leading colon, while persistent ones
 * start with ':'. Settings first convert the value with settingValueOnWire, which can refuse it.
 * Calls without a command answer the failure form without sending anything.
 */
#include "services/scpilib/scpiNamed.h"

#include <cstdio>
#include <cstring>

#include "services/scpilib/scpiPerCall.h"
#include "services/scpilib/scpiPersistent.h"
#include "services/scpilib/scpiSettingValue.h"

namespace {

// Every persistent query passes this size, and it also bounds the failure text, so callers'
// buffers must hold 1024 bytes.
constexpr std::uint32_t kNamedBufSize = 1024;

// An empty result from settingValueOnWire means the value was refused: nothing is sent and -1 is
// returned. Only the host name passes quoted as true.
int persistentSet(const char* header, const char* value, bool quoted) {
  const auto wire = scpilib::settingValueOnWire(value, quoted);
  if (!wire) return -1;
  return set_cmd_value(header, wire->c_str());
}

// Writes the failure text when a buffer is given. The result is -1 either way.
int commandError(char* buf) {
  if (buf != nullptr) std::snprintf(buf, kNamedBufSize, "%s", "-100,Command error\n");
  return -1;
}

}  // namespace

int scpi_GetInstrument(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:MODEL", buf, sock); }
int scpi_GetSerialNumber(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:SER", buf, sock); }
int scpi_GetDescription(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:DESC", buf, sock); }
int scpi_GetHostName(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:HOST", buf, sock); }
int scpi_GetIpAddress(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:ADDR", buf, sock); }
int scpi_GetSubnetMask(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:MASK", buf, sock); }
int scpi_GetDefaultGateway(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:GAT", buf, sock); }
int scpi_GetBootP(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:BOOTP", buf, sock); }
int scpi_GetKeepTime(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:KEEP:TIME", buf, sock); }
int scpi_GetFirmwareRevision(char* buf, int sock) { return scpilib::perCallQuery("SYST:VERS", buf, sock); }
int scpi_GetFirmwarePort(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:FIRM:PORT", buf, sock); }
// Sends the same header as scpi_GetFirmwarePort, so both return the same reply.
int scpi_GetTcpIpPort(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:FIRM:PORT", buf, sock); }
int scpi_GetTelnetPort(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:TELN:PORT", buf, sock); }
int scpi_GetTelnetPrompt(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:TELN:PROM", buf, sock); }
int scpi_GetTelnetWelcome(char* buf, int sock) { return scpilib::perCallQuery("SYST:IP:TELN:WELC", buf, sock); }
int scpi_GetVisaTcpIp(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:VISA:TCPIP", buf, sock); }
// Sends the same header as scpi_GetVisaTcpIp.
int scpi_GetScilName(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:VISA:TCPIP", buf, sock); }
int scpi_GetVisaUsb(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:VISA:USB", buf, sock); }
int scpi_GetLxiClass(char* buf, int sock) { return scpilib::perCallQuery("SYST:LXI:CLAS", buf, sock); }
int scpi_GetLxiVersion(char* buf, int sock) { return scpilib::perCallQuery("SYST:LXI:VERS", buf, sock); }
int scpi_GetLxiMdixCapable(char* buf, int sock) { return scpilib::perCallQuery("SYST:LXI:MDIX", buf, sock); }
int scpi_GetCalibDate(char* buf, int sock) { return scpilib::perCallQuery("SYST:INF:CAL", buf, sock); }
// No query is sent. The buffer is cleared over kScpiPerCallBufSize bytes, so it must be at least
// that large.
int scpi_GetCalibStatus(char* buf, int sock) {
  (void)sock;
  if (buf != nullptr) std::memset(buf, 0, kScpiPerCallBufSize);
  return -1;
}
// The leading ':' makes each header start from the SCPI root, whatever header the connection sent
// before.
int scpi_GetInstrument(char* buf) { return get_cmd_value(":SYST:INF:MODEL", buf, kNamedBufSize); }
int scpi_GetSerialNumber(char* buf) { return get_cmd_value(":SYST:INF:SER", buf, kNamedBufSize); }
int scpi_GetDescription(char* buf) { return get_cmd_value(":SYST:INF:DESC", buf, kNamedBufSize); }
int scpi_GetHostName(char* buf) { return get_cmd_value(":SYST:IP:HOST", buf, kNamedBufSize); }
int scpi_GetIpAddress(char* buf) { return get_cmd_value(":SYST:IP:ADDR", buf, kNamedBufSize); }
int scpi_GetSubnetMask(char* buf) { return get_cmd_value(":SYST:IP:MASK", buf, kNamedBufSize); }
int scpi_GetDefaultGateway(char* buf) { return get_cmd_value(":SYST:IP:GAT", buf, kNamedBufSize); }
int scpi_GetBootP(char* buf) { return get_cmd_value(":SYST:IP:BOOTP", buf, kNamedBufSize); }
int scpi_GetKeepTime(char* buf) { return get_cmd_value(":SYST:IP:KEEP:TIME", buf, kNamedBufSize); }
int scpi_GetFirmwareRevision(char* buf) { return get_cmd_value(":SYST:VERS", buf, kNamedBufSize); }
int scpi_GetFirmwarePort(char* buf) { return get_cmd_value(":SYST:IP:FIRM:PORT", buf, kNamedBufSize); }
// The persistent telnet queries spell the keywords in long form, while the per-call ones use the
// short forms.
int scpi_GetTelnetPort(char* buf) { return get_cmd_value(":SYST:IP:TELNET:PORT", buf, kNamedBufSize); }
int scpi_GetTelnetPrompt(char* buf) { return get_cmd_value(":SYST:IP:TELNET:PROMPT", buf, kNamedBufSize); }
int scpi_GetTelnetWelcome(char* buf) { return get_cmd_value(":SYST:IP:TELNET:WELCOME", buf, kNamedBufSize); }
int scpi_GetVisaTcpIp(char* buf) { return get_cmd_value(":SYST:INF:VISA:TCPIP", buf, kNamedBufSize); }
int scpi_GetVisaUsb(char* buf) { return get_cmd_value(":SYST:INF:VISA:USB", buf, kNamedBufSize); }
int scpi_GetCalibDate(char* buf) { return get_cmd_value(":SYST:INF:CAL", buf, kNamedBufSize); }
// Answers "-100,Command error\n" and -1 without sending anything.
int scpi_GetCalibStatus(char* buf) { return commandError(buf); }
int scpi_SetBootP(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:BOOTP", value, sock, false); }
int scpi_SetBootP(const char* value) { return persistentSet(":SYST:IP:BOOTP", value, false); }
int scpi_SetSubnetMask(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:MASK", value, sock, false); }
int scpi_SetSubnetMask(const char* value) { return persistentSet(":SYST:IP:MASK", value, false); }
int scpi_SetKeepTime(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:KEEP:TIME", value, sock, false); }
int scpi_SetKeepTime(const char* value) { return persistentSet(":SYST:IP:KEEP:TIME", value, false); }
int scpi_SetIpAddress(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:ADDR", value, sock, false); }
int scpi_SetIpAddress(const char* value) { return persistentSet(":SYST:IP:ADDR", value, false); }
int scpi_SetHostName(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:HOST", value, sock, true); }
int scpi_SetHostName(const char* value) { return persistentSet(":SYST:IP:HOST", value, true); }
int scpi_SetDefaultGateway(const char* value, int sock) { return scpilib::perCallSet("SYST:IP:GAT", value, sock, false); }
int scpi_SetDefaultGateway(const char* value) { return persistentSet(":SYST:IP:GAT", value, false); }
// Both description forms send nothing and return -1.
int scpi_SetDescription(const char*, int) { return -1; }
int scpi_SetDescription(const char*) { return -1; }

// Points at a string literal, so the returned text stays valid for the whole program.
const char* const scpi_Version = "1.2.0";
const char* get_scpi_lib_version() { return scpi_Version; }
