// Tables through the instrument link: block headers and bytes on the wire, the error
// drains before and after a write, rows read back line by line in their layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/GuiState.h"
#include "pc/control/TableTypes.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

using pctest::kNoReply;

// Rows made by DWL_SEQ_TBL_INF::make with first argument 100, 101 and so on, the other two fixed,
// joined as raw bytes. Each row is 8 bytes, so 15 rows make the 120-byte block below.
std::string sequenceBytes(std::size_t rows) {
  std::string bytes;
  for (std::size_t i = 0; i < rows; ++i) {
    const DWL_SEQ_TBL_INF r = DWL_SEQ_TBL_INF::make(static_cast<std::uint32_t>(100 + i), 1, 0);
    bytes.append(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
  }
  return bytes;
}

// Sends bytes as a table of whole rows, with the count being the size divided by rowSize and
// rounded down. An empty text passes a null pointer and count 0, and rowSize 0 also yields count 0
// instead of dividing by zero.
std::uint16_t write(pc::Core& core, std::uint16_t type, const std::string& bytes, std::uint32_t rowSize) {
  S_TblWrArgs args;
  args.type = type;
  args.data = bytes.empty() ? nullptr : bytes.data();
  args.itemSize = rowSize;
  args.count = rowSize != 0 ? static_cast<std::uint32_t>(bytes.size() / rowSize) : 0;
  return core.WriteTable(&args);
}

// On the fake server: the bytes exactly as they go out.
class TableWireTest : public pctest::LinkFixture {
 protected:
  // Every error query gets the empty-queue reply, so each drain before and after a block ends
  // after one read.
  void SetUp() override {
    LinkFixture::SetUp();
    server.answer(":SYST:ERR?", "0, No error\n");
  }
};

// The block header is '#', then the number of length digits, then the length: 120 bytes give #3120
// and an empty table gives #10. The closing error query follows the last data byte directly, with
// no line end.
TEST_F(TableWireTest, ASequenceTableIsTheErrorQueryHeaderRowsAndTheErrorQueryWithNoLineEndBetween) {
  const std::string rows = sequenceBytes(15);
  EXPECT_EQ(write(core, 2, rows, 8), 0);
  const std::string expected = ":SYST:ERR?\n:SEQ:DATA #3120" + rows + ":SYST:ERR?\n";
  EXPECT_EQ(wire(expected), expected);
  server.clearReceived();
  EXPECT_EQ(write(core, 2, "", 8), 0);
  EXPECT_EQ(wire(":SYST:ERR?\n:SEQ:DATA #10:SYST:ERR?\n"), ":SYST:ERR?\n:SEQ:DATA #10:SYST:ERR?\n");
}

TEST_F(TableWireTest, EveryTypeGoesToItsKeyword) {
  // The header column of the table types, the advanced-sequence and predefined-pattern
  // rows with the keyword tree's own nodes.
  const struct {
    std::uint16_t type;
    const char* header;
  } types[] = {
      {2, ":SEQ:DATA #%d%s"},      {3, ":ASEQ:DATA #%d%s"},     {4, ":PATT:COMP:FAST:DATA #%d%s"},
      {5, ":PATT:COMP:LIN:DATA #%d%s"}, {6, ":PATT:PRED:DATA #%d%s"}, {8, ":DIG:PAR #%d%s"},
      {9, ":DIG:PAR #%d%s"},       {13, ":ASK:DATA #%d%s"},     {14, ":FSK:DATA #%d%s"},
      {15, ":FHOP:FIX:DATA #%d%s"}, {16, ":FHOP:VAR:DATA #%d%s"}, {17, ":AHOP:FIX:DATA #%d%s"},
      {18, ":AHOP:VAR:DATA #%d%s"}, {19, ":PSK:DATA #%d%s"},     {20, ":PSK:USER:DATA #%d%s"},
      {21, ":QAM:DATA #%d%s"},     {22, ":QAM:USER:DATA #%d%s"},
  };
  // Three rows per type, every byte set to the type number, so a wrong row size or a swapped type
  // shows in the bytes. Types 8 and 9 share one keyword.
  for (const auto& t : types) {
    server.clearReceived();
    const pc::TableType* info = pc::FindTableType(t.type);
    ASSERT_NE(info, nullptr) << t.type;
    const std::string rows(3 * info->rowSize, static_cast<char>(t.type));
    EXPECT_EQ(write(core, t.type, rows, info->rowSize), 0) << t.type;
    char header[64];
    const std::string length = std::to_string(rows.size());
    std::snprintf(header, sizeof header, t.header, static_cast<int>(length.size()), length.c_str());
    const std::string expected = std::string(":SYST:ERR?\n") + header + rows + ":SYST:ERR?\n";
    EXPECT_EQ(wire(expected), expected) << t.type;
  }
}

class TableTest : public pctest::ScriptedLinkTest {};

// Types 10 and 7 have no block write: each returns 18, and the only traffic is one device-state
// query per failed write.
TEST_F(TableTest, ATypeWithoutBlockWriteSendsNoBlock) {
  EXPECT_EQ(write(core, 10, "abc", 1), 18);
  EXPECT_EQ(write(core, 7, "abcd", 4), 18);
  // The state is unknown after a failed write: it is read back.
  EXPECT_EQ(channel.wire, std::string(pctest::kDevStateQuery) + "\n" + pctest::kDevStateQuery + "\n");
  EXPECT_EQ(core.GetLastResult(), 18);
}

TEST_F(TableTest, TheErrorQueueIsDrainedBeforeAndAfterTheBlock) {
  // The replies to the error query in turn: what earlier commands left, the empty queue,
  // then what the instrument made of the block (the last reply repeats).
  struct Case {
    const char* name;
    std::vector<std::string> errors;
    std::uint16_t row;
    std::size_t readsBefore;
    std::size_t readsAfter;
    bool stateRead;
  } cases[] = {
      {"empty queue, accepted", {"0, No error"}, 0, 1, 1, false},
      {"accepted after an earlier error", {"-113, Undefined header", "0, No error"}, 0, 2, 1, false},
      {"refused after an earlier error",
       {"-222, Data out of range", "0, No error", "-113, Undefined header", "0, No error"}, 9, 2, 2, true},
      {"two errors of the block", {"0, No error", "-113, Undefined header", "-222, Data out of range", "0, No error"},
       9, 1, 3, true},
      {"link lost in the drain after", {"0, No error", "-113, Undefined header", kNoReply}, 124, 1, 2, false},
      {"link lost in the drain before", {kNoReply}, 124, 1, 0, false},
      {"a peer answering errors for ever", {"0, No error", "-113, Undefined header"}, 9, 1, 100, true},
  };
  // Three 8-byte rows are 24 bytes, hence #224; its position splits the wire into the drain before
  // and the drain after.
  const std::string header = ":SEQ:DATA #224";
  // In the refused case the script answers -222 and then 0 before the block: two reads, the first
  // only logged. It answers -113 and 0 after the block, so the write returns 9. With a reply that
  // repeats -113, the drain after stops at 100 reads and still returns 9. A link lost before the
  // block sends no header and reads no state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel.script(":SYST:ERR?", c.errors);
    channel.queries.clear();
    channel.wire.clear();
    trace.lines.clear();
    manager.clear();
    EXPECT_EQ(write(core, 2, sequenceBytes(3), 8), c.row);
    EXPECT_EQ(core.GetLastResult(), c.row);
    // The error queries before the block's header and those after it.
    const std::size_t block = channel.wire.find(header);
    std::size_t before = 0, after = 0;
    // Each error query counts as before or after by its position against the header; with no
    // header on the wire, every one counts as before.
    for (std::size_t at = channel.wire.find(":SYST:ERR?"); at != std::string::npos;
         at = channel.wire.find(":SYST:ERR?", at + 1)) {
      (block == std::string::npos || at < block ? before : after) += 1;
    }
    EXPECT_EQ(before, c.readsBefore);
    EXPECT_EQ(after, c.readsAfter);
    // The block goes out exactly when a drain after it follows; a link lost in the drain before
    // sends no block.
    EXPECT_EQ(block != std::string::npos, c.readsAfter != 0);
    const bool stateRead =
        std::find(channel.queries.begin(), channel.queries.end(), pctest::kDevStateQuery) != channel.queries.end();
    EXPECT_EQ(stateRead, c.stateRead);
    // What the drain before the block took out is logged, never reported.
    EXPECT_EQ(trace.contains("(queued before the table; dropped)."), c.readsBefore > 1);
    if (c.row != 0) {
      const auto commands = manager.commands();
      EXPECT_NE(std::find(commands.begin(), commands.end(), std::make_pair<std::uint16_t, long>(104, 0)),
                commands.end());
      EXPECT_TRUE(trace.contains("ERR: Core::WriteTable() ("));
    }
    // The link failed: bound again for the next case.
    if (c.row == 124) {
      // A 124 result leaves the channel closed. It is reopened, scripted with an empty queue and
      // attached again before the next case.
      channel.closed = false;
      channel.script(":SYST:ERR?", {"0, No error"});
      ASSERT_EQ(core.Attach(&channel, &manager), 0);
    }
  }
  EXPECT_TRUE(trace.contains("still answers after 100 reads"));
}

