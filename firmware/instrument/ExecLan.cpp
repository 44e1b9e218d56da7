// The LAN fields of the flash store (address, mask, gateway, DHCP, host name; the front
// panel's addresses as numbers) and the device description.
#include <cstring>

#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/remote/CSwUtilLan.h"

namespace {

constexpr std::uint16_t kIdDescription = 1282;
constexpr std::uint16_t kIdDhcp = 1291;

bool isLanFieldId(std::uint16_t id) { return (id >= 1288 && id <= 1292) || (id >= 2120 && id <= 2122); }
bool isNumberId(std::uint16_t id) { return id >= 2120 && id <= 2122; }

}  // namespace

bool CInstrument::doLanCommand(ExecContext&, const CEXE_CMD& cmd) {
  if (cmd.id == kIdDescription) {
    AddError(1);
    return true;
  }
  if (!isLanFieldId(cmd.id)) return false;
  const char letter = CmdCodeToFlashCode(cmd.id);
  int row = 0;
  if (cmd.id == kIdDhcp) {
    row = CSwUtil::SetIPAttribute(letter, cmd.arg[0].ucVal != 0 ? "ON" : "OFF");
  } else if (isNumberId(cmd.id)) {
    char text[32] = "";
    const int n = ke_inet_ntoa(cmd.arg[0].ulVal, text, sizeof text);
    row = (n < 0 || n > 31) ? 115 : CSwUtil::SetIPAttribute(letter, text);
  } else {
    row = CSwUtil::SetIPAttribute(letter, cmd.arg[0].pStr);
  }
  if (row != 0) AddError(static_cast<std::uint16_t>(row));
  return true;
}

bool CInstrument::doLanQuery(ExecContext&, const CEXE_CMD& cmd, QueryOut& out) {
  if (cmd.id == kIdDescription) {
    out.take(CSwUtil::getDevDescription(reinterpret_cast<char*>(out.buf), out.len));
    return true;
  }
  if (!isLanFieldId(cmd.id)) return false;
  char* text = reinterpret_cast<char*>(out.buf);
  const int row = CSwUtil::GetIPAttribute(CmdCodeToFlashCode(cmd.id), text, out.len, out.att());
  if (row == 0) {
    out.take(text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
  } else {
    out.notApplicable(static_cast<std::uint16_t>(row), __LINE__);
  }
  return true;
}
