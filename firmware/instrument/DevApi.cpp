// The device API over the executor, the GUI controller and the update paths.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/S_TblArgs.h"

#include <cstdio>
#include <cstring>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CDevOpts.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/remotecore/IntfCodes.h"
#include "firmware/storage/CEpromData.h"

// Starts null. While it stays null, every GUI message function below returns -1 without sending.
IGuiCtrl* gb_pGUICtrl = nullptr;

namespace {

using instrument_rows::kRowUndefined;
using instrument_rows::kRowRemoteIntf;

}  // namespace

extern "C" {

// ---- attributes and tables -------------------------------------------------------------------

std::uint16_t dev_SetAttributeEx(const S_SetAttArgs* args, bool updateHw) {
  // The flag is inverted: updateHw true reaches SetAttribute as false. Without an instrument the
  // result is kRowUndefined.
  return gb_pCInstrument != nullptr ? gb_pCInstrument->SetAttribute(args, !updateHw) : kRowUndefined;
}

// Always asks for a hardware update, so SetAttribute receives false.
std::uint16_t dev_SetAttribute(const S_SetAttArgs* args) { return dev_SetAttributeEx(args, true); }

std::uint16_t dev_GetAttributeEx(S_GetAttArgs* args, std::uint16_t channel) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetAttribute(args, channel) : kRowUndefined;
}

std::uint16_t dev_GetAttribute(S_GetAttArgs* args) { return dev_GetAttributeEx(args, 0xFFFF); }

std::uint16_t dev_WriteTable(S_TblWrArgs* args) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->WriteTableData(args) : kRowUndefined;
}

std::uint16_t dev_ReadTable(S_TblRdArgs* args) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->ReadTableData(args) : kRowUndefined;
}

// ---- errors and status -----------------------------------------------------------------------

void dev_AddError(long row) {
  // Without an instrument the row is dropped and nothing records it.
  if (gb_pCInstrument != nullptr) gb_pCInstrument->AddError(row);
}

std::uint16_t dev_GetLastCmdErr(sender_t sender) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetLastCmdError(sender) : kRowUndefined;
}

sender_t dev_GetCurrCmdSender() {
  // Without an instrument this reports the remote sender. dev_GetLastError then asks for that
  // sender's error and also gets kRowUndefined.
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetCurrCmdSender() : SENDER_REMOTE;
}

std::uint16_t dev_GetLastError() { return dev_GetLastCmdErr(dev_GetCurrCmdSender()); }

std::uint16_t dev_GetFwStatus() {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetFwStatusErr() : kRowUndefined;
}

bool dev_GetErrDispParams(std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* drawSymbol) {
  return GetErrDrawInf(row, kind, ms, drawSymbol);
}

// 0 stays 0, each listed UFD code maps to its own row, and any other value, negatives included,
// becomes 41. The long is narrowed to 32 bits before matching.
std::uint16_t dev_UsbErrToErrCode(long usbErr) {
  switch (static_cast<std::int32_t>(usbErr)) {
    case 0:
      return 0;
    case UFD_ERROR_WR_BUF_OVERFLOW:
      return 120;
    case UFD_ERROR_MAKE_DIR:
      return 85;
    case UFD_ERROR_DEL_FILE:
      return 86;
    case UFD_ERROR_FILE_EXT_NFOUND:
      return 87;
    case UFD_ERROR_NSUP_FILE_TYPE:
      return 88;
    case UFD_ERROR_FILE_NFOUND:
      return 43;
    case UFD_ERROR_INV_PATH:
      return 89;
    case UFD_ERROR_ALLOC:
      return 28;
    case UFD_ERROR_INV_TRACE_TYPE:
      return 123;
    default:
      return 41;
  }
}

void dev_LogRemIntfError(std::uint16_t intfType, long err) {
  // The code is narrowed to 32 bits and logged as unsigned hex, so -1 prints as 0xffffffff.
  const auto code = static_cast<std::int32_t>(err);
  LOG_INF("%s() (line=%d): RemoteIntf type=0x%02x (%s) reports err=0x%lx (%s).\n", __func__, __LINE__,
          static_cast<unsigned>(intfType), IntfTypeName(intfType),
          static_cast<unsigned long>(static_cast<std::uint32_t>(code)), GetIntfErrDesc(code));
  CInstrument* instr = gb_pCInstrument;
  // Logging happens even without an instrument; only the queuing needs one.
  if (instr == nullptr) return;
  // Interface errors belong to the remote interfaces, whoever is executing right now.
  if (code == IF_ERROR_INV_BIN_HEADER_FORMAT) {
    instr->AddErrorFor(SENDER_REMOTE, 1);
  } else {
    instr->AddErrorForOnce(SENDER_REMOTE, kRowRemoteIntf);
  }
}

// ---- GUI command messages --------------------------------------------------------------------

