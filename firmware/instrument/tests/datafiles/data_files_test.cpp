// Files of the USB drive through the executor: names kept inside the drive folder,
// waveform and table files loaded into memory and tables, the active segment and tables
// saved, failed saves that keep the old file, update packages staged and checked, and
// the LAN access lock around every operation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"
#include "platform/instrument_paths.h"

namespace {

using namespace dwladapter_test;
namespace fs = std::filesystem;

constexpr W32 kFirstUnit = 2061;  // unit of its lead-in
constexpr std::uint16_t kRowIllegalValue = 18;
constexpr std::uint16_t kRowOpen = 69;
constexpr std::uint16_t kRowReceiveFault = 75;
constexpr std::uint16_t kRowSizeRange = 71;
constexpr std::uint16_t kRowSystemUpdateFailed = 98;
constexpr std::uint16_t kRowRead = 100;
constexpr std::uint16_t kRowNotImplemented = 116;
constexpr std::uint16_t kRowTooManyLengths = 117;
constexpr std::uint16_t kRowNotApplicable = 121;
constexpr std::uint16_t kRowIllegalArgument = 123;
constexpr W16 kMarkerUser = 1;

std::string bytesOf(const Words& w) {
  std::string b;
  for (W16 v : w) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  }
  return b;
}

std::string sequence(std::initializer_list<DWL_SEQ_TBL_INF> steps) {
  std::string out;
  for (const auto& s : steps) out.append(reinterpret_cast<const char*>(s.bytes), DWL_SEQ_TBL_INF::kSize);
  return out;
}

std::string le32(std::initializer_list<std::uint32_t> values) {
  std::string out;
  for (std::uint32_t v : values) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k));
  }
  return out;
}

class DataFilesTest : public DwlAdapterTest {
 protected:
  void SetUp() override {
    DwlAdapterTest::SetUp();
    activateUserSegment(kSeg);
    fs::create_directories(drive());
    gb_pBuffers[1] = &table;
    errors();
  }
  void TearDown() override {
    gb_pBuffers[1] = nullptr;
    DwlAdapterTest::TearDown();
  }

  static std::string drive() { return platform::instrumentPath("/media/disk"); }
  static std::string onDrive(const std::string& name) { return drive() + "/" + name; }
  static void put(const std::string& name, const std::string& bytes) { update_test::writeFile(onDrive(name), bytes); }
  static std::string got(const std::string& name) { return found3::readFile(onDrive(name)); }
  // Names in the drive folder (a save leaves no file of its own behind).
  static std::vector<std::string> driveNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The logs of one operation are not the test's concern.
  int load(std::uint16_t option, const char* name) {
    return quiet([&] { return instr->LoadDataFromFile(option, name); });
  }
  int save(std::uint16_t option, const char* name) {
    return quiet([&] { return instr->SaveDataInFile(option, name); });
  }
  template <typename F>
  int quiet(F&& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int r = f();
    lastOut = testing::internal::GetCapturedStdout();
    lastErr = testing::internal::GetCapturedStderr();
    return r;
  }

  // Segments 1 to 3 of part 0 (192, none, 384 points) and a three-step sequence on them.
  void defineSequence() {
    const std::string segs = le32({192, 0, 384});
    instr->WriteTableData(DDT_SEG_TBL, 1, DAT_SRC_PC, segs.data(), static_cast<std::uint32_t>(segs.size()), true);
    instr->WriteTableData(DDT_SEQ_TBL, 1, DAT_SRC_PC, seq3.data(), static_cast<std::uint32_t>(seq3.size()), true);
    ASSERT_TRUE(errors().empty());
  }
  std::uint32_t sequenceSteps() {
    std::vector<std::uint8_t> buf(64);
    std::uint32_t count = 0, itemSize = 0;
    EXPECT_EQ(instr->ReadTableData(DDT_SEQ_TBL, 1, DAT_SRC_PC, buf.data(), 64, &count, &itemSize), 0);
    return count;
  }
  // A waveform of `words` words into the active segment of the active channel.
  void download(const Words& words) {
    ASSERT_EQ(instr->SetDwlDatParams(DDT_ARB_WAVE, DAT_SRC_PC), 0);
    instr->StartWrArbMem(words.size(), 0);
    instr->WrArbMemBlock(words.data(), words.size());
    instr->DoEndWrArbMem(true);
    ASSERT_TRUE(errors().empty());
  }

