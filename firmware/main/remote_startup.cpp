/*
 * Builds and tears down arbmain's remote side: the two receive buffers, the interface manager with
 * its LAN, GPIB and USB interfaces, and the serial coupling link. `RemoteStartup` fills the
 * manager's two API tables with lambdas that forward to the dev_ functions and to the GUI's
 * progress bar, then starts the interfaces that the type mask selects. The globals made here are
 * shared with the main loop through `RemotePoll` and `CouplingPoll`. `RemoteStop` sets each one
 * back to null, so both polls then return 0 or false.
 */
#include "firmware/main/remote_startup.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/remote/CAsrlIntf.h"
#include "firmware/remote/CCoupling.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CLxiIntf.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/hardware/DeviceOptions.h"
#include "platform/net/NetSeams.h"
#include "platform/scaled_clock.h"

CAsrlIntf* gp_pAsrlIntf = nullptr;
CCoupling* gb_pCoupling = nullptr;

namespace {

// Vendor id 0x71C3 in the high half, product id 0x5730 in the low half.
constexpr std::uint32_t kUsbId = 0x71C35730;

// Null while no GUI controller exists; each progress entry below checks it, so progress calls do
// nothing without a GUI and both readers answer 0.
IProgressCtrl* ProgressBar() { return gb_pGUICtrl != nullptr ? gb_pGUICtrl->getProgressBarObject() : nullptr; }

// Adapts the manager's callback signature to the parser; the answer size is narrowed to 32 bits.
long CommandCallback(const char* message, char* answer, unsigned long size) {
  return SendToParser(message, answer, static_cast<std::uint32_t>(size));
}

}  // namespace

void RemoteCreateBuffers() {
  // Waveform blocks to the download adapter, table blocks to their owners through the
  // executor, firmware blocks to their staging.
  const tBufferDevAPI api = dev_BufferDevAPI();
  SetBufferDevAPI(&api);
  // The manager is handed this array in `RemoteStartup`, so both slots must be filled before that
  // call.
  gb_pBuffers[0] = new CArbitraryMemoryBuffer();
  gb_pBuffers[1] = new CTableBuffer(CTableBuffer::kDefaultSize);
}

int32_t RemoteStartup(const AppOptions& options, uint16_t typeMask, int gpibAddress) {
  // Every later step of this function uses the manager made here.
  gb_pRemIntf = CRemIntf::init(&CommandCallback, gb_pBuffers);
  // The LAN manager owns the Ethernet interface (the simulated "eth0" on a PC) and the
  // SCPI socket and prompt session servers.
  CLxiIntf::Config lan;
  lan.scpiPort = options.scpiPort;
  lan.telnetPort = options.telnetPort;
  lan.udpPort = options.udpPort;
  lan.manager = gb_pRemIntf;
  // A scaled clock is installed only for a scale above 1. As a function-local static, it outlives
  // the LAN interface that points at it and is built once, with the scale of the first call.
  if (options.lanTimeScale > 1) {
    static platform::ScaledClock lanClock(platform::clock(), options.lanTimeScale);
    lan.clock = &lanClock;
  }
  gb_pLxiIntf = new CLxiIntf(platform::NetSeams::simulated(), lan);
  // A failed add is only logged; start-up goes on, and the startup result below decides the return
  // value.
  if (gb_pRemIntf->add(gb_pLxiIntf) != 0) LOG_ERR("%s() (line %d): failed to add LXI Interface.\n", __func__, __LINE__);
  CSwUtil::setLanManager(gb_pLxiIntf);
  // The device interfaces; the manager starts those of the mask.
  gb_pGpibIntf = new CGpibIntf(gpibAddress, nullptr, gb_pRemIntf);
  if (gb_pRemIntf->add(gb_pGpibIntf) != 0) LOG_ERR("%s() (line %d): failed to add GPIB Interface.\n", __func__, __LINE__);
  // Zero-filled, so the buffer holds a terminated string even if the read writes nothing into it.
  char serial[64] = "";
  dev_ReadFlashParam('S', serial, sizeof serial);
  gb_pUsbIntf = new CUsbIntf("Kavor Electronics", "RV5730D", serial, kUsbId, nullptr, gb_pRemIntf);
  if (gb_pRemIntf->add(gb_pUsbIntf) != 0) LOG_ERR("%s() (line %d): failed to add USB Interface.\n", __func__, __LINE__);
  tREMINTR_APIList_struct api;
  api.lockSystem = [] { return static_cast<long>(dev_LockGuiSystem()); };
  api.unlockSystem = [] { return static_cast<long>(dev_UnlockGuiSystem()); };
  api.reportError = [](unsigned short type, long err) { dev_LogRemIntfError(type, err); };
  gb_pRemIntf->setExternalAPIs(&api);
  tREMINTR_DevAPIList_struct dev;
  dev.setDwlDatParams = [](unsigned short type, unsigned short mode) {
    return static_cast<long>(dev_SetDwlDatParams(type, mode));
  };
  dev.drawBusySymbol = [] { return static_cast<long>(dev_DrawGuiHGSymbol()); };
  dev.eraseBusySymbol = [] { return static_cast<long>(dev_EraseGuiHGSymbol()); };
  dev.redrawLxiStatus = [] { return static_cast<long>(dev_RedrawGuiLxiStatus()); };
  dev.wakeMainLoop = &AppWakeNotify;
  dev.getDevBitsOpts = &GetDevBitsOpts;
  dev.getDevOptsDesc = [](void* buffer) { GetDevOptsDesc(static_cast<char*>(buffer)); };
  dev.setGuiMode = [](long mode) { return static_cast<long>(dev_SetGuiMode(mode)); };
  dev.drawLogo = [](uint16_t picture, uint8_t flags) {
    if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawLogo(picture, flags);
  };
  dev.progressRange = [](int lower, int upper) {
    if (IProgressCtrl* bar = ProgressBar()) bar->setRange(lower, upper);
  };
  dev.progressPos = [](int position, int colour) {
    if (IProgressCtrl* bar = ProgressBar()) bar->setPos(position, colour);
  };
  dev.progressBorder = [](int colour) {
    if (IProgressCtrl* bar = ProgressBar()) bar->drawBorder(colour);
  };
  // The first `ProgressBar()` call's null check guards the second.
  dev.progressUpper = [] { return ProgressBar() != nullptr ? ProgressBar()->getUpper() : 0; };
  dev.progressPosition = [] { return ProgressBar() != nullptr ? ProgressBar()->getPos() : 0; };
  dev.addError = [](unsigned short row) { dev_AddError(row); };
  gb_pRemIntf->setDeviceAPIs(&dev);

  int32_t result = gb_pRemIntf->startup(typeMask);
  // A saved selection of interfaces that this build does not have serves nobody: report
  // it like an interface that failed to start.
  bool served = false;
  // Walks the type bits 0x01 to 0x40 and stops at the first one that is both in the mask and found
  // by the manager. For example, with mask 0x1A the bits 0x02, 0x08 and 0x10 are tried in that
  // order.
  for (unsigned bit = 1; bit <= 0x40 && !served; bit <<= 1) {
    if ((typeMask & bit) != 0 && gb_pRemIntf->find(nullptr, static_cast<int>(bit)) != nullptr) served = true;
  }
  // An error from startup is kept; only an otherwise successful start becomes `IF_FAILED`.
  if (result == IF_SUCCESS && !served) result = IF_FAILED;
  if (result != IF_SUCCESS) {
    LOG_ERR("%s() (line %d): failed to initialize remote interface(s) (type=0x%0x).\n", __func__, __LINE__,
            static_cast<unsigned>(typeMask));
  }
  // Runs whatever the interface result, so the coupling link exists even when no remote interface
  // started.
  RemoteStartCoupling();
  return result;
}

