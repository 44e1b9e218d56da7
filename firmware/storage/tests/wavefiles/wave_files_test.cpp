// The waveform files of a setup: segments of the simulated waveform memory stored into
// "W<n>C<c>.WAV" files and rebuilt from them, the sample conversions, the file names, the
// shaping of recalled segments, cancels, bounded buffers, closed transfers, D files.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "firmware/storage/tests/setups/SetupsFixture.h"
#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/CsegInf.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

using namespace setups_test;
namespace fs = std::filesystem;
using Words = std::vector<std::uint16_t>;

// Storage root passed to every Store and Restore call below.
constexpr const char* kInt = "/media/storage/BACKUP/";
// Option passed as the data kind of each Store and Restore call.
constexpr strcOpt_t kWave = 2;

// Offsets of a channel's 16 points in a 32-word memory group: the pair's first channel
// (1 or 3) in the upper half, its second channel in the lower half.
constexpr std::size_t kFirst = 16;
constexpr std::size_t kSecond = 0;

// Two words per point, each masked to 12 bits so every value is a valid DAC word. A fixed seed
// makes each test's data repeatable. For 192 points this gives 384 words, twelve 32-word groups.
Words randomGroups(std::uint32_t points, unsigned seed) {
  std::mt19937 rng(seed);
  Words w(2 * points);
  for (auto& x : w) x = static_cast<std::uint16_t>(rng() & 0x0FFF);
  return w;
}

// The points of one channel from words in the memory's group order.
Words channel(const Words& groups, std::size_t offset) {
  Words out;
  // Only whole 32-word groups count, each yielding 16 points: 384 words give 192 points, and a
  // trailing partial group is dropped.
  for (std::size_t g = 0; g + 32 <= groups.size(); g += 32) {
    out.insert(out.end(), groups.begin() + static_cast<long>(g + offset),
               groups.begin() + static_cast<long>(g + offset + 16));
  }
  return out;
}

// Reads a file as little-endian 16-bit words, the inverse of writeWords; an odd last byte is
// dropped.
Words readWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this a variable definition rather than a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Words w(bytes.size() / 2);
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return w;
}

// Low byte first, so readWords on the same path returns w again.
void writeWords(const std::string& path, const Words& w) {
  std::string bytes;
  for (const std::uint16_t x : w) {
    bytes.push_back(static_cast<char>(x & 0xFF));
    bytes.push_back(static_cast<char>(x >> 8));
  }
  writeFile(path, bytes);
}

// Shifts each 12-bit value left by two, the form that U14 archives hold: 0x800 becomes 0x2000 and
// 0xFFF becomes 0x3FFC.
Words times4(const Words& w) {
  Words out;
  for (const std::uint16_t x : w) out.push_back(static_cast<std::uint16_t>(x << 2));
  return out;
}

// Exposes the wave store's and recall's steps.
class WavePeer : public CStoreRecall {
 public:
  using CStoreRecall::CalcWaveLenToRecall;
  using CStoreRecall::CalcWaveLenToStore;
  using CStoreRecall::GetSegNumOfWavFile;
  using CStoreRecall::LoadSegDatFromWavFile;
  using CStoreRecall::RecallSegments;
  using CStoreRecall::StoreSegments;
};

// The image's adapter behind counters: the points of every read, closes and aborts of
// transfers, and a block that fails.
class CountingAdapter : public CDwlAdapter {
 public:
  std::uint16_t ReadArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t start, std::uint32_t count,
                              std::uint16_t* dst) override {
    // Records each read's point count, so a test can see how the staging buffer split a segment.
    reads.push_back(count);
    return CDwlAdapter::ReadArbMemory(part, seg, start, count, dst);
  }
  std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* a,
                              const std::uint16_t* b) override {
    // Blocks count from 1 over the adapter's lifetime. With failBlock 2 the second call fails
    // without reaching the base adapter; the default -1 never matches.
    if (++blocks == failBlock) return kRowReceiveFault;
    return CDwlAdapter::downloadBlock(chan, n, a, b);
  }
  void endDownload(std::uint16_t chan, std::uint16_t code) override {
    ++ends;
    CDwlAdapter::endDownload(chan, code);
  }
  std::uint16_t AbortWrArbMem() override {
    ++aborts;
    return CDwlAdapter::AbortWrArbMem();
  }
  std::vector<std::uint32_t> reads;
  int blocks = 0;
  int failBlock = -1;
  int ends = 0;
  int aborts = 0;
};