// The hook runs inside the outer write's first query and joins a second write on another thread
// before returning, so that write finds the link busy. It must return 119 at once, since waiting
// for the link would never end while the outer write waits for the join.
TEST_F(TableTest, ABusyLinkRejectsTheWrite) {
  // Another thread writes a table while this one's operation is in its query.
  std::uint16_t other = 0;
  bool once = true;
  channel.onQuery = [&](const std::string&) {
    if (!once) return;
    once = false;
    std::thread t([&] { other = write(core, 2, sequenceBytes(3), 8); });
    t.join();
  };
  EXPECT_EQ(write(core, 2, sequenceBytes(3), 8), 0);
  EXPECT_EQ(other, 119);
  EXPECT_EQ(core.GetLastResult(), 0);  // this write ended last
  EXPECT_EQ(std::count(channel.queries.begin(), channel.queries.end(), ":SYST:ERR?"), 2);  // before, after
  // While another operation runs, the rejected write is the last result.
  once = true;
  // The hook fires again during the address query, so another write is rejected while that query
  // runs. Afterwards the last result is the rejection, 119, not the query's success.
  channel.script(":SYST:GPIB:ADDR?", {"5"});
  EXPECT_EQ(core.GetGpibPrimAddress(), 5);
  EXPECT_EQ(other, 119);
  EXPECT_EQ(core.GetLastResult(), 119);
  EXPECT_TRUE(trace.contains("operation rejected.\n"));
}

