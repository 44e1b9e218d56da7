/*
 * Sets up a rig around one GUI control object: the constructor points the instrument root at a
 * folder, builds the executor on the simulated FPGA, runs CGUICtrl::init() and publishes it in
 * gb_pGUICtrl, and the destructor undoes these steps and restores the previous root. In between,
 * key() and press() feed the simulated panel, step() runs GUI polls, scpi() talks to the executor,
 * and pixel(), texts() and tree() read the screen back. texts() drains the kit's text log into a
 * cache, so its lines build up until clearTexts().
 */
#include "gui/shell/testing/GuiHarness.h"

#include <cstdlib>
#include <filesystem>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/ExecutorRig.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"
#include "gui/shell/panel/fbdev.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/WindowTree.h"
#include "platform/instrument_paths.h"
#include "platform/png_reader.h"

GuiHarness::GuiHarness(const std::string& root, const FwCB* firmware)
    : previousRoot_(platform::instrumentRoot().string()) {
  std::filesystem::create_directories(root);
  platform::setInstrumentRoot(root);
  // The internal storage of the setups, as start-up makes it.
  platform::instrumentPathForWrite("/media/storage/");
  // The executor pointer can stay empty, so init(true) runs only when one was made.
  exec_rig::newExecutor(instrument_, rig_.fpga, "C");
  if (instrument_) instrument_->init(true);
  gui_ = CGUICtrl::init();
  gui_->setFirmwareTable(firmware);
  gb_pGUICtrl = gui_;
  // Taking the log right after switching it on drops lines drawn before, so texts() starts empty.
  guikit::setTextLog(true);
  guikit::takeTextLog();
}

GuiHarness::~GuiHarness() {
  DT_SetEnable(0);
  DT_RemoveAll();
  GUI_SetCallbackTables(nullptr, nullptr);
  guikit::setTextLog(false);
  guikit::takeTextLog();
  // The global GUI and instrument pointers are cleared before their objects are closed or
  // released.
  gb_pGUICtrl = nullptr;
  CGUICtrl::close();
  gb_pCInstrument = nullptr;
  instrument_.reset();
  CCntrlReg::closeMsgBasePort();
  platform::setInstrumentRoot(previousRoot_);
}

void GuiHarness::startup() { gui_->startup(); }

void GuiHarness::useTables() { GUI_SetCallbackTables(gui_->firmwareTable(), dev_GetHwApi()); }

void GuiHarness::key(int code) { panel_.injectKey(static_cast<std::uint8_t>(code)); }

void GuiHarness::press(std::initializer_list<int> codes) {
  for (const int code : codes) {
    key(code);
    step();
  }
}

void GuiHarness::step(int turns) {
  for (int i = 0; i < turns; ++i) gui_->poll();
}

std::string GuiHarness::scpi(const std::string& message) {
  std::string answer = exec_rig::send(message);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

int GuiHarness::pixel(int x, int y) const {
  // Negative coordinates stop here, before the cast to uint16_t would turn -1 into 65535.
  if (x < 0 || y < 0) return 0;
  return fbdev_get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

const std::vector<GuiText>& GuiHarness::texts() const {
  for (guikit::TextLogEntry& e : guikit::takeTextLog()) {
    texts_.push_back({std::move(e.text), e.x, e.y, std::move(e.font), e.colour, e.bkColour});
  }
  return texts_;
}

void GuiHarness::clearTexts() {
  guikit::takeTextLog();
  texts_.clear();
}

std::string GuiHarness::tree() const { return guikit::dumpWindowTree(); }

bool GuiHarness::savePicture(const std::string& hostPath) const { return lcd_.savePicture(hostPath); }

::testing::AssertionResult GuiHarness::matchesGolden(const std::string& goldenPath) const {
  namespace fs = std::filesystem;
  // Only the exact value "1" rewrites the golden picture; any other value compares.
  if (const char* update = std::getenv("ARB_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    if (!savePicture(goldenPath)) return ::testing::AssertionFailure() << "cannot write " << goldenPath;
    return ::testing::AssertionSuccess() << "rewrote " << goldenPath;
  }
  // For "x/menu.png" this is "x/menu.actual.png".
  const fs::path actualPath = fs::path(goldenPath).replace_extension(".actual.png");
  const std::string drawn = (platform::instrumentRoot() / "golden-check.png").string();
  if (!savePicture(drawn)) return ::testing::AssertionFailure() << "cannot write " << drawn;
  const auto actual = platform::readIndexedPng(drawn);
  const auto golden = platform::readIndexedPng(goldenPath);
  std::error_code ec;
  // The temporary picture is removed whether or not the compare succeeds, and a removal error is
  // ignored.
  fs::remove(drawn, ec);
  // Both pictures must decode and be equal; a match also deletes an .actual.png left by an earlier
  // mismatch.
  if (actual && golden && *actual == *golden) {
    fs::remove(actualPath, ec);
    return ::testing::AssertionSuccess();
  }
  savePicture(actualPath.string());
  return ::testing::AssertionFailure() << "the LCD differs from " << goldenPath << (golden ? "" : " (not readable)")
                                       << "; the picture drawn is " << actualPath.string();
}