// A monitor that answers false to every progress report once the content is written.
class CancellingMonitor : public IProgressMonitor {
 public:
  bool OnStartOperation(const OprInf&) override { return true; }
  bool OnEndOperation() override { return true; }
  // Only a subprocess starting at 10 turns on refusals. Each new subprocess resets the flag, so
  // progress of every other stage goes through.
  bool OnStartSubProc(double start, double) override {
    content = start == 10;
    return true;
  }
  bool OnSubProcProg(double) override {
    if (!content) return true;
    // Counts each refusal; the cancel test expects one per memory pair.
    ++refused;
    return false;
  }
  bool OnOperationErr(unsigned short) override { return true; }
  // Never reports a cancel here, so a stop can only come from a refused progress report.
  bool IsCanceled() const override { return false; }
  bool content = false;
  int refused = 0;
};

class WaveFilesTest : public SetupsTest {
 protected:
  CDwlAdapter& dwl() { return img().m_dwlAdapter; }

  // A new segment holding `groups` (2 x points words in the memory's group order).
  void download(std::uint16_t chan, std::uint16_t seg, const Words& groups) {
    // Points are half the words, since each point holds one word per channel of the pair.
    const auto len = static_cast<std::uint32_t>(groups.size() / 2);
    // Defines the segment, opens it in combined mode, sends all words as one block with no second
    // buffer, and closes it as the last block. The state check confirms that no transfer stays
    // open.
    ASSERT_EQ(dwl().prepareSegTable(chan, 0, 1, seg, &len), 0);
    ASSERT_EQ(dwl().prepareDownloadSeg(chan, seg, len, DWM_COMBINED), 0);
    ASSERT_EQ(dwl().downloadBlock(chan, static_cast<std::uint32_t>(groups.size()), groups.data(), nullptr), 0);
    dwl().endDownload(chan, DWL_END_LAST);
    ASSERT_EQ(dwl().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  }

  std::uint32_t length(std::uint16_t part, std::uint16_t seg) {
    // Parts are indexed from 0 while download takes channels 1 and 3. The first test reads channel
    // 1's segment back from part 0 and channel 3's from part 1.
    return img().m_segInf[part].GetRamSegEntry(seg)->getLength();
  }

  Words readSeg(std::uint16_t part, std::uint16_t seg) {
    const std::uint32_t len = length(part, seg);
    // Two words per point, the same group layout that download takes.
    Words out(2 * len);
    EXPECT_EQ(dwl().ReadArbMemory(part, seg, 0, len, out.data()), 0);
    return out;
  }

  // An archive folder in the internal storage with the sample format named.
  std::string archive(unsigned short cell, const char* format) {
    const std::string dir = backup("SETUP" + std::to_string(cell) + "/");
    // Clearing first keeps files of an earlier loop case from reaching the next Restore; the
    // missing-file cases rely on this.
    fs::remove_all(dir);
    // Restore takes the sample format from this file, as the format cases show.
    writeFile(dir + "INFO.TXT", std::string("DATA_TYPE: Wave\nWAVE_DATA_FORMAT: ") + format + "\n");
    return dir;
  }

  WavePeer sr;
};

TEST_F(WaveFilesTest, StoreAndRecallKeepEveryWordOfEverySegment) {
  const Words a = randomGroups(1024, 1);
  const Words b = randomGroups(4096, 2);
  const Words c = randomGroups(192, 3);
  const Words d = randomGroups(2048, 4);
  // Four segments of different sizes: 3, 4 and 5 on part 0, and 3 on part 1.
  download(1, 3, a);
  download(1, 4, b);
  download(1, 5, c);
  download(3, 3, d);
  // Snapshots taken before Store are the reference for both the files and the recall.
  const Words before[4] = {readSeg(0, 3), readSeg(0, 4), readSeg(0, 5), readSeg(1, 3)};
  EXPECT_EQ(before[0], a);

  ASSERT_EQ(sr.Store(img(), kWave, kInt, 2, nullptr), 0);
  const std::string cell = backup("SETUP2/");
  const struct {
    const char* c1;
    const char* c2;
    const Words* mem;
  } files[] = {{"W00001C1.WAV", "W00001C2.WAV", &before[0]},
               {"W00002C1.WAV", "W00002C2.WAV", &before[1]},
               {"W00003C1.WAV", "W00003C2.WAV", &before[2]},
               {"W00001C3.WAV", "W00001C4.WAV", &before[3]}};
  // Segment 3 is file number 1, so segments 3, 4 and 5 become W00001 to W00003. Part 0 writes
  // channels C1/C2 and part 1 writes C3/C4. The first channel comes from the upper group half, and
  // each value is times four.
  for (const auto& f : files) {
    EXPECT_EQ(readWords(cell + f.c1), times4(channel(*f.mem, kFirst))) << f.c1;
    EXPECT_EQ(readWords(cell + f.c2), times4(channel(*f.mem, kSecond))) << f.c2;
  }
  // Cell 2 stores U14, unlike cell 0 in the next test.
  EXPECT_NE(found3::readFile(cell + "INFO.TXT").find("WAVE_DATA_FORMAT: U14\n"), std::string::npos);

  // Another layout of the memory before the recall: the segments come back elsewhere.
  ASSERT_EQ(send(":TRAC:DEL:ALL"), "");
  // A 512-point segment 3 and no others: Restore must replace it and rebuild the whole table.
  download(1, 3, randomGroups(512, 5));
  ASSERT_EQ(sr.Restore(img(), kWave, kInt, 2, nullptr), 0);
  EXPECT_EQ(readSeg(0, 3), before[0]);
  EXPECT_EQ(readSeg(0, 4), before[1]);
  EXPECT_EQ(readSeg(0, 5), before[2]);
  EXPECT_EQ(readSeg(1, 3), before[3]);
  // The last defined segment follows the files found, not the layout before the recall.
  EXPECT_EQ(img().m_segInf[0].getLastDefinedSegment(), 5);
  EXPECT_EQ(img().m_segInf[1].getLastDefinedSegment(), 3);
  EXPECT_EQ(dwl().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
}

TEST_F(WaveFilesTest, PowerUpCellHoldsTheMemoryWordsUnchanged) {
  const Words a = randomGroups(256, 7);
  download(3, 3, a);
  const Words before = readSeg(1, 3);
  ASSERT_EQ(sr.Store(img(), kWave, kInt, 0, nullptr), 0);
  // Cell 0 writes the words as they are in memory, without the shift by two.
  EXPECT_EQ(readWords(backup("SETUP0/W00001C3.WAV")), channel(before, kFirst));
  EXPECT_EQ(readWords(backup("SETUP0/W00001C4.WAV")), channel(before, kSecond));
  EXPECT_NE(found3::readFile(backup("SETUP0/INFO.TXT")).find("WAVE_DATA_FORMAT: U12\n"), std::string::npos);

  ASSERT_EQ(send(":TRAC:DEL:ALL"), "");
  ASSERT_EQ(sr.Restore(img(), kWave, kInt, 0, nullptr), 0);
  EXPECT_EQ(readSeg(1, 3), before);
}

TEST_F(WaveFilesTest, SamplesConvertBetweenArchiveFormatAndDac) {
  // Store: the DAC values 0x000, 0x800, 0xFFF of channel 1 become 4 x the value.
  Words groups(2 * 192, 0x0800);
  // Points 0 to 2 of channel 1; every other word stays mid-scale 0x800.
  groups[kFirst + 0] = 0x000;
  groups[kFirst + 1] = 0x800;
  groups[kFirst + 2] = 0xFFF;
  download(1, 3, groups);
  ASSERT_EQ(sr.Store(img(), kWave, kInt, 1, nullptr), 0);
  const Words stored = readWords(backup("SETUP1/W00001C1.WAV"));
  // One word per point: 192 points, 384 bytes.
  ASSERT_EQ(stored.size(), 192u);
  EXPECT_EQ(Words(stored.begin(), stored.begin() + 3), (Words{0x0000, 0x2000, 0x3FFC}));

  // Recall from archives of several formats.
  const struct {
    const char* format;
    Words file;
    Words dac;
  } cases[] = {
      {"U14", {0x0000, 0x2000, 0x3FFC}, {0x000, 0x800, 0xFFF}},
      {"S16", {0x0000, 0x7FFF, 0x8000}, {0x800, 0xFFF, 0x000}},
      {"U12", {0x0123, 0x0ABC, 0x0FFF}, {0x123, 0xABC, 0xFFF}},
  };
  // S16 maps 0x0000 to 0x800, 0x7FFF to 0xFFF and 0x8000 to 0x000. U12 is taken unchanged, and U14
  // is divided by four, the inverse of Store.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string dir = archive(4, c.format);
    Words file = c.file;
    // Fills the file to 192 points, the shortest segment Restore builds in the next test, by
    // repeating the first value.
    file.resize(192, c.file[0]);
    writeWords(dir + "W00001C1.WAV", file);
    ASSERT_EQ(sr.Restore(img(), kWave, kInt, 4, nullptr), 0);
    const Words ch1 = channel(readSeg(0, 3), kFirst);
    EXPECT_EQ(Words(ch1.begin(), ch1.begin() + 3), c.dac);
  }
}

TEST_F(WaveFilesTest, RecalledSegmentTakesTheLongerFileRoundedAndPadded) {
  const struct {
    int c1;  // words in the file, -1 no file
    int c2;
    std::uint32_t points;  // 0: no segment
  } cases[] = {{256, -1, 256}, {100, 300, 304}, {10, 10, 192}, {0, 0, 0}};
  // In each case the longer file sets the length, rounded up to 16 points (300 gives 304) and
  // raised to 192 (10 gives 192). A missing or short channel is filled out, and two empty files
  // define no segment.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.c1) + "/" + std::to_string(c.c2));
    const std::string dir = archive(3, "U12");
    const Words src[2] = {Words(c.c1 < 0 ? 0 : c.c1, 0x0111), Words(c.c2 < 0 ? 0 : c.c2, 0x0222)};
    if (c.c1 >= 0) writeWords(dir + "W00001C1.WAV", src[0]);
    if (c.c2 >= 0) writeWords(dir + "W00001C2.WAV", src[1]);
    ASSERT_EQ(sr.Restore(img(), kWave, kInt, 3, nullptr), 0);
    ASSERT_EQ(length(0, 3), c.points);
    if (c.points == 0) continue;
    const Words mem = readSeg(0, 3);
    const Words got[2] = {channel(mem, kFirst), channel(mem, kSecond)};
    for (int f = 0; f < 2; ++f) {
      Words want = src[f];
      // Points past a file's end read back as 0x0800.
      want.resize(c.points, 0x0800);
      EXPECT_EQ(got[f], want) << "channel " << f + 1;
    }
  }
}