  found3::ScopedRoot root;
  CTableBuffer table{CTableBuffer::kDefaultSize};
  const std::string seq3 = sequence({DWL_SEQ_TBL_INF::make(100, 1, 0), DWL_SEQ_TBL_INF::make(2, 3, 1),
                                     DWL_SEQ_TBL_INF::make(1, 1, 0)});
  std::string lastOut, lastErr;
};

TEST_F(DataFilesTest, NamesArePreparedAndKeptOnTheDrive) {
  defineSequence();
  put("a.bin", seq3);
  struct Case {
    std::uint16_t option;
    const char* name;
    std::uint16_t row;  // 0: a.bin was loaded
  };
  const Case cases[] = {
      {4, "  \"a.bin\"  ", 0},
      {4, "'a.bin'", 0},
      {4, "\ta.bin ", 0},
      {4, "\"a.bin'", kRowOpen},  // unlike quotes are part of the name
      {4, "\"", kRowOpen},
      {4, "", kRowIllegalValue},
      {4, "  ", kRowIllegalValue},
      {4, "\"\"", kRowIllegalValue},
      {4, nullptr, kRowIllegalValue},
      {23, "a.bin", kRowIllegalValue},
      {0xFFFF, "a.bin", kRowIllegalValue},
      {4, "..", kRowIllegalValue},
      {4, "a/../b", kRowIllegalValue},
      {4, "../../log/log.txt", kRowIllegalValue},
      {4, "/x", kRowIllegalValue},
      {4, "a\\b", kRowIllegalValue},
      {4, "a\nb", kRowIllegalValue},
      {4, "a\x7f", kRowIllegalValue},
      {4, "none.bin", kRowOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " name " << (c.name != nullptr ? c.name : "null"));
    EXPECT_EQ(load(c.option, c.name), 0);
    const std::vector<int> rows = errors();
    if (c.row == 0) {
      EXPECT_TRUE(rows.empty()) << lastOut;
    } else {
      EXPECT_EQ(rows, codes({c.row}));
    }
    if (c.row == kRowIllegalValue) {
      EXPECT_NE(lastErr.find("ERR: CInstrument::LoadDataFromFile() (line "), std::string::npos) << lastErr;
      EXPECT_NE(lastErr.find("invalid argument cmdOpts="), std::string::npos) << lastErr;
    }
    EXPECT_EQ(sequenceSteps(), 3u);
  }
  // A save with a refused name writes nothing anywhere.
  EXPECT_EQ(save(4, "../escape.bin"), 0);
  EXPECT_EQ(errors(), codes({kRowIllegalValue}));
  EXPECT_FALSE(fs::exists(platform::instrumentPath("/media/escape.bin")));
  EXPECT_NE(lastErr.find("invalid argument cmdOpts=4, filePath=\"../escape.bin\""), std::string::npos) << lastErr;
  EXPECT_EQ(save(4, nullptr), 0);
  EXPECT_NE(lastErr.find("filePath=\"null\""), std::string::npos) << lastErr;
  errors();
}

TEST_F(DataFilesTest, WaveformFileStreamsIntoTheActiveSegment) {
  const Words file = random(1024);
  put("ramp.wav", bytesOf(file) + "\x7f");  // 2049 bytes: the odd byte is not read
  instr->resetUpdateFlags();
  EXPECT_EQ(load(1, "ramp.wav"), 0);
  EXPECT_TRUE(errors().empty()) << lastOut;
  const CRAMSegEntry* entry = img().m_segInf[0].GetRamSegEntry(kSeg);
  EXPECT_EQ(entry->getLength(), 1024u);
  EXPECT_EQ(units(0, kFirstUnit, 65), ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, file, 1024, {}));
  // The message's update follows: requested, not run here.
  EXPECT_TRUE(instr->requestsSinceReset(0).isPending(UPD_SET_DEVICE));
  W16 type = 0, mode = 0;
  instr->GetDwlDatParams(&type, &mode);
  EXPECT_EQ(type, DDT_ARB_WAVE);
  EXPECT_EQ(mode, DAT_SRC_PC);

  // Something that is not a plain file has no size to load; the download never starts.
  fs::create_directory(onDrive("dir.wav"));
  ASSERT_EQ(::mkfifo(onDrive("fifo.wav").c_str(), 0644), 0);
  for (const char* name : {"dir.wav", "fifo.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(1, name), 0);
    EXPECT_EQ(errors(), codes({kRowRead}));
    EXPECT_NE(lastOut.find("WRN: CImageInstr::LoadDataFromFile() (line "), std::string::npos) << lastOut;
    EXPECT_NE(lastOut.find(", ddt=DDT_ARB_WAVE, filePath=\"/media/disk/" + std::string(name) + "\"."),
              std::string::npos)
        << lastOut;
  }
  EXPECT_EQ(entry->getLength(), 1024u);
}

