// The LAN fields of the flash store (address, mask, gateway, DHCP, host name; the front
// panel's addresses as numbers), the device description, the VISA resource strings and
// the remote-interface, keep-alive, telnet, GPIB and LXI commands.
#include <cstring>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/scpi/CSwUtilRespond.h"

namespace {

// Sets and answers the LAN and remote-interface ids. doLanCommand and doLanQuery first handle the
// description, then try doRemoteIntfCommand or doRemoteIntfQuery. Only after that do they treat
// 1288..1292 and 2120..2122 as flash fields, addressed by the letter that CmdCodeToFlashCode
// gives. Each returns false for an id it does not own. A non-zero row from the device layer is
// queued as an error. A query that cannot be answered is marked not applicable with its row.
constexpr std::uint16_t kIdDescription = 1282;
constexpr std::uint16_t kIdVisaTcpip = 1283;
constexpr std::uint16_t kIdVisaUsb = 1284;
constexpr std::uint16_t kIdDhcp = 1291;
enum : std::uint16_t {
  kIdMac = 1293,
  kIdKeepState = 1294,
  kIdKeepTimeout = 1295,
  kIdKeepProbes = 1296,
  kIdFirmwarePort = 1297,
  kIdTelnet = 1298,
  kIdTelnetPort = 1299,
  kIdTelnetPrompt = 1300,
  kIdTelnetWelcome = 1301,
  kIdLanState = 1302,
  kIdLanReset = 1303,
  kIdUsbState = 1304,
  kIdGpibState = 1305,
  kIdGpibAddress = 1306,
  kIdLxiClass = 1307,
  kIdLxiVersion = 1308,
  kIdLxiMdix = 1309,
  kIdLxiIdentify = 1310,
  kIdLxiReset = 1311,
  kIdLxiRestart = 1312,
};
using instrument_rows::kRowRemoteIntf;
// Bits of the mask returned by dev_GetRemoteIntfType.
constexpr std::uint16_t kTypeLan = 0x02, kTypeUsb = 0x08, kTypeGpib = 0x10;

// 1288..1292 are the fields as text; 2120..2122 are address, mask and gateway as numbers.
bool isLanFieldId(std::uint16_t id) { return (id >= 1288 && id <= 1292) || (id >= 2120 && id <= 2122); }
bool isNumberId(std::uint16_t id) { return id >= 2120 && id <= 2122; }

// The keep-alive setting of one value (the others left as they are): row 107 when a value
// was refused or not applied.
std::uint16_t setKeepAlive(int place, std::int32_t value) {
  // Only the slot at place gets a pointer; the other three are passed as null. A device result of
  // 2 becomes kRowRemoteIntf.
  const std::int32_t* given[4] = {};
  given[place] = &value;
  return dev_SetTcpipKeepAliveParams(given[0], given[1], given[2], given[3]) == 2 ? kRowRemoteIntf : 0;
}

}  // namespace

bool CInstrument::doRemoteIntfCommand(const CEXE_CMD& cmd) {
  std::uint16_t row = 0;
  switch (cmd.id) {
    case kIdVisaTcpip:
    case kIdVisaUsb:
    case kIdMac:
    case kIdFirmwarePort:
    case kIdTelnetPort:
    case kIdTelnetPrompt:
    case kIdTelnetWelcome:
    case kIdLanState:
    case kIdUsbState:
    case kIdGpibState:
    case kIdLxiClass:
    case kIdLxiVersion:
    // These ids can only be read, so setting one queues row 1.
    case kIdLxiMdix: row = 1; break;
    // The state is passed as 0 or 1. Probes go to slot 1 and the timeout to slot 2.
    case kIdKeepState: row = setKeepAlive(0, cmd.arg[0].ucVal != 0 ? 1 : 0); break;
    case kIdKeepTimeout: row = setKeepAlive(2, cmd.arg[0].lVal); break;
    case kIdKeepProbes: row = setKeepAlive(1, cmd.arg[0].lVal); break;
    case kIdTelnet: row = dev_SetLxiTelnetDaemonState(cmd.arg[0].ucVal != 0); break;
    case kIdLanReset: row = dev_RestoreLxi(); break;
    case kIdGpibAddress:
      // An address above 255 queues row 18 without calling the device layer.
      row = cmd.arg[0].usVal < 256 ? dev_SetGpibPrimAddress(static_cast<std::uint8_t>(cmd.arg[0].usVal)) : 18;
      break;
    // The identify flag's result is not checked.
    case kIdLxiIdentify: dev_SetLxiDevIdentifyFlag(cmd.arg[0].ucVal != 0 ? 1 : 0); break;
    case kIdLxiReset: row = dev_ResetLxiSettings(); break;
    case kIdLxiRestart:
      // Resets avahi first; the row comes from restoring LXI.
      CSwUtil::resetAvahi();
      row = dev_RestoreLxi();
      break;
    default: return false;
  }
  if (row != 0) AddError(row);
  return true;
}

