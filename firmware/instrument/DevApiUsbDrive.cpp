// The device API of the USB drive: catalogue, current directory, deletion and the
// loading of sample files, over the drive manager. Without the manager each function
// answers its fallback.
#include <cstdio>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/CUsbFlashDrive.h"

namespace {

using instrument_rows::kRowUndefined;
constexpr std::uint16_t kRowTooLong = 120;
constexpr std::uint16_t kRowNoDrive = 121;

// "'<text>'" into buf: 0, 120 when it does not fit, 0 without a buffer.
std::uint16_t QuotedText(const char* text, char* buf, unsigned size) {
  if (buf == nullptr || size == 0) return 0;
  const int n = std::snprintf(buf, size, "'%s'", text);
  return n < 0 || static_cast<unsigned>(n) >= size ? kRowTooLong : 0;
}

}  // namespace

extern "C" {

std::uint16_t dev_GetUsbCatalog(char* buf, int size) {
  if (buf == nullptr) size = 0;
  if (size > 0) buf[0] = '\0';
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  if (drive == nullptr) return kRowNoDrive;
  return size > 0 ? dev_UsbErrToErrCode(drive->getCatalog(buf, size)) : 0;
}

std::uint16_t dev_GetUsbLastFile(char* buf, unsigned size) {
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  return drive != nullptr ? QuotedText(drive->getLastLoadedFile(), buf, size) : kRowNoDrive;
}

std::uint16_t dev_GetUsbWorkDir(char* buf, unsigned size) {
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  return drive != nullptr ? QuotedText(drive->getCurrentDirectory(), buf, size) : kRowNoDrive;
}

std::uint16_t dev_SetUsbWorkDir(const char* path) {
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  if (drive == nullptr || path == nullptr) return kRowUndefined;
  return dev_UsbErrToErrCode(drive->setCurrentDirectory(path));
}

std::uint16_t dev_DeleteUsbFile(const char* path) {
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  if (drive == nullptr || path == nullptr) return kRowUndefined;
  return dev_UsbErrToErrCode(drive->deleteFile(path));
}

std::uint16_t dev_LoadUsbFile(const char* path, const char* target, dac_offs_t offset) {
  CUsbFlashDrive* drive = gb_pUsbFlashDrive;
  if (drive == nullptr || path == nullptr || target == nullptr) return kRowUndefined;
  drive->SetDACOffset(offset);
  // A sample file has the layout of every waveform file on the drive (the remote
  // computer's sample format); the transfer kind in force before is restored after it.
  std::uint16_t type = DDT_NONE;
  std::uint16_t mode = DAT_SRC_PC;
  dev_GetDwlDatParams(&type, &mode);
  dev_SetDwlDatParams(DDT_ARB_WAVE, DAT_SRC_PC);
  const std::uint32_t r = drive->loadFile(path, target);
  dev_SetDwlDatParams(type, mode);
  return dev_UsbErrToErrCode(r);
}

}  // extern "C"