TEST_F(DataFilesTest, FileThatEndsEarlyEndsTheDownloadOnce) {
  // A file that shrinks while it is read: the download started for its first size is
  // ended once, short (75), and the short read is reported (100).
  put("long.wav", bytesOf(Words(1u << 21, 0x1234)));
  const fs::path file = fs::canonical(onDrive("long.wav"));
  std::atomic<bool> done{false};
  std::thread shrink([&] {
    // Once the first block was read (the size is known by then), the file is cut.
    while (!done) {
      for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) != file) continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        std::string key;
        long long pos = 0;
        if (info >> key >> pos && key == "pos:" && pos > 0) {
          fs::resize_file(file, 3 * 2048 + 100);
          return;
        }
      }
    }
  });
  EXPECT_EQ(load(1, "long.wav"), 0);
  done = true;
  shrink.join();
  EXPECT_EQ(errors(), codes({kRowReceiveFault, kRowRead}));
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  EXPECT_NE(lastOut.find("errNb=5, ddt=DDT_ARB_WAVE"), std::string::npos) << lastOut;
}

TEST_F(DataFilesTest, TableFilesGoToTheirOwner) {
  defineSequence();
  // A file of the whole buffer is read and handed over (the owner refuses so many lengths);
  // one byte more is out of range.
  put("big.bin", std::string(CTableBuffer::kDefaultSize, '\0'));
  EXPECT_EQ(load(3, "big.bin"), 0);
  EXPECT_EQ(errors(), codes({kRowTooManyLengths}));
  put("big.bin", std::string(CTableBuffer::kDefaultSize + 1, '\0'));
  EXPECT_EQ(load(3, "big.bin"), 0);
  EXPECT_EQ(errors(), codes({kRowSizeRange}));
  EXPECT_EQ(sequenceSteps(), 3u);

  // A refused sequence keeps the old one and reports once.
  put("bad.bin", sequence({DWL_SEQ_TBL_INF::make(1, 1, 0), DWL_SEQ_TBL_INF::make(1, 1, 0)}));
  EXPECT_EQ(load(4, "bad.bin"), 0);
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_EQ(sequenceSteps(), 3u);

  // Saved, changed and loaded again: the same table and the same bytes.
  EXPECT_EQ(save(4, "seq.bin"), 0);
  EXPECT_TRUE(errors().empty()) << lastOut;
  EXPECT_EQ(got("seq.bin"), seq3);
  const std::string other = sequence({DWL_SEQ_TBL_INF::make(5, 1, 0), DWL_SEQ_TBL_INF::make(6, 3, 0),
                                       DWL_SEQ_TBL_INF::make(7, 1, 0), DWL_SEQ_TBL_INF::make(8, 3, 0)});
  instr->WriteTableData(DDT_SEQ_TBL, 1, DAT_SRC_PC, other.data(), static_cast<std::uint32_t>(other.size()), true);
  ASSERT_EQ(sequenceSteps(), 4u);
  EXPECT_EQ(load(4, "seq.bin"), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(sequenceSteps(), 3u);
  EXPECT_EQ(save(4, "again.bin"), 0);
  EXPECT_EQ(got("again.bin"), seq3);
  // The data kind without a table: its row once, through both load and save.
  EXPECT_EQ(load(0, "seq.bin"), 0);
  EXPECT_EQ(errors(), codes({kRowNotImplemented}));
  EXPECT_EQ(save(0, "seq.bin"), 0);
  EXPECT_EQ(errors(), codes({kRowNotImplemented}));
  EXPECT_EQ(got("seq.bin"), seq3);
}

TEST_F(DataFilesTest, SavedWaveformHoldsTheChannelsOfTheMemoryGroups) {
  struct Case {
    W16 channel;
    W32 mode;
    W16 status;  // marker bits of the segment's status
    bool first, second;  // halves written per group
  };
  const Case cases[] = {
      {1, DWM_SINGLE, 0, false, true},      {2, DWM_SINGLE, 0, true, false},
      {3, DWM_DUPLICATE, 0, false, true},   {4, DWM_ZEROED, 0x8000, true, false},
      {1, DWM_COMBINED, 0, true, true},     {2, DWM_COMBINED, 0xC000, true, true},
      {1, DWM_COMBINED, 0x4000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mode " << c.mode << " status " << c.status);
    ASSERT_LE(img().setActiveChannel(c.channel), 1);
    const W16 part = c.channel >= 3 ? 1 : 0;
    // Marker bits stay in the memory words, so the mask shows.
    for (int m = 0; m < 2; ++m) img().m_markers[part][m].setSource(kMarkerUser);
    img().m_userExtWave.setUserDownloadMode(DWM_DUPLICATE);
    download(random(1024));
    img().m_userExtWave.setUserDownloadMode(c.mode);
    CRAMSegEntry* entry = img().m_segInf[part].GetRamSegEntry(kSeg);
    entry->SetStatusBits(0xC000, 0);
    entry->SetStatusBits(c.status, 1);

    EXPECT_EQ(save(1, "seg.wav"), 0);
    EXPECT_TRUE(errors().empty()) << lastOut;
    const std::vector<W16> mem = units(part, kFirstUnit + 1, 64);  // the lead-in unit is not saved
    const W16 mask = static_cast<W16>(0xFFFF & ~c.status);
    Words want;
    for (std::size_t g = 0; g < 64; ++g) {
      for (int k = 0; c.first && k < 16; ++k) want.push_back(static_cast<W16>(((mem[32 * g + k] & 0x3FFF) << 2) & mask));
      for (int k = 0; c.second && k < 16; ++k) want.push_back(static_cast<W16>((mem[32 * g + 16 + k] & 0x3FFF) << 2));
    }
    const std::string file = got("seg.wav");
    EXPECT_EQ(file.size(), (c.first && c.second ? 4u : 2u) * 1024);
    EXPECT_EQ(file, bytesOf(want));
  }
  EXPECT_EQ(driveNames(), std::vector<std::string>{"seg.wav"});
}

TEST_F(DataFilesTest, FailedSavesKeepTheOldFile) {
  const std::string old = "old content";
  put("keep.wav", old);
  const auto unchanged = [&](const char* what) {
    EXPECT_EQ(got("keep.wav"), old) << what;
    EXPECT_EQ(driveNames(), std::vector<std::string>{"keep.wav"}) << what;
  };
  // Undefined active segment: nothing written, nothing reported.
  EXPECT_EQ(save(1, "keep.wav"), 0);
  EXPECT_TRUE(errors().empty());
  unchanged("undefined segment");

  // A segment of 200 points: the read of its last chunk is refused.
  download(random(192));
  CRAMSegEntry* entry = img().m_segInf[0].GetRamSegEntry(kSeg);
  entry->defineEntry(200, entry->getStartAdd());
  EXPECT_EQ(save(1, "keep.wav"), 0);
  EXPECT_EQ(errors(), codes({kRowIllegalArgument}));
  unchanged("200 points");
  EXPECT_EQ(save(1, "new.wav"), 0);
  errors();
  unchanged("no new file either");

  // Kinds that cannot be saved.
  for (std::uint16_t option : {2, 21, 22}) {
    EXPECT_EQ(save(option, "keep.wav"), 0);
    EXPECT_EQ(errors(), codes({kRowNotApplicable}));
  }
  unchanged("not applicable");

  // A folder that cannot be written.
  if (::geteuid() != 0) {
    download(random(192));
    ASSERT_EQ(::chmod(drive().c_str(), 0555), 0);
    EXPECT_EQ(save(1, "keep.wav"), 0);
    ::chmod(drive().c_str(), 0755);
    EXPECT_EQ(errors(), codes({kRowOpen}));
    unchanged("read-only folder");
  }
}

TEST_F(DataFilesTest, LinksOnTheDriveLeadNowhere) {
  defineSequence();
  const std::string outside = platform::instrumentPath("/log/log.txt");
  update_test::writeFile(outside, seq3);
  fs::create_symlink(outside, onDrive("log.bin"));
  fs::create_directory_symlink(platform::instrumentPath("/log"), onDrive("logdir"));
  for (const char* name : {"log.bin", "logdir/log.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(4, name), 0);
    EXPECT_EQ(errors(), codes({kRowOpen}));
  }
  // A save through the folder link fails; one over the file link replaces the link.
  EXPECT_EQ(save(4, "logdir/log.txt"), 0);
  EXPECT_EQ(errors(), codes({kRowOpen}));
  EXPECT_EQ(save(4, "log.bin"), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_FALSE(fs::is_symlink(onDrive("log.bin")));
  EXPECT_EQ(got("log.bin"), seq3);
  EXPECT_EQ(found3::readFile(outside), seq3);
  // Sub-folders of the drive are fine.
  fs::create_directory(onDrive("sub"));
  EXPECT_EQ(save(4, "sub/s.bin"), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(got("sub/s.bin"), seq3);
}

TEST_F(DataFilesTest, UpdatePackagesAreStagedAndChecked) {
  update_test::TestKey key;
  update_test::installKey(root.tree().dir(), key);
  const std::string tar = update_test::makeTar({update_test::file("firmware/install.sh", "exit 0\n")});
  const std::string good = update_test::makePackage(key, 1, tar);
  std::string altered = good;
  altered[10] ^= 1;
  const std::string staged = platform::instrumentPath("/tmp/firmware.bin");

  put("fw.pkg", good);
  EXPECT_EQ(load(21, "fw.pkg"), 100);
  EXPECT_TRUE(errors().empty()) << lastErr;
  EXPECT_EQ(found3::readFile(staged), good);
  struct stat st {};
  ASSERT_EQ(::lstat(staged.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  for (const std::string& bad : {altered, tar, update_test::makePackage(key, 2, tar)}) {
    put("fw.pkg", bad);
    EXPECT_EQ(load(21, "fw.pkg"), 0);
    EXPECT_EQ(errors(), codes({kRowSystemUpdateFailed}));
    EXPECT_FALSE(fs::exists(staged));
  }
  // A link planted at the staging name is replaced, its target untouched.
  const std::string victim = platform::instrumentPath("/opt/kavor/victim");
  update_test::writeFile(victim, "keep");
  fs::create_symlink(victim, staged);
  put("fw.pkg", good);
  EXPECT_EQ(load(21, "fw.pkg"), 100);
  EXPECT_EQ(found3::readFile(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(staged));

  // A name that a shell would run is a name like any other.
  EXPECT_EQ(load(21, "a$(touch pwned).pkg"), 0);
  EXPECT_EQ(errors(), codes({kRowOpen}));
  EXPECT_FALSE(fs::exists("pwned"));
  // An FPGA package is handed to the programmer, which refuses an unsigned one.
  put("fpga.pkg", tar);
  EXPECT_EQ(load(22, "fpga.pkg"), -1);
  EXPECT_EQ(errors(), codes({kRowSystemUpdateFailed}));
  EXPECT_FALSE(fs::exists(platform::instrumentPath("/tmp/RV5730D-update.fpga")));

  // Through a message: the staged firmware is the message's result.
  char answer[64];
  testing::internal::CaptureStdout();
  EXPECT_EQ(SendToParser(":LOAD 21,\"fw.pkg\"", answer, sizeof answer), 100);
  testing::internal::GetCapturedStdout();
}

TEST_F(DataFilesTest, MessagesRunLoadAndSave) {
  defineSequence();
  EXPECT_EQ(send(":SAVE 4,\"seq.bin\""), "");
  EXPECT_EQ(got("seq.bin"), seq3);
  EXPECT_EQ(send(":SOUR:LOAD 4,\"seq.bin\";:SYST:ERR?"), "0, No error");
  EXPECT_EQ(send(":SAVE 4,\"../../escape.bin\";:SYST:ERR?"), "-224, Illegal parameter value");
  EXPECT_EQ(send(":LOAD 4,\"none.bin\";:SYST:ERR?"), "-257, No success to open file");
}

TEST_F(DataFilesTest, TheLanLockIsReleasedOnceWhenItWasTaken) {
  defineSequence();
  CLanSyncLock& lan = *CLanSyncLock::GetInstance();
  put("seq.bin", seq3);
  for (const char* name : {"seq.bin", "none.bin", "../x"}) {
    load(4, name);
    save(4, name);
    EXPECT_EQ(lan.GetLanAccLevel(), LAN_ACC_FREE) << name;
  }
  errors();

  // Held elsewhere: the operation goes on after the time-out and leaves the lock held.
  ASSERT_EQ(lan.LockLanAcc(0, CLanSyncLock::kLockLevelSetup), 0);
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      clock.advanceMs(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(save(4, "held.bin"), 0);
  done = true;
  ticker.join();
  EXPECT_EQ(lan.GetLanAccLevel(), LAN_ACC_LOCKED);
  EXPECT_EQ(lan.GetLockLevel(), CLanSyncLock::kLockLevelSetup);
  EXPECT_EQ(lan.UnlockLanAcc(), 0);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(got("held.bin"), seq3);
}

}  // namespace