struct ReadResult {
  std::uint16_t row;
  std::uint32_t count;
  std::uint32_t rowSize;
  std::vector<std::uint8_t> bytes;
};

// Fills the buffer with 0xEE and presets count and itemSize to 77, so the test sees which bytes
// and fields ReadTable wrote; size 0 passes a null buffer.
ReadResult read(pc::Core& core, std::uint16_t type, std::uint32_t size) {
  ReadResult r;
  r.bytes.assign(size, 0xEE);
  S_TblRdArgs args;
  args.type = type;
  args.buffer = size != 0 ? r.bytes.data() : nullptr;
  args.bufferSize = size;
  args.count = 77;
  args.itemSize = 77;
  r.row = core.ReadTable(&args);
  r.count = args.count;
  r.rowSize = args.itemSize;
  return r;
}

std::string lineQuery(int type, int line) {
  return ":TABL:LINE:READ " + std::to_string(type) + "," + std::to_string(line) + "?";
}

// The count reply says 3 rows of 8 bytes. A 24-byte buffer holds all three, 23 bytes only two
// because a partial row is not read, and 0 bytes none. Count and row size still come back as 3 and
// 8 each time.
TEST_F(TableTest, RowsAreReadWhileTheyFitWholly) {
  channel.script(lineQuery(2, 0), {"3"});
  channel.script(lineQuery(2, 1), {"1,100,0"});
  channel.script(lineQuery(2, 2), {"3,2,1"});
  channel.script(lineQuery(2, 3), {"1,1,0"});
  struct Case {
    std::uint32_t size;
    std::size_t lines;
  } cases[] = {{24, 3}, {23, 2}, {0, 0}};
  for (const Case& c : cases) {
    channel.queries.clear();
    const ReadResult r = read(core, 2, c.size);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.rowSize, 8u);
    EXPECT_EQ(channel.queries.size(), 1 + c.lines) << c.size;
  }
  // A line's fields reach make in another order: 3,2,1 becomes make(2, 3, 1), with the second
  // field first.
  const ReadResult r = read(core, 2, 24);
  const std::string expected = std::string(reinterpret_cast<const char*>(DWL_SEQ_TBL_INF::make(100, 1, 0).bytes), 8) +
                               std::string(reinterpret_cast<const char*>(DWL_SEQ_TBL_INF::make(2, 3, 1).bytes), 8) +
                               std::string(reinterpret_cast<const char*>(DWL_SEQ_TBL_INF::make(1, 1, 0).bytes), 8);
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), expected);
}

