// The progress of setup operations: one percentage from the reports of the sub-processes,
// and its bar on the front panel (store bar, or the boot bar at shutdown and power-up).
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/GuiFakes.h"
#include "firmware/storage/CSetupProgressBar.h"
#include "firmware/storage/SetupOpInf.h"
#include "firmware/storage/tests/setups/SetupsFixture.h"

namespace {

using namespace setups_test;

// Records every change of the shown progress.
class RecordingMonitor final : public CProgressMonitor {
 public:
  RecordingMonitor() : CProgressMonitor(10.0) {}
  void OnProgress() override { shown.push_back(GetProgress()); }
  std::vector<double> shown;
};

TEST(ProgressMonitorTest, PercentOfTheWholeOperation) {
  RecordingMonitor m;
  const SetupOpInf op(0, 1, 3, 0);
  EXPECT_TRUE(m.OnStartOperation(op));
  // Below the minimum step nothing moves: 0 to 10 % of the first sub-process shows
  // nothing until the next sub-process starts at 10.
  EXPECT_TRUE(m.OnStartSubProc(0, 10));
  for (double p : {20.0, 50.0, 80.0, 99.0}) m.OnSubProcProg(p);
  EXPECT_TRUE(m.shown.empty());
  m.OnStartSubProc(10, 90);
  m.OnSubProcProg(5);    // 14: not 10 away
  m.OnSubProcProg(50);   // 50
  m.OnSubProcProg(-20);  // clamped to 0: back to 10
  EXPECT_EQ(m.shown, (std::vector<double>{10, 50, 10}));

  // An end below the start covers the whole (its start 0 is 10 away); above 100 counts
  // as 100.
  m.shown.clear();
  m.OnStartSubProc(90, 10);
  m.OnSubProcProg(150);
  EXPECT_EQ(m.shown, (std::vector<double>{0, 100}));
  m.OnStartSubProc(-30, 250);
  EXPECT_EQ(m.shown, (std::vector<double>{0, 100, 0}));

  // A clean end shows 100 even a few percent before it.
  m.OnStartOperation(op);
  m.OnStartSubProc(90, 97);
  m.shown.clear();
  EXPECT_TRUE(m.OnEndOperation());
  EXPECT_EQ(m.shown, (std::vector<double>{100}));

  // An end after an error row keeps the position; the same row again shows nothing.
  m.OnStartOperation(op);
  m.OnStartSubProc(30, 40);
  m.shown.clear();
  m.OnOperationErr(70);
  m.OnOperationErr(70);
  m.OnEndOperation();
  EXPECT_EQ(m.GetErrStatus(), 70);
  EXPECT_EQ(m.shown, (std::vector<double>{30, 30}));
  // The next operation starts without the error.
  m.OnStartOperation(op);
  EXPECT_EQ(m.GetErrStatus(), 0);
  m.Cancel();
  EXPECT_FALSE(m.OnSubProcProg(10));
  EXPECT_TRUE(m.IsCanceled());
}

// A GUI that records what is drawn, as "call(args)" texts.
class FakeGui final : public GuiCtrlStub {
 public:
  class Bar final : public ProgressCtrlStub {
   public:
    Bar(FakeGui& gui, const char* name) : m_gui(gui), m_name(name) {}
    void Init(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, int lower, int upper, int step,
              int bk) override {
      if (m_gui.throwOnInit) throw std::runtime_error("no bar");
      m_gui.add("%s.Init(%d,%d,%d,%d,%d,%d,%d,%d)", m_name, x, y, w, h, lower, upper, step, bk);
    }
    int setPos(int pos, int colour) override {
      m_gui.add("%s.setPos(%d,%d)", m_name, pos, colour);
      return pos;
    }
    void drawBorder(int colour) override { m_gui.add("%s.drawBorder(%d)", m_name, colour); }

   private:
    FakeGui& m_gui;
    const char* m_name;
  };

  IProgressCtrl* getProgressBarObject() override { return &boot; }
  IProgressCtrl* getStoreProgressBarObject() override { return hasStoreBar ? &store : nullptr; }
  void drawErrorSymbol() override { add("drawErrorSymbol()"); }
  void drawShutdownMessage() override { add("drawShutdownMessage()"); }
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override { add("drawLogo(%d,%d)", picture, flags); }
  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    add("msg(%d,%ld)", id, param);
    return 0;
  }

  template <typename... A>
  void add(const char* fmt, A... a) {
    if constexpr (sizeof...(A) == 0) {
      calls.emplace_back(fmt);
    } else {
      char text[96];
      std::snprintf(text, sizeof text, fmt, a...);
      calls.emplace_back(text);
    }
  }

