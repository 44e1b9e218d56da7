// The device API: each function's fallback while its singleton is missing, and what it
// forwards once the executor exists.
#include <gtest/gtest.h>

#include <memory>

#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/GuiMessageLog.h"
#include "firmware/remotecore/IntfCodes.h"
#include "platform/clock.h"

namespace {

// The asserts stop the test if an executor or GUI control is still installed, because the calls
// below would then be forwarded instead of taking their fallbacks.
TEST(DevApiFallbacks, WithoutExecutorOrGui) {
  ASSERT_EQ(gb_pCInstrument, nullptr);
  ASSERT_EQ(gb_pGUICtrl, nullptr);
  S_SetAttArgs set{2003, SENDER_GUI, nullptr, 0};
  S_GetAttArgs get;
  EXPECT_EQ(dev_SetAttribute(&set), 115);
  EXPECT_EQ(dev_SetAttributeEx(&set, false), 115);
  EXPECT_EQ(dev_GetAttribute(&get), 115);
  EXPECT_EQ(dev_GetAttributeEx(&get, 3), 115);
  EXPECT_EQ(dev_WriteTable(nullptr), 115);
  EXPECT_EQ(dev_ReadTable(nullptr), 115);
  EXPECT_EQ(dev_GetLastCmdErr(SENDER_GUI), 115);
  // Without an executor the current sender reads as the remote one, not as the 115 that the
  // status-returning calls give.
  EXPECT_EQ(dev_GetCurrCmdSender(), SENDER_REMOTE);
  EXPECT_EQ(dev_GetLastError(), 115);
  EXPECT_EQ(dev_GetFwStatus(), 115);
  // Getters of numbers fall back to 0, while the arbitrary-memory and download-data writers below
  // fall back to -1.
  EXPECT_EQ(dev_GetActiveChannel(), 0);
  EXPECT_EQ(dev_GetArbMemSize(), 0u);
  EXPECT_EQ(dev_GetDPodGuiRdOffset(), 0u);
  EXPECT_EQ(dev_StartWrArbMem(16, 0), -1);
  EXPECT_EQ(dev_WrArbMemBlock(nullptr, 0), -1);
  EXPECT_EQ(dev_EndWrArbMem(), -1);
  EXPECT_EQ(dev_WriteDwlData(nullptr, 0), -1);
  EXPECT_EQ(dev_SetDwlDatParams(1, 2), 115);
  // type and mode are preset to 77, so the check shows that the getter leaves its outputs
  // untouched when there is no executor.
  std::uint16_t type = 77, mode = 77;
  dev_GetDwlDatParams(&type, &mode);
  EXPECT_EQ(type, 77);
  dev_AddError(17);          // nothing happens
  dev_SetDPodGuiRdOffset(5);  // nothing happens
  // Only the return is checked here, because there is no queue to log into.
  dev_LogRemIntfError(0x10, IF_ERROR_INV_BIN_HEADER_FORMAT);
  // Every GUI call returns -1 while no GUI control is installed.
  EXPECT_EQ(dev_LockGuiSystem(), -1);
  EXPECT_EQ(dev_SetGuiMode(1), -1);
  EXPECT_EQ(dev_DispErrMsg(17), -1);
  EXPECT_EQ(dev_PrepareFpgaUpdate(nullptr, 0), -1);
  // Flash store (the remote interfaces' fallbacks: devapi_remote_test).
  char buf[8] = "xxxxxxx";
  // The read fails with -1 but still empties the buffer, so the preset "xxxxxxx" reads back as "".
  EXPECT_EQ(dev_ReadFlashParam('S', buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  S_RemIntfSavedInfo saved;
  // The saved remote-interface info has its own fallback: 104 with a default record holding type
  // mask 6 and address 4, and 117 for a null record.
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&saved), 104);
  EXPECT_EQ(saved.typeMask, 6);
  EXPECT_EQ(saved.gpibAddress, 4);
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(nullptr), 117);
  std::uint32_t state = 5, ip = 0, mask = 7, gw = 0;
  // The LAN state returns the mask 1|4 = 5 and clears state to 0, although state was preset to 5.
  EXPECT_EQ(dev_GetLanState(&state, &ip, &mask, &gw), 1u | 4u);
  EXPECT_EQ(state, 0u);
  // The remote-interface lock works without an executor: locking reads back 1 and unlocking reads
  // back 0.
  dev_LockRemoteIntf(true);
  EXPECT_EQ(dev_IsRemoteIntfLocked(), 1);
  dev_LockRemoteIntf(false);
  EXPECT_EQ(dev_IsRemoteIntfLocked(), 0);
}