void RemoteStartCoupling() {
  // The serial link is the coupling link's device; its input wakes the idle main loop.
  gp_pAsrlIntf = new CAsrlIntf();
  gp_pAsrlIntf->setReadyNotify(&AppWakeNotify);
  gb_pCoupling = CCoupling::init();
  gb_pCoupling->setCallback(&CouplingAttributeCallback);
  // A failed `setDevice` is only logged; the coupling link stays in place.
  if (gb_pCoupling->setDevice(gp_pAsrlIntf) != 0) {
    LOG_ERR("%s() (line %d): failed to set Coupling device.\n", __func__, __LINE__);
  }
}

long RemotePoll(bool* worked) {
  // Cleared first, so a caller sees false also when no manager exists.
  if (worked != nullptr) *worked = false;
  if (gb_pRemIntf == nullptr) return 0;
  const long status = gb_pRemIntf->poll();
  if (worked != nullptr) *worked = gb_pRemIntf->lastTurnHadWork();
  return status;
}

bool CouplingPoll() {
  if (gb_pCoupling == nullptr) return false;
  gb_pCoupling->poll();
  return gb_pCoupling->lastPollHadWork();
}

// The exit signals go out first, then the manager and the coupling link are closed, and only then
// are the interface objects deleted.
void RemoteStop() {
  if (gb_pRemIntf != nullptr) gb_pRemIntf->SignalTimeToExit();
  if (gp_pAsrlIntf != nullptr) gp_pAsrlIntf->SignalTimeToExit();
  if (gb_pRemIntf != nullptr) {
    gb_pRemIntf = nullptr;
    CRemIntf::close();  // closes every interface and joins its thread
  }
  // Nulled before closing, so `CouplingPoll` returns false from here on.
  gb_pCoupling = nullptr;
  CCoupling::close();
  CSwUtil::setLanManager(nullptr);
  delete gb_pLxiIntf;  // after the manager: it stopped the servers and their sessions
  gb_pLxiIntf = nullptr;
  delete gb_pGpibIntf;
  gb_pGpibIntf = nullptr;
  delete gb_pUsbIntf;
  gb_pUsbIntf = nullptr;
  delete gp_pAsrlIntf;  // closes the port
  gp_pAsrlIntf = nullptr;
}

// Uninstalls the forwarding API before the buffers go, then nulls each slot, so a second call
// deletes nothing.
void RemoteDeleteBuffers() {
  SetBufferDevAPI(nullptr);
  for (CBuffer*& buffer : gb_pBuffers) {
    delete buffer;
    buffer = nullptr;
  }
}