// A row answering NA stops the read with 121 after the rows before it. The count is still the
// table's 3, and byte 8 keeps its 0xEE fill. An NA count gives 121, an empty count reply gives 17,
// and type 10, which has no read, gives 18.
TEST_F(TableTest, NotApplicableEndsTheReadAndKeepsWhatCameBefore) {
  channel.script(lineQuery(2, 0), {"3"});
  channel.script(lineQuery(2, 1), {"1,100,0"});
  channel.script(lineQuery(2, 2), {"NA"});
  const ReadResult r = read(core, 2, 24);
  EXPECT_EQ(r.row, 121);
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(std::memcmp(r.bytes.data(), DWL_SEQ_TBL_INF::make(100, 1, 0).bytes, 8), 0);
  EXPECT_EQ(r.bytes[8], 0xEE);
  EXPECT_TRUE(trace.contains("ERR: Core::ReadTable() ("));
  channel.script(lineQuery(9, 0), {"NA"});
  EXPECT_EQ(read(core, 9, 17).row, 121);
  channel.script(lineQuery(2, 0), {""});
  EXPECT_EQ(read(core, 2, 8).row, 17);
  EXPECT_EQ(read(core, 10, 8).row, 18);
}

// Little-endian bytes whatever the host order, since they come from shifts of the bit pattern.
std::vector<std::uint8_t> f32(float v) {
  const auto b = std::bit_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b >> 16),
          static_cast<std::uint8_t>(b >> 24)};
}
std::vector<std::uint8_t> f64(double v) {
  const auto b = std::bit_cast<std::uint64_t>(v);
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(b >> (8 * i)));
  return out;
}
std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each line is laid out into one row of its type's size. A line with too few fields returns 17 but
// still fills the row, with the missing fields as zero. Type 9 puts the fourth field in byte 0,
// then the first as a double and the third and second as floats, 17 bytes in all.
TEST_F(TableTest, EachLayoutFromItsLine) {
  struct Case {
    std::uint16_t type;
    const char* line;
    std::uint16_t row;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {2, "3,100,5", 0, {100, 0, 0, 0, 3, 0, 1, 0}},  // any jump value is the flag
      {3, "2,7,0", 0, {7, 0, 0, 0, 2, 0, 0, 0}},
      {2, "5,7", 17, {7, 0, 0, 0, 5, 0, 0, 0}},
      {4, "0.1,1e-06", 0, cat({f32(0.1f), f64(1e-6)})},
      {5, "-0.5", 17, cat({f32(-0.5f), f64(0)})},
      {6, "3", 0, {3}},
      {13, "", 17, {0}},
      {9, "2.5e-09,3.300,0.000,1", 0, cat({{1}, f64(2.5e-9), f32(0.0f), f32(3.3f)})},
      {8, "1e-09,1.5", 17, cat({{0}, f64(1e-9), f32(0.0f), f32(1.5f)})},
      {15, "1.25e6", 0, f64(1.25e6)},
      {16, "1e6,2e-3", 0, cat({f64(1e6), f64(2e-3)})},
      {22, "0.5", 17, cat({f64(0.5), f64(0)})},
      {20, "x", 17, f64(0)},
  };
  for (const Case& c : cases) {
    channel.script(lineQuery(c.type, 0), {"1"});
    channel.script(lineQuery(c.type, 1), {c.line});
    const ReadResult r = read(core, c.type, static_cast<std::uint32_t>(c.bytes.size()));
    EXPECT_EQ(r.row, c.row) << c.type << " " << c.line;
    EXPECT_EQ(r.rowSize, c.bytes.size()) << c.type;
    EXPECT_EQ(r.bytes, c.bytes) << c.type << " " << c.line;
  }
}