  Bar boot{*this, "boot"};
  Bar store{*this, "store"};
  bool hasStoreBar = true;
  bool throwOnInit = false;
  std::vector<std::string> calls;
};

class SetupProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override { gb_pGUICtrl = &gui; }
  void TearDown() override { gb_pGUICtrl = nullptr; }
  // One operation as the archive frame reports it: started twice (the second time with
  // the wave bytes), its sub-processes, then `row` and the end.
  void run(CSetupProgressBar& bar, const SetupOpInf& first, std::uint32_t waveBytes, std::uint16_t row = 0) {
    bar.OnStartOperation(first);
    bar.OnStartSubProc(0, 10);
    bar.OnSubProcProg(20);
    bar.OnSubProcProg(80);
    bar.OnStartOperation(SetupOpInf(first.setupOpType, first.option, first.cell, waveBytes));
    bar.OnStartSubProc(10, 90);
    for (int k = 1; k <= 8; ++k) bar.OnSubProcProg(12.5 * k);  // 20, 30, ... 90 of the whole
    if (row != 0) bar.OnOperationErr(row);
    if (row == 0) bar.OnStartSubProc(90, 100);
    bar.OnEndOperation();
  }
  FakeGui gui;
};

TEST_F(SetupProgressBarTest, StoreOfACellDrawsTheStoreBar) {
  CSetupProgressBar bar(nullptr);
  ASSERT_EQ(bar.Init(1, 10.0), 0);
  run(bar, SetupOpInf(0, 3, 4, 0), 0);
  const std::string init = "store.Init(100,163,200,12,0,100,1,0)";
  std::vector<std::string> want = {init, "store.drawBorder(132)", "store.setPos(0,30)", init, "store.drawBorder(132)",
                                   "store.setPos(0,30)"};
  for (int p = 10; p <= 90; p += 10) want.push_back("store.setPos(" + std::to_string(p) + ",30)");
  want.emplace_back("store.setPos(100,30)");
  EXPECT_EQ(gui.calls, want);
  EXPECT_FALSE(bar.IsOnShutDown());
}

TEST_F(SetupProgressBarTest, ErrorRowOutsideAndInsideThePowerCycle) {
  CSetupProgressBar bar(nullptr);
  bar.Init(1, 10.0);
  run(bar, SetupOpInf(1, 1, 2, 0), 0, 70);
  // Outside the power cycle the row goes to the panel's error display (GUI command 110);
  // the end keeps the position.
  ASSERT_GE(gui.calls.size(), 3u);
  EXPECT_EQ(gui.calls[gui.calls.size() - 3], "msg(110,70)");
  EXPECT_EQ(gui.calls.back(), "store.setPos(90,30)");

  gui.calls.clear();
  bar.Init(1, 10.0);
  run(bar, SetupOpInf(0, 3, 0, 0), 0, 70);
  EXPECT_EQ(gui.calls.front(), "boot.Init(30,200,260,20,0,100,1,0)");
  EXPECT_EQ(std::count(gui.calls.begin(), gui.calls.end(), "drawErrorSymbol()"), 1);
  EXPECT_EQ(std::count(gui.calls.begin(), gui.calls.end(), "msg(110,70)"), 0);
}

TEST_F(SetupProgressBarTest, BigStoreAtShutdownShowsTheMessageUntilEightyPercent) {
  for (const std::uint32_t bytes : {999999u, 1000000u}) {
    SCOPED_TRACE(bytes);
    gui.calls.clear();
    CSetupProgressBar bar(nullptr);
    bar.Init(1, 10.0);
    run(bar, SetupOpInf(0, 3, 0, 0), bytes);
    EXPECT_TRUE(bar.IsOnShutDown());
    const auto at = [&](const std::string& call) {
      return std::find(gui.calls.begin(), gui.calls.end(), call) - gui.calls.begin();
    };
    EXPECT_EQ(gui.calls.front(), "boot.Init(30,200,260,20,0,100,1,0)");
    EXPECT_EQ(gui.calls[1], "boot.drawBorder(255)");
    if (bytes == 999999u) {
      EXPECT_EQ(at("drawShutdownMessage()"), static_cast<long>(gui.calls.size()));
      EXPECT_EQ(at("drawLogo(0,3)"), static_cast<long>(gui.calls.size()));
    } else {
      // The message at the second start, the logo again once 80 % is reached.
      EXPECT_LT(at("drawShutdownMessage()"), at("boot.setPos(10,30)"));
      EXPECT_EQ(at("drawLogo(0,3)") + 2, at("boot.setPos(80,30)"));
      EXPECT_EQ(gui.calls[static_cast<std::size_t>(at("drawLogo(0,3)")) + 1], "boot.drawBorder(255)");
      EXPECT_GT(at("drawLogo(0,3)"), at("boot.setPos(70,30)"));
    }
    EXPECT_EQ(gui.calls.back(), "boot.setPos(100,30)");
  }
}