bool CInstrument::doRemoteIntfQuery(const CEXE_CMD& cmd, QueryOut& out) {
  using namespace CSwUtil;
  // Answers on or off with the given texts, which differ for MDIX.
  auto boolean = [&](bool on, const char* offText, const char* onText) {
    out.take(GetBoolRespond(static_cast<std::uint8_t>(on ? 1 : 0), out.buf, out.len, out.att(), offText, onText));
  };
  char* text = reinterpret_cast<char*>(out.buf);
  switch (cmd.id) {
    case kIdVisaTcpip:
    case kIdVisaUsb: {
      char visa[80] = "";
      // A failed read of the resource string marks the answer not applicable with its row.
      const std::uint16_t row = cmd.id == kIdVisaTcpip ? dev_GetVisaTcpipStr(visa, sizeof visa)
                                                       : dev_GetVisaUsbStr(visa, sizeof visa);
      if (row == 0) {
        out.printf("%s", visa);
      } else {
        out.notApplicable(row, __LINE__);
      }
      return true;
    }
    case kIdMac: out.take(dev_GetMacAddress(text, static_cast<std::int32_t>(out.len))); return true;
    case kIdKeepState:
    case kIdKeepTimeout:
    case kIdKeepProbes: {
      std::int32_t state = 0, probes = 0, idle = 0;
      // One read gives state, probes and idle time; each of the three ids picks its own value.
      const std::uint16_t row = dev_GetTcpipKeepAliveParams(&state, &probes, &idle, nullptr);
      if (row != 0) {
        out.notApplicable(row, __LINE__);
      } else if (cmd.id == kIdKeepState) {
        boolean(state != 0, "OFF", "ON");
      } else {
        out.take(GetS32Respond(cmd.id == kIdKeepTimeout ? idle : probes, out.buf, out.len, out.att()));
      }
      return true;
    }
    case kIdFirmwarePort: out.printf("%d", servedScpiPort()); return true;
    case kIdTelnet: boolean(dev_GetLxiTelnetDaemonState() != 0, "OFF", "ON"); return true;
    case kIdTelnetPort: out.printf("%d", servedTelnetPort()); return true;
    case kIdTelnetPrompt: out.printf("%s", ">>"); return true;
    case kIdTelnetWelcome: {
      char serial[33] = "";
      const std::int32_t n = dev_ReadFlashParam('S', serial, sizeof serial);
      // A serial read of 0..32 characters goes into the greeting; any other count gives N/A.
      if (n >= 0 && n <= 32) {
        out.printf("Welcome to %s %s (%s)", "Kavor Electronics", "RV5730D", serial);
      } else {
        out.printf("Welcome to %s %s (N/A)", "Kavor Electronics", "RV5730D");
      }
      return true;
    }
    case kIdLanState: boolean((dev_GetRemoteIntfType() & kTypeLan) != 0, "OFF", "ON"); return true;
    case kIdUsbState: boolean((dev_GetRemoteIntfType() & kTypeUsb) != 0, "OFF", "ON"); return true;
    case kIdGpibState: boolean((dev_GetRemoteIntfType() & kTypeGpib) != 0, "OFF", "ON"); return true;
    case kIdGpibAddress: out.take(GetUIntRespond(dev_GetGpibPrimAddress(), out.buf, out.len, out.att())); return true;
    case kIdLxiClass:
      out.printf("%s", "C");
      // The attribute also gets the class in numeric form.
      if (S_GenAtt* a = out.att(); a != nullptr) GetU8Respond(0x43, nullptr, 0, a, false);
      return true;
    case kIdLxiVersion:
      out.printf("%s", "1.4");
      // The version's numeric form is 14.
      if (S_GenAtt* a = out.att(); a != nullptr) GetU16Respond(14, nullptr, 0, a, false);
      return true;
    // MDIX is always answered as Yes.
    case kIdLxiMdix: boolean(true, "No", "Yes"); return true;
    case kIdLxiIdentify: boolean(dev_GetLxiDevIdentifyFlag() != 0, "OFF", "ON"); return true;
    default: return false;
  }
}

bool CInstrument::doLanCommand(ExecContext&, const CEXE_CMD& cmd) {
  // The description can only be read, so setting it queues row 1.
  if (cmd.id == kIdDescription) {
    AddError(1);
    return true;
  }
  if (doRemoteIntfCommand(cmd)) return true;
  if (!isLanFieldId(cmd.id)) return false;
  const char letter = CmdCodeToFlashCode(cmd.id);
  int row = 0;
  if (cmd.id == kIdDhcp) {
    // DHCP is stored as the text ON or OFF.
    row = CSwUtil::SetIPAttribute(letter, cmd.arg[0].ucVal != 0 ? "ON" : "OFF");
  } else if (isNumberId(cmd.id)) {
    char text[32] = "";
    // A numeric address is turned into dotted text first. A failed conversion or a result over 31
    // characters queues row 115.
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
  if (doRemoteIntfQuery(cmd, out)) return true;
  if (!isLanFieldId(cmd.id)) return false;
  char* text = reinterpret_cast<char*>(out.buf);
  const int row = CSwUtil::GetIPAttribute(CmdCodeToFlashCode(cmd.id), text, out.len, out.att());
  if (row == 0) {
    // Row 0 means the text was written, and its length is taken by strlen.
    out.take(text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
  } else {
    out.notApplicable(static_cast<std::uint16_t>(row), __LINE__);
  }
  return true;
}