// Each USB result maps to an error row: 0 maps to 0, and an unlisted code such as 12345 maps to
// 41, the same row as a missing mass storage.
TEST(DevApi, UsbResultsToRows) {
  struct Case {
    long usb;
    std::uint16_t row;
  };
  for (const Case& c : {Case{0, 0}, Case{UFD_ERROR_MISSING_MASS_STORAGE, 41}, Case{UFD_ERROR_WR_BUF_OVERFLOW, 120},
                        Case{UFD_ERROR_MAKE_DIR, 85}, Case{UFD_ERROR_DEL_FILE, 86}, Case{UFD_ERROR_FILE_EXT_NFOUND, 87},
                        Case{UFD_ERROR_NSUP_FILE_TYPE, 88}, Case{UFD_ERROR_FILE_NFOUND, 43}, Case{UFD_ERROR_INV_PATH, 89},
                        Case{UFD_ERROR_ALLOC, 28}, Case{UFD_ERROR_INV_TRACE_TYPE, 123}, Case{12345, 41}}) {
    EXPECT_EQ(dev_UsbErrToErrCode(c.usb), c.row) << std::hex << c.usb;
  }
}

// The table's slots hold the addresses of the dev_ functions themselves, so a call through the
// table runs the same code as a direct call.
TEST(DevApi, CallbackTableInSlotOrder) {
  const FwCB* fw = dev_GetFwApi();
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->ReadFlashParam, &dev_ReadFlashParam);
  EXPECT_EQ(fw->SetAttribute, &dev_SetAttribute);
  EXPECT_EQ(fw->GetLastCmdErr, &dev_GetLastCmdErr);
  EXPECT_EQ(fw->GetErrDispParams, &dev_GetErrDispParams);
  EXPECT_EQ(fw->GetHwVers, &dev_GetHwVers);
  std::int32_t kind = 0;
  std::uint32_t ms = 0;
  std::uint8_t draw = 9;
  // Row 17 has display parameters with 2000 ms; row 0 has none, and the call returns false.
  EXPECT_TRUE(fw->GetErrDispParams(17, &kind, &ms, &draw));
  EXPECT_EQ(ms, 2000u);
  EXPECT_FALSE(fw->GetErrDispParams(0, &kind, &ms, &draw));
}

