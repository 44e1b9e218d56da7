#pragma once
// The named queries and settings of the instrument's identity, LAN and LXI parameters.
// Each exists in a per-call form (the caller's connection from scpi_connect, a 256-byte
// buffer) and, where it has one, a persistent form (the persistent connection, or a
// connection of its own while that is closed; a 1024-byte buffer, the reply without its
// line end, "-100,Command error\n" on failure).
//
// Settings check their value (scpiSettingValue.h): the host name goes out as a quoted
// string; a refused value sends nothing and gives a negative result. The description
// is query only and the calibration status has no command: their calls send nothing
// and answer the failure form.

#include <cstdint>

// Per-call queries: (buffer of 256 bytes, socket) -> bytes read or negative.
int scpi_GetInstrument(char* buf, int sock);
int scpi_GetSerialNumber(char* buf, int sock);
int scpi_GetDescription(char* buf, int sock);
int scpi_GetHostName(char* buf, int sock);
int scpi_GetIpAddress(char* buf, int sock);
int scpi_GetSubnetMask(char* buf, int sock);
int scpi_GetDefaultGateway(char* buf, int sock);
int scpi_GetBootP(char* buf, int sock);
int scpi_GetKeepTime(char* buf, int sock);
int scpi_GetFirmwareRevision(char* buf, int sock);
int scpi_GetFirmwarePort(char* buf, int sock);
int scpi_GetTcpIpPort(char* buf, int sock);
int scpi_GetTelnetPort(char* buf, int sock);
int scpi_GetTelnetPrompt(char* buf, int sock);
int scpi_GetTelnetWelcome(char* buf, int sock);
int scpi_GetVisaTcpIp(char* buf, int sock);
int scpi_GetScilName(char* buf, int sock);
int scpi_GetVisaUsb(char* buf, int sock);
int scpi_GetLxiClass(char* buf, int sock);
int scpi_GetLxiVersion(char* buf, int sock);
int scpi_GetLxiMdixCapable(char* buf, int sock);
int scpi_GetCalibDate(char* buf, int sock);
int scpi_GetCalibStatus(char* buf, int sock);

// Persistent queries: (buffer of 1024 bytes) -> bytes read or negative.
int scpi_GetInstrument(char* buf);
int scpi_GetSerialNumber(char* buf);
int scpi_GetDescription(char* buf);
int scpi_GetHostName(char* buf);
int scpi_GetIpAddress(char* buf);
int scpi_GetSubnetMask(char* buf);
int scpi_GetDefaultGateway(char* buf);
int scpi_GetBootP(char* buf);
int scpi_GetKeepTime(char* buf);
int scpi_GetFirmwareRevision(char* buf);
int scpi_GetFirmwarePort(char* buf);
int scpi_GetTelnetPort(char* buf);
int scpi_GetTelnetPrompt(char* buf);
int scpi_GetTelnetWelcome(char* buf);
int scpi_GetVisaTcpIp(char* buf);
int scpi_GetVisaUsb(char* buf);
int scpi_GetCalibDate(char* buf);
int scpi_GetCalibStatus(char* buf);

// Per-call settings: (value, socket) -> 0 or negative. Persistent: (value).
int scpi_SetBootP(const char* value, int sock);
int scpi_SetBootP(const char* value);
int scpi_SetSubnetMask(const char* value, int sock);
int scpi_SetSubnetMask(const char* value);
int scpi_SetKeepTime(const char* value, int sock);
int scpi_SetKeepTime(const char* value);
int scpi_SetIpAddress(const char* value, int sock);
int scpi_SetIpAddress(const char* value);
int scpi_SetHostName(const char* value, int sock);
int scpi_SetHostName(const char* value);
int scpi_SetDefaultGateway(const char* value, int sock);
int scpi_SetDefaultGateway(const char* value);
int scpi_SetDescription(const char* value, int sock);
int scpi_SetDescription(const char* value);

// The library's version text, "1.2.0".
extern const char* const scpi_Version;
const char* get_scpi_lib_version();