TEST_F(WaveFilesTest, FileNamesGiveSegmentNumbers) {
  const struct {
    const char* name;
    std::uint32_t num;
  } nums[] = {{"W00007C1.WAV", 7},       {"W7C1.WAV", 7},          {"W0C1.WAV", 0},
              {"W32001C1.WAV", 32001},   {"WC1.WAV", 0xFFFFFFFF},  {"W", 0xFFFFFFFF},
              {"W4294967299C1.WAV", 0xFFFFFFFE}, {"W99999999999999999999C1.WAV", 0xFFFFFFFE}};
  // Leading zeros are accepted. A name without digits gives 0xFFFFFFFF, and a number beyond 32
  // bits gives 0xFFFFFFFE.
  for (const auto& n : nums) EXPECT_EQ(WavePeer::GetSegNumOfWavFile(n.name, 1), n.num) << n.name;

  const std::string dir = archive(5, "U12");
  const Words one(192, 0x0101);
  // Lowercase, trailing characters, a .bak suffix, out-of-range numbers and two names for number 4
  // all share one cell.
  writeWords(dir + "w00001c1.wav", one);
  writeWords(dir + "W00002C1.WAV??", Words(192, 0x0202));
  writeWords(dir + "W00003C1.WAV.bak", one);
  writeWords(dir + "W0C1.WAV", one);
  writeWords(dir + "W32001C1.WAV", one);
  writeWords(dir + "W4294967299C1.WAV", one);
  writeWords(dir + "W32000C1.WAV", one);
  writeWords(dir + "W00004C1.WAV", Words(192, 0x0404));
  writeWords(dir + "W4C1.WAV", Words(192, 0x0444));
  testing::internal::CaptureStderr();
  const std::uint16_t row = sr.Restore(img(), kWave, kInt, 5, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  // Restore reports 123 for the failed files yet keeps the good ones: segment 4 comes from the
  // name with characters after .WAV.
  EXPECT_EQ(row, 123);
  EXPECT_EQ(length(0, 3), 192u);
  EXPECT_EQ(length(0, 4), 192u);
  EXPECT_EQ(length(0, 5), 0u);  // neither the .bak file nor a wrapped number reaches segment 3
  EXPECT_EQ(channel(readSeg(0, 4), kFirst), Words(192, 0x0202));
  EXPECT_EQ(channel(readSeg(0, 6), kFirst), Words(192, 0x0444));  // W4C1 sorts after W00004C1
  // Each of these failures must be logged with its segment number.
  for (const char* seg : {"#0)", "#32001)", "#4294967294)", "#32002)"}) {
    EXPECT_NE(err.find(std::string("illegal argument (failed to load seg ") + seg), std::string::npos) << seg << err;
  }
}

TEST_F(WaveFilesTest, CancelStopsEachPairAfterItsSegmentInProgress) {
  for (std::uint16_t chan : {1, 3}) {
    // Two segments on each pair, so a cancel can stop each pair midway.
    download(chan, 3, randomGroups(192, chan));
    download(chan, 4, randomGroups(192, chan + 1));
  }
  CancellingMonitor monitor;
  // The refused report makes Store return 118, and no SETUP6 cell is left behind.
  EXPECT_EQ(sr.Store(img(), kWave, kInt, 6, &monitor), 118);
  EXPECT_EQ(monitor.refused, 2);  // one segment of each pair
  EXPECT_FALSE(fs::exists(backup("SETUP6")));
}

TEST_F(WaveFilesTest, StagingBufferGrowsToItsBoundAndNoFurther) {
  download(1, 3, randomGroups(192, 1));
  download(1, 4, randomGroups(4000, 2));
  CountingAdapter adapter;
  // Init takes the image, so this adapter's reads reach the segments downloaded above.
  adapter.Init(&img());
  const std::string dir = backup("WORK/");
  fs::create_directories(dir);
  // StoreSegments writes its files into this folder.
  sr.setWorkDirForTest(dir);
  ASSERT_EQ(sr.StoreSegments(0, img().m_segInf[0], adapter), 0);
  // 2 x 192 + 32 words, then 5120 words: half of each in points, in multiples of 16.
  EXPECT_EQ(adapter.reads, (std::vector<std::uint32_t>{192, 2560, 1440}));
  // 4000 points at 2 bytes each, for the second channel of segment 4.
  EXPECT_EQ(fs::file_size(dir + "W00002C2.WAV"), 8000u);
}

TEST_F(WaveFilesTest, SegmentNotMultipleOf16FailsTheStoreAndKeepsTheCell) {
  writeFile(backup("SETUP2/INFO.TXT"), "DATA_TYPE: Wave\n");
  writeFile(backup("SETUP2/KEEP"), "previous archive");
  const std::uint32_t len = 200;
  // 200 points are refused as not a multiple of 16.
  ASSERT_EQ(dwl().prepareSegTable(3, 0, 1, 3, &len), CsegInf::kRowPointsDivisible);
  // Store fails with 117 and leaves both earlier files of the cell as they were.
  EXPECT_EQ(sr.Store(img(), kWave, kInt, 2, nullptr), 117);
  EXPECT_EQ(found3::readFile(backup("SETUP2/KEEP")), "previous archive");
  EXPECT_EQ(found3::readFile(backup("SETUP2/INFO.TXT")), "DATA_TYPE: Wave\n");

  const std::string dir = backup("WORK/");
  fs::create_directories(dir);
  sr.setWorkDirForTest(dir);
  // StoreSegments alone also returns 117, yet both channel files of segment 3 exist with 192
  // points, 384 bytes each.
  EXPECT_EQ(sr.StoreSegments(1, img().m_segInf[1], dwl()), 117);
  EXPECT_EQ(fs::file_size(dir + "W00001C3.WAV"), 2u * 192);
  EXPECT_EQ(fs::file_size(dir + "W00001C4.WAV"), 2u * 192);
}

TEST_F(WaveFilesTest, SegmentWithoutRoomFailsAndTheNextOnesLoad) {
  // A segment far up the table takes all but 500 points of the memory.
  const std::uint32_t big = (CsegInf::UsrMaxArbMem() - 500) / 16 * 16;
  ASSERT_EQ(img().m_segInf[0].prepareSegTable(0, 1, 100, &big), 0);
  const std::string dir = archive(7, "U12");
  // Values are times four because these files are read as U14; 3 << 2 comes back as 3.
  writeWords(dir + "W00001C1.WAV", Words(192, 1 << 2));
  writeWords(dir + "W00002C1.WAV", Words(400, 2 << 2));
  writeWords(dir + "W00003C1.WAV", Words(192, 3 << 2));
  sr.setWorkDirForTest(dir);  // outside an operation the converter has its defaults: U14 files
  testing::internal::CaptureStderr();
  // Segment 4 fails with kRowMemory and RecallSegments returns that code, yet segment 5 still
  // loads.
  EXPECT_EQ(sr.RecallSegments(0, img()), CsegInf::kRowMemory);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Memory error (failed to load seg #4)"), std::string::npos) << err;
  EXPECT_EQ(length(0, 3), 192u);
  EXPECT_EQ(length(0, 4), 0u);
  EXPECT_EQ(channel(readSeg(0, 5), kFirst), Words(192, 3));
}

TEST_F(WaveFilesTest, FailedBlockAbandonsTheTransferOnceAndTheNextSegmentLoads) {
  const std::string dir = archive(8, "U12");
  writeWords(dir + "W00001C1.WAV", Words(2048, 0x0155 << 2));  // two blocks of 1024 points
  writeWords(dir + "W00002C1.WAV", Words(2048, 0x0AAA << 2));
  sr.setWorkDirForTest(dir);  // U14 files
  CountingAdapter adapter;
  adapter.Init(&img());
  // The second of the file's two blocks fails.
  adapter.failBlock = 2;
  Words buf(2048);
  testing::internal::CaptureStderr();
  // buf is the 2048-word staging buffer.
  EXPECT_EQ(sr.LoadSegDatFromWavFile(0, adapter, 3, "W00001C1.WAV", nullptr, buf.data(), 2048),
            CDwlAdapter::kRowReceiveFault);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("downloadBlock() failed"), std::string::npos) << err;
  // A failed block aborts the transfer once and never ends it, leaving the adapter off for the
  // next load.
  EXPECT_EQ(adapter.ends, 0);
  EXPECT_EQ(adapter.aborts, 1);
  EXPECT_EQ(adapter.GetDwlState(), CDwlAdapter::DWL_STATE_OFF);

  // The same adapter then loads the next file normally: one end and no new abort.
  EXPECT_EQ(sr.LoadSegDatFromWavFile(0, adapter, 4, "W00002C1.WAV", nullptr, buf.data(), 2048), 0);
  EXPECT_EQ(adapter.ends, 1);
  EXPECT_EQ(adapter.aborts, 1);
  EXPECT_EQ(channel(readSeg(0, 4), kFirst), Words(2048, 0x0AAA));
  // There is no C2 file, so the second channel is filled with 0x0800.
  EXPECT_EQ(channel(readSeg(0, 4), kSecond), Words(2048, 0x0800));
}

TEST_F(WaveFilesTest, DigitalDataAreNeitherStoredNorCountedWithoutTheOption) {
  download(1, 3, randomGroups(192, 9));
  const std::string dir = archive(9, "U12");
  writeWords(dir + "W00001C1.WAV", Words(192, 1));
  writeFile(dir + "D00001.WAV", std::string(1000, '\0'));  // 250 points: not a multiple of 16
  sr.setWorkDirForTest(dir);
  // Without the option the D file is neither counted nor loaded: only 2 × 192 for the one analog
  // segment.
  EXPECT_EQ(sr.CalcWaveLenToRecall(img()), 2u * 192);
  EXPECT_EQ(sr.Restore(img(), kWave, kInt, 9, nullptr), 0);

  // SetDigDatOpt answers 1 here. From then on the D file adds its 500 words to the count, and its
  // load fails with 91.
  ASSERT_EQ(img().m_devOpts.SetDigDatOpt(1, false), 1);
  sr.setWorkDirForTest(dir);
  EXPECT_EQ(sr.CalcWaveLenToRecall(img()), 2u * 192 + 500);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sr.Restore(img(), kWave, kInt, 9, nullptr), 91);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("LoadSegDatFromDigFile"), std::string::npos) << err;
  EXPECT_EQ(length(0, 3), 192u);  // the analog segment still came back

  // Store still counts only analog data and prints that digital data are not stored. The loop
  // checks that no file starting with D reaches the cell.
  EXPECT_EQ(sr.CalcWaveLenToStore(img()), 2u * 192);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sr.Store(img(), kWave, kInt, 1, nullptr), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("digital data cannot be read back and are not stored"), std::string::npos) << out;
  std::vector<std::string> dfiles;
  for (const auto& e : fs::directory_iterator(backup("SETUP1"))) {
    if (e.path().filename().string()[0] == 'D') dfiles.push_back(e.path().string());
  }
  EXPECT_TRUE(dfiles.empty());
  EXPECT_TRUE(fs::exists(backup("SETUP1/W00001C1.WAV")));
}

}  // namespace