TEST_F(SetupProgressBarTest, PowerUpRecallDrawsOnlyTheBarsFrame) {
  CSetupProgressBar bar(nullptr);
  bar.Init(1, 10.0);
  run(bar, SetupOpInf(1, 3, 0, 0), 0);
  EXPECT_TRUE(bar.IsOnPowerUp());
  EXPECT_EQ(gui.calls, (std::vector<std::string>{"boot.Init(30,200,260,20,0,100,1,0)", "boot.drawBorder(255)",
                                                 "boot.setPos(0,30)", "boot.Init(30,200,260,20,0,100,1,0)",
                                                 "boot.drawBorder(255)", "boot.setPos(0,30)"}));
}

TEST_F(SetupProgressBarTest, NothingDrawnWithoutBarGuiOrVisibility) {
  {
    CSetupProgressBar hidden(nullptr);  // never initialised: invisible
    run(hidden, SetupOpInf(0, 1, 1, 0), 0);
    hidden.Init(0, 10.0);
    run(hidden, SetupOpInf(0, 1, 1, 0), 0);
    EXPECT_DOUBLE_EQ(hidden.GetProgress(), 100.0);
  }
  gui.hasStoreBar = false;
  CSetupProgressBar bar(nullptr);
  bar.Init(1, 10.0);
  run(bar, SetupOpInf(0, 1, 1, 0), 0);
  EXPECT_FALSE(bar.IsVisible());
  gb_pGUICtrl = nullptr;
  bar.Init(1, 10.0);
  run(bar, SetupOpInf(0, 1, 1, 0), 0);
  EXPECT_FALSE(bar.IsVisible());
  EXPECT_FALSE(bar.IsCanceled());
  EXPECT_DOUBLE_EQ(bar.GetProgress(), 100.0);
  EXPECT_TRUE(gui.calls.empty());
}

TEST_F(SetupProgressBarTest, FailureWhileSettingUpCancels) {
  gui.throwOnInit = true;
  CSetupProgressBar bar(nullptr);
  bar.Init(1, 10.0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bar.OnStartOperation(SetupOpInf(0, 1, 1, 0)));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CSetupProgressBar::OnStartOperation() (line="), std::string::npos) << err;
  EXPECT_NE(err.find("): no bar.\n"), std::string::npos) << err;
  EXPECT_TRUE(bar.IsCanceled());
  EXPECT_FALSE(bar.IsVisible());
}

// Stores and recalls through the manager: from the front panel with the store bar, over
// SCPI without it.
class StoreBarTest : public SetupsTest {
 protected:
  void SetUp() override {
    SetupsTest::SetUp();
    gb_pGUICtrl = &gui;
  }
  void TearDown() override {
    gb_pGUICtrl = nullptr;
    SetupsTest::TearDown();
  }
  std::uint16_t panel(std::uint16_t id) {
    S_SetAttArgs args;
    args.cmdId = id;
    args.sender = SENDER_GUI;
    testing::internal::CaptureStdout();
    const std::uint16_t row = dev_SetAttribute(&args);
    testing::internal::GetCapturedStdout();
    return row;
  }
  std::vector<std::string> storePositions() const {
    std::vector<std::string> out;
    for (const std::string& c : gui.calls) {
      if (c.rfind("store.setPos(", 0) == 0) out.push_back(c);
    }
    return out;
  }
  FakeGui gui;
};

TEST_F(StoreBarTest, FrontPanelStoreAndRecallShowTheStoreBar) {
  ASSERT_EQ(send(":SYST:STOR:CELL 2;:SYST:REC:CELL 2"), "");
  testing::internal::CaptureStdout();
  ASSERT_EQ(send(":SYST:STOR:UPD"), "");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(gui.calls.empty()) << gui.calls.front();

  ASSERT_EQ(panel(1318), 0);
  const std::vector<std::string> positions = storePositions();
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), "store.setPos(0,30)");
  EXPECT_EQ(positions.back(), "store.setPos(100,30)");
  for (const std::string& p : positions) {
    const int pos = std::stoi(p.substr(std::string("store.setPos(").size()));
    EXPECT_EQ(pos % 10, 0) << p;
  }
  gui.calls.clear();
  ASSERT_EQ(panel(1322), 0);
  EXPECT_EQ(storePositions().back(), "store.setPos(100,30)");
}

}  // namespace