// A real executor and a GUI message log are installed, and the virtual clock makes the restart
// timer below advance only through sleepMs.
TEST(DevApi, ForwardsToTheExecutorAndTheGui) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  auto instr = std::make_unique<CInstrument>();
  gb_pCInstrument = instr.get();
  GuiMessageLog gui;
  gb_pGUICtrl = &gui;

  // The update's passes, one for each part.
  int passes = 0;
  instr->setUpdatePassWatcher([&](std::uint16_t, SUPDATE_FLAG&) { ++passes; });
  _ALL_TYPE_ v{};
  v.ulVal = 3;  // not a horizontal unit
  // Value 3 for 2003 is refused with row 17. dev_SetAttribute still runs the update, one pass per
  // part, so passes reaches 2; the Ex form with false adds no pass.
  S_SetAttArgs set{2003, SENDER_GUI, &v, 1};
  EXPECT_EQ(dev_SetAttribute(&set), 17);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(dev_SetAttributeEx(&set, false), 17);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(dev_GetLastCmdErr(SENDER_GUI), 17);

  signed char text[16];
  S_GetAttArgs get;
  get.cmdId = 2003;
  get.text = text;
  get.textSize = sizeof text;
  // The query for channel 3 returns 0, and afterwards the active channel reads 1.
  EXPECT_EQ(dev_GetAttributeEx(&get, 3), 0);
  EXPECT_EQ(dev_GetActiveChannel(), 1);

  // Interface errors: one row 107 for a burst, row 1 for a bad block header, always on
  // the remote queue.
  dev_LogRemIntfError(0x10, IF_ERROR_SYS_BASE);
  // The repeated burst error adds no second row, and each bad-header error adds row 1, so the
  // remote queue holds 3 rows; the GUI queue keeps only the two refusals from above.
  dev_LogRemIntfError(0x10, IF_ERROR_SYS_BASE);
  dev_LogRemIntfError(0x08, IF_ERROR_INV_BIN_HEADER_FORMAT);
  dev_LogRemIntfError(0x08, IF_ERROR_INV_BIN_HEADER_FORMAT);
  EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 3);
  EXPECT_EQ(instr->GetErrorCount(SENDER_GUI), 2);

  dev_SetDPodGuiRdOffset(1234);
  EXPECT_EQ(dev_GetDPodGuiRdOffset(), 1234u);
  EXPECT_EQ(dev_SetDwlDatParams(DDT_GUI_CH_PARAM_TBL, DAT_SRC_PC), 0);
  std::uint16_t type = 0, mode = 0;
  dev_GetDwlDatParams(&type, &mode);
  EXPECT_EQ(type, DDT_GUI_CH_PARAM_TBL);
  EXPECT_EQ(mode, DAT_SRC_PC);

  struct Msg {
    int (*fn)();
    std::uint16_t id;
  };
  // Each GUI call posts one message, whose id the log must show as the call's own id from 102 to
  // 108.
  for (const Msg& m : {Msg{dev_LockGuiSystem, 102}, Msg{dev_UnlockGuiSystem, 103}, Msg{dev_RedrawGuiLxiStatus, 104},
                       Msg{dev_DrawGuiErrSymbol, 105}, Msg{dev_EraseGuiErrSymbol, 106},
                       Msg{dev_DrawGuiHGSymbol, 107}, Msg{dev_EraseGuiHGSymbol, 108}}) {
    EXPECT_EQ(m.fn(), 0);
    EXPECT_EQ(gui.lastId(), m.id);
  }
  // Mode 1 posts message 112 with 1 as its parameter; the refresh message carries the setting id
  // 1055 as its parameter.
  EXPECT_EQ(dev_SetGuiMode(1), 0);
  EXPECT_EQ(gui.lastId(), 112);
  EXPECT_EQ(gui.lastParam(), 1);
  EXPECT_EQ(dev_SendGuiWinRefreshMsg(1055), 0);
  EXPECT_EQ(gui.lastParam(), 1055);
  EXPECT_EQ(dev_SendEmptyGuiCmdMsg(200), 6);

  SetAppRestartTime(-1);
  EXPECT_EQ(dev_GetAppRestartTime(), -1);
  // A restart time of 10 reads back as 10. After the virtual clock advances 20000 ms it reads 0,
  // and IsTimeToRestartApp turns true.
  dev_SetAppRestartTime(10);
  EXPECT_EQ(dev_GetAppRestartTime(), 10);
  clock.sleepMs(20000);
  EXPECT_EQ(dev_GetAppRestartTime(), 0);
  EXPECT_TRUE(IsTimeToRestartApp());
  // The timer is set back to -1 and both singletons are cleared, so later tests again see no
  // executor and no GUI.
  dev_SetAppRestartTime(-1);

  gb_pGUICtrl = nullptr;
  gb_pCInstrument = nullptr;
}

}  // namespace

namespace {

// 32000000 points select option 1, while 16000000, 20000000 and 64000000 each leave 0. After the
// last case the size reads back as 16000000.
TEST(DevApi, MemorySizeSelectsTheOption) {
  auto instr = std::make_unique<CInstrument>();
  gb_pCInstrument = instr.get();
  struct Case {
    std::uint32_t points;
    std::uint16_t option;  // as the options record keeps it (3 is refused)
  };
  for (const Case& c : {Case{32000000, 1}, Case{16000000, 0}, Case{20000000, 0}, Case{64000000, 0}}) {
    dev_SetArbMemSize(c.points);
    EXPECT_EQ(instr->GetDevArbMemOpt(), c.option) << c.points;
  }
  EXPECT_EQ(dev_GetArbMemSize(), 16000000u);
  std::uint16_t rev = 99;
  // The revision comes from the executor's image and matches its getMainBoardRev.
  EXPECT_EQ(dev_GetHwVers(&rev), 0);
  EXPECT_EQ(rev, instr->image().getMainBoardRev());
  gb_pCInstrument = nullptr;
}

}  // namespace