// The link's offset is sent as :DIG:OFFS and is also the line read, 5 here. The base64 reply
// decodes into the buffer, rowSize is the decoded length of 256, and count stays 0.
TEST_F(TableTest, DigitalDataIsReadAtTheLinksOffset) {
  std::vector<std::uint8_t> chunk(256);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 3);
  char text[400];
  base64_encode(chunk.data(), 256, text, sizeof text);
  core.SetDPodRdOffset(5);
  channel.script(lineQuery(7, 5), {text});
  ReadResult r = read(core, 7, 512);
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.rowSize, 256u);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), r.bytes.begin()));
  EXPECT_EQ(r.bytes[256], 0);  // the rest of the buffer zero-filled
  EXPECT_EQ(channel.wire, ":DIG:OFFS 5\n" + lineQuery(7, 5) + "\n");

  // A chunk larger than the buffer is not decoded.
  std::vector<std::uint8_t> big(257, 0x55);
  // 257 bytes encode to 344 characters, which fit in text. The read returns 120 with rowSize 0 and
  // a zeroed buffer, not the 0xEE fill.
  base64_encode(big.data(), 257, text, sizeof text);
  channel.script(lineQuery(7, 5), {text});
  r = read(core, 7, 256);
  EXPECT_EQ(r.row, 120);
  EXPECT_EQ(r.rowSize, 0u);
  EXPECT_EQ(r.bytes, std::vector<std::uint8_t>(256, 0));

  channel.script(lineQuery(7, 5), {""});
  EXPECT_EQ(read(core, 7, 256).row, 17);
  channel.script(lineQuery(7, 5), {"NA"});
  EXPECT_EQ(read(core, 7, 256).row, 121);
}


// The front panel's draft code reads the pattern composers in the instrument's 12-byte rows
// and makes its own 20- and 16-byte rows of them: over the link the same draft comes out as
// on the instrument, from the instrument's lines ("level,dwell").
class DraftOverLinkTest : public TableTest {
 protected:
  // Points the GUI's firmware callback table at this core. The lambdas capture nothing, so they
  // reach the core through the static slot linked(), which TearDown clears after unhooking the
  // tables.
  void SetUp() override {
    TableTest::SetUp();
    linked() = &core;
    fw.ReadTable = [](S_TblRdArgs* a) { return linked()->ReadTable(a); };
    fw.GetAttribute = [](S_GetAttArgs* a) { return linked()->GetAttribute(a); };
    GUI_SetCallbackTables(&fw, nullptr);
  }
  void TearDown() override {
    GUI_SetCallbackTables(nullptr, nullptr);
    linked() = nullptr;
  }
  static pc::Core*& linked() {
    static pc::Core* core = nullptr;
    return core;
  }
  // Reads a value at any byte offset by copying, since the draft rows put doubles at offsets that
  // are not always 8-aligned.
  template <typename T>
  static T at(const void* rows, std::size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(rows) + offset, sizeof v);
    return v;
  }
  FwCB fw{};
};

// Types 4 and 5 share the same three lines. The fast draft's 20-byte row holds the level, the
// dwell and the running end time: dwells of 1, 2 and 3 µs end at 1, 3 and 6 µs, which is
// (i+1)(i+2)/2. The linear draft's 16-byte row starts at the previous level, with the first taken
// from the 0.2 of the start query, then holds its own level and dwell.
TEST_F(DraftOverLinkTest, PatternComposerRowsBecomeTheDraftsRows) {
  for (int type : {4, 5}) {
    channel.script(lineQuery(type, 0), {"3"});
    channel.script(lineQuery(type, 1), {"0.5,1e-06"});
    channel.script(lineQuery(type, 2), {"-1,2e-06"});
    channel.script(lineQuery(type, 3), {"0.25,3e-06"});
  }
  channel.script(":PATT:COMP:LIN:STAR ?", {"0.2"});  // the link's form of a query
  const float levels[] = {0.5f, -1.0f, 0.25f};

  std::uint32_t rows = 0, rowSize = 0, maxRows = 0;
  void* fast = HW_getDraftTable(4, &rows, &rowSize, &maxRows);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(rowSize, 20u);
  EXPECT_EQ(maxRows, 1000u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(at<float>(fast, 20 * i), levels[i]) << i;
    EXPECT_DOUBLE_EQ(at<double>(fast, 20 * i + 4), (i + 1) * 1e-6) << i;               // dwell
    EXPECT_DOUBLE_EQ(at<double>(fast, 20 * i + 12), (i + 1) * (i + 2) / 2 * 1e-6) << i;  // end time
  }

  void* lin = HW_getDraftTable(5, &rows, &rowSize, &maxRows);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(rowSize, 16u);
  const float starts[] = {0.2f, 0.5f, -1.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(at<float>(lin, 16 * i), starts[i]) << i;
    EXPECT_EQ(at<float>(lin, 16 * i + 4), levels[i]) << i;
    EXPECT_DOUBLE_EQ(at<double>(lin, 16 * i + 8), (i + 1) * 1e-6) << i;
  }
  for (const std::string& q : channel.queries) EXPECT_NE(q, lineQuery(5, 4)) << "read past the count";
}

}  // namespace