int dev_SendGuiCmdMsg(std::uint16_t id, long param) {
  // The handler's result is returned unchanged. A handler that itself returns -1 is therefore
  // indistinguishable from a missing GUI controller.
  return gb_pGUICtrl != nullptr ? gb_pGUICtrl->sendGuiCmdMsg(id, param) : -1;
}
int dev_SendEmptyGuiCmdMsg(std::uint16_t id) { return dev_SendGuiCmdMsg(id, 0); }
// The refresh message carries the attribute id as its parameter. Below, only the error display,
// user message and mode pass their argument; the rest send parameter 0.
int dev_SendGuiWinRefreshMsg(std::uint16_t attrId) { return dev_SendGuiCmdMsg(kGuiCmdAttrChanged, attrId); }
int dev_LockGuiSystem() { return dev_SendGuiCmdMsg(kGuiCmdLock, 0); }
int dev_UnlockGuiSystem() { return dev_SendGuiCmdMsg(kGuiCmdUnlock, 0); }
int dev_RedrawGuiLxiStatus() { return dev_SendGuiCmdMsg(kGuiCmdRedrawLxi, 0); }
int dev_DrawGuiErrSymbol() { return dev_SendGuiCmdMsg(kGuiCmdDrawErr, 0); }
int dev_EraseGuiErrSymbol() { return dev_SendGuiCmdMsg(kGuiCmdEraseErr, 0); }
int dev_DrawGuiHGSymbol() { return dev_SendGuiCmdMsg(kGuiCmdDrawBusy, 0); }
int dev_EraseGuiHGSymbol() { return dev_SendGuiCmdMsg(kGuiCmdEraseBusy, 0); }
int dev_DispErrMsg(long row) { return dev_SendGuiCmdMsg(kGuiCmdShowError, row); }
int dev_SendGuiUsrMsg(long param) { return dev_SendGuiCmdMsg(kGuiCmdUserMsg, param); }
int dev_SetGuiMode(long mode) { return dev_SendGuiCmdMsg(kGuiCmdMode, mode); }

// ---- instrument information ------------------------------------------------------------------

std::uint16_t dev_GetActiveChannel() {
  // Channel 0 without an instrument.
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetUserActiveChannel() : 0;
}

std::uint32_t dev_GetArbMemSize() {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetArbMemCapacity() : 0;
}

void dev_SetArbMemSize(std::uint32_t points) {
  if (gb_pCInstrument == nullptr) return;
  // Only exact counts match: 16, 32 and 64 million points give options 0, 1 and 2. Any other
  // count, e.g. 20000000, gives 3.
  const std::uint16_t option = points == 16000000u ? 0 : points == 32000000u ? 1 : points == 64000000u ? 2 : 3;
  gb_pCInstrument->SetArbMemOpt(option, false);
}

// Always returns 0. The revision comes from the instrument image, else from the EEPROM while the
// register window is open, else stays 0.
std::uint16_t dev_GetHwVers(std::uint16_t* rev) {
  std::uint16_t r = 0;
  if (gb_pCInstrument != nullptr) {
    r = gb_pCInstrument->image().getMainBoardRev();
  } else if (CCntrlReg::isWindowOpen()) {
    CDevOpts::GetMainBoardRev(&r);  // read from the EEPROM
  }
  if (rev != nullptr) *rev = r;
  return 0;
}

std::int32_t dev_GetHwVersion(char* buf, std::int32_t size) {
  if (buf == nullptr || size <= 0) return 0;
  // Emptied first, so a reader that writes nothing yields length 0. A success returns strlen of
  // what the reader left, not its own result.
  buf[0] = '\0';
  const int result = CEpromData::getHwDescr(buf, static_cast<std::uint32_t>(size));
  if (result < 0) return result;
  return static_cast<std::int32_t>(std::strlen(buf));
}

std::uint32_t dev_GetDPodGuiRdOffset() {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->GetDPodGuiRdOffset() : 0;
}

void dev_SetDPodGuiRdOffset(std::uint32_t offset) {
  if (gb_pCInstrument != nullptr) gb_pCInstrument->SetDPodGuiRdOffset(offset);
}

// These three forward to the application state with no instrument check.
long dev_GetAppRestartTime() { return GetAppRestartTime(); }
void dev_SetAppRestartTime(long seconds) { SetAppRestartTime(seconds); }
bool dev_IsPowerUpInitFinished() { return IsMainInitFinished(); }

// ---- binary data -------------------------------------------------------------------------------

int dev_StartWrArbMem(unsigned long words, unsigned long mode) {
  // Without an instrument every binary-data call below returns -1.
  return gb_pCInstrument != nullptr ? gb_pCInstrument->StartWrArbMem(words, mode) : -1;
}

int dev_WrArbMemBlock(const void* data, unsigned long words) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->WrArbMemBlock(data, words) : -1;
}

int dev_EndWrArbMem() { return gb_pCInstrument != nullptr ? gb_pCInstrument->EndWrArbMem() : -1; }

int dev_AbortWrArbMem() { return gb_pCInstrument != nullptr ? gb_pCInstrument->AbortWrArbMem() : -1; }

int dev_WriteDwlData(const void* data, unsigned long size) {
  // The size is narrowed to 32 bits before forwarding.
  return gb_pCInstrument != nullptr ? gb_pCInstrument->WrDwlData(data, static_cast<std::uint32_t>(size)) : -1;
}

void dev_GetDwlDatParams(std::uint16_t* type, std::uint16_t* mode) {
  if (gb_pCInstrument != nullptr) gb_pCInstrument->GetDwlDatParams(type, mode);
}

std::uint16_t dev_SetDwlDatParams(std::uint16_t type, std::uint16_t mode) {
  return gb_pCInstrument != nullptr ? gb_pCInstrument->SetDwlDatParams(type, mode) : kRowUndefined;
}

}  // extern "C"

// The table is returned by value. Fields not assigned here keep whatever tBufferDevAPI's default
// initialisation gives them.
tBufferDevAPI dev_BufferDevAPI() {
  tBufferDevAPI api;
  api.startWrArbMem = &dev_StartWrArbMem;
  api.wrArbMemBlock = &dev_WrArbMemBlock;
  api.endWrArbMem = &dev_EndWrArbMem;
  // The lambda returns nothing, so the int result of dev_AbortWrArbMem is discarded.
  api.abortWrArbMem = [] { dev_AbortWrArbMem(); };
  api.writeDwlData = &dev_WriteDwlData;
  api.addError = &dev_AddError;
  return api;
}
