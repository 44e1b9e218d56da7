#pragma once
// The device API: flat functions over the executor and the other singletons. Each looks
// up its singleton through the global pointer and answers a fixed fallback while the
// singleton does not exist. Results are error rows (0 success) unless stated.
#include <cstdint>

#include "firmware/instrument/CBuffer.h"
#include "firmware/instrument/DevAttArgs.h"
#include "firmware/instrument/DevCallbackTables.h"
#include "firmware/storage/CLoadFile.h"

// The remote-interface settings kept in flash field 'R'.
struct S_RemIntfSavedInfo {
  std::uint16_t typeMask;    // selected interface types (the LAN as LXI | TCPIP)
  std::int16_t gpibAddress;  // GPIB primary address
  std::uint8_t emulatorType; // command-emulator type
  std::uint8_t pad[3];
};
static_assert(sizeof(S_RemIntfSavedInfo) == 8, "the saved-settings record is 8 bytes");

extern "C" {

// ---- the front-panel GUI's callback table (the hardware table: the panel drivers) ----
const FwCB* dev_GetFwApi();

// ---- attributes and tables ----
std::uint16_t dev_SetAttributeEx(const S_SetAttArgs* args, bool updateHw);
std::uint16_t dev_SetAttribute(const S_SetAttArgs* args);
std::uint16_t dev_GetAttributeEx(S_GetAttArgs* args, std::uint16_t channel);
std::uint16_t dev_GetAttribute(S_GetAttArgs* args);
std::uint16_t dev_WriteTable(S_TblWrArgs* args);
std::uint16_t dev_ReadTable(S_TblRdArgs* args);

// ---- errors and status ----
void dev_AddError(long row);
std::uint16_t dev_GetLastCmdErr(sender_t sender);
sender_t dev_GetCurrCmdSender();
std::uint16_t dev_GetLastError();
std::uint16_t dev_GetFwStatus();
bool dev_GetErrDispParams(std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* drawSymbol);
std::uint16_t dev_UsbErrToErrCode(long usbErr);
// Logs an error of a remote interface and queues it on the remote queue (any thread).
void dev_LogRemIntfError(std::uint16_t intfType, long err);

// ---- GUI command messages: the handler's result, -1 without GUI ----
int dev_SendGuiCmdMsg(std::uint16_t id, long param);
int dev_SendEmptyGuiCmdMsg(std::uint16_t id);
int dev_SendGuiWinRefreshMsg(std::uint16_t attrId);
int dev_LockGuiSystem();
int dev_UnlockGuiSystem();
int dev_RedrawGuiLxiStatus();
int dev_DrawGuiErrSymbol();
int dev_EraseGuiErrSymbol();
int dev_DrawGuiHGSymbol();
int dev_EraseGuiHGSymbol();
int dev_DispErrMsg(long row);
int dev_SendGuiUsrMsg(long param);
int dev_SetGuiMode(long mode);

// ---- instrument information ----
std::uint16_t dev_GetActiveChannel();
std::uint32_t dev_GetArbMemSize();
void dev_SetArbMemSize(std::uint32_t points);
std::uint16_t dev_GetHwVers(std::uint16_t* rev);
// The hardware description "<hardware version>/<FPGA version>": its length (0 without a
// buffer), or the negative result of the EEPROM reader.
std::int32_t dev_GetHwVersion(char* buf, std::int32_t size);
std::uint32_t dev_GetDPodGuiRdOffset();
void dev_SetDPodGuiRdOffset(std::uint32_t offset);
long dev_GetAppRestartTime();
void dev_SetAppRestartTime(long seconds);
bool dev_IsPowerUpInitFinished();

// ---- binary data into arbitrary memory and tables: -1 on failure ----
int dev_StartWrArbMem(unsigned long words, unsigned long mode);
int dev_WrArbMemBlock(const void* data, unsigned long words);
int dev_EndWrArbMem();
// Abandons the transfer of a block that did not arrive complete.
int dev_AbortWrArbMem();
int dev_WriteDwlData(const void* data, unsigned long size);
void dev_GetDwlDatParams(std::uint16_t* type, std::uint16_t* mode);
std::uint16_t dev_SetDwlDatParams(std::uint16_t type, std::uint16_t mode);

// ---- updates: 100 / 101, or -1 ----
int dev_PrepareFwUpdate(const void* data, unsigned long size);
int dev_PrepareFpgaUpdate(const void* data, unsigned long size);

// ---- remote interfaces and flash parameters ----
// The field's length (truncated text when it is size or more), 0 when absent, negative
// for an unknown letter or without store.
std::int32_t dev_ReadFlashParam(char code, char* buf, std::uint32_t size);
// Writes one field to flash and to the store's image: 0 (also when unchanged), 105 for a
// null text, 106 for a letter that is no field, 123 for a refused text or without store.
std::uint16_t dev_WriteFlashParam(char code, const char* text);
std::uint16_t dev_GetRemoteIntfType();
std::uint16_t dev_SetRemoteIntfType(std::uint16_t type);
std::uint16_t dev_SaveRemoteIntfSettings();
std::uint8_t dev_IsRemoteIntfLocked();
void dev_LockRemoteIntf(bool lock);
std::uint32_t dev_GetLanState(std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask, std::uint32_t* gateway);
std::int32_t dev_GetMacAddress(char* buf, std::int32_t size);
// LAN identification attribute 0 MAC, 1 address, 2 netmask, 3 gateway: its length, or -1
// (no LAN interface, or the attribute failed).
std::int32_t dev_GetLxiAttribute(std::int32_t which, char* buf, std::int32_t size);
std::uint8_t dev_GetGpibPrimAddress();
std::uint16_t dev_SetGpibPrimAddress(std::uint8_t address);
std::uint16_t dev_GetRemoteIntfSavedInfo(S_RemIntfSavedInfo* info);
// CRemIntf::Restart: 0, or 107 (also without the manager).
std::uint16_t dev_RestartRemIntf();
void dev_LogRemoteIntfType();
std::uint8_t dev_GetRemoteIntfCmdEmulatorType();
// No command emulator exists: 116.
std::uint16_t dev_SetRemoteIntfCmdEmulatorType(std::uint8_t type);
// "TCPIP::<address>::<served port>::SOCKET": 0, 104 (no address: "N/A"), 120 too long.
std::uint16_t dev_GetVisaTcpipStr(char* buf, unsigned size);
// "USB0::0x<vendor>::0x<product>::<serial>::INSTR": 0, 120 too long, 121 ("N/A") without
// the USB-TMC interface.
std::uint16_t dev_GetVisaUsbStr(char* buf, unsigned size);
std::uint8_t dev_GetLxiDevIdentifyFlag();
void dev_SetLxiDevIdentifyFlag(std::uint8_t flag);
std::uint8_t dev_GetLxiTelnetDaemonState();
std::uint8_t dev_GetTelnetDaemonState();
// 0, or 115 without the LAN manager.
std::uint16_t dev_SetLxiTelnetDaemonState(bool on);
void dev_SetTelnetDaemonState(std::uint8_t on);
// State, probe count, idle and interval seconds (0, 5, 120, 20 when the LAN cannot give
// them): 0 or 107. Null pointers are skipped.
std::uint16_t dev_GetTcpipKeepAliveParams(std::int32_t* state, std::int32_t* probes, std::int32_t* idle,
                                          std::int32_t* interval);
// Changes the given values (null: unchanged): 0 nothing changed, 1 changed and applied,
// 2 a value out of range (state 0-1, probes 2-10, idle and interval 2-300) or not
// applied, 107 without the LAN manager.
std::uint16_t dev_SetTcpipKeepAliveParams(const std::int32_t* state, const std::int32_t* probes,
                                          const std::int32_t* idle, const std::int32_t* interval);
// With the LAN selected: selects it again and saves the settings; 0 otherwise.
std::uint16_t dev_RestoreLxi();
// The LAN settings back to their defaults (fields, login, host name, service files, the
// web server restarted): 0, or 107 when a step failed (the later steps still run).
std::uint16_t dev_ResetLxiSettings();

// ---- USB drive: rows (121 / 115 without the drive manager) ----
// The catalogue text of the current directory; a null buffer counts as size 0.
std::uint16_t dev_GetUsbCatalog(char* buf, int size);
// "'<path>'" of the last loaded file / of the current directory: 0, 120 when too long.
std::uint16_t dev_GetUsbLastFile(char* buf, unsigned size);
std::uint16_t dev_GetUsbWorkDir(char* buf, unsigned size);
std::uint16_t dev_SetUsbWorkDir(const char* path);
std::uint16_t dev_DeleteUsbFile(const char* path);
// Loads a ".wav" file into the active segment with `offset` added to every sample.
std::uint16_t dev_LoadUsbFile(const char* path, const char* target, dac_offs_t offset);

}  // extern "C"

// The receive buffers' entries into the executor that this build has: errors are queued
// and sample words stream into arbitrary memory (tables and firmware staging have none
// yet, so their blocks are refused).
tBufferDevAPI dev_BufferDevAPI();
