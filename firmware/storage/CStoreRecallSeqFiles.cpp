// The sequence files of a setup: "SEQ<part + 1>.TXT" holds the 1000 user sequences of a
// part, its sequencer parameters, the advanced-sequence table and its parameters as SCPI
// lines, replayed on the part's first channel.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/StoreRecallGuard.h"
#include "firmware/wavemem/CadvSeqInf.h"
#include "firmware/wavemem/CseqInf.h"

using namespace instrument_rows;

using store_recall::Fail;
using store_recall::File;
using store_recall::ListsId;
using store_recall::WriteOrFail;

namespace {

// The record size that the table reads must report; any other size fails with kRowAssertion.
constexpr std::uint32_t kStepSize = sizeof(DWL_SEQ_TBL_INF);
// Sequences are numbered 1 to 1000 in the file and 0 to 999 in the reads.
constexpr std::uint16_t kSequences = 1000;

constexpr std::uint16_t kIdChannelSelect = 1002;
constexpr std::uint16_t kIdSeqDefine = 1098;
constexpr std::uint16_t kIdSeqDeleteAll = 1100;
constexpr std::uint16_t kIdSeqSelect = 1103;
constexpr std::uint16_t kIdAdvDefine = 1113;
constexpr std::uint16_t kIdAdvDelete = 1114;
// Sequencer parameters written after the 1000 sequences; the first is the sequence selection, so a
// replay ends on the active sequence.
constexpr unsigned short kSeqParams[] = {1103, 1095, 1101, 1104, 1105, 1107, 1108};
// Advanced-sequencer parameters, written after the advanced table.
constexpr unsigned short kAdvParams[] = {1111, 1116, 1117};

// Part 0 is replayed on channel 1, every other part on channel 3.
std::uint16_t FirstChannel(unsigned short part) { return part == 0 ? 1 : 3; }

// What the step lines of a list carry: the 0-based index of each step number (number less
// one), which the replay defines again as index plus one. A list that numbers a step 0 (a
// downloaded table numbers its steps from 0) has no such index for that step: its lines
// carry the numbers themselves, behind the comment that tells the replay so. Steps out of
// order (no list keeps them so) are written by their place and come back numbered from 1.
struct StepLines {
  std::vector<std::uint32_t> values;
  bool keepNumbers = false;
};

// Examples: steps 1, 2, 5 become 0, 1, 4 and replay as 1, 2, 5; steps 0, 1, 2 keep their values
// with keepNumbers set; steps 3, 1 or a repeated step become 0, 1 and replay as 1, 2. An empty
// list gives no values and no marker.
StepLines StepIndices(const SeqStepList& list) {
  StepLines lines;
  bool ascending = true;
  for (const SeqStepList::NODE* node = list.getHeadPtr(); node != nullptr; node = node->next) {
    const std::uint32_t step = node->data.getStep();
    if (!lines.values.empty() && step <= lines.values.back()) ascending = false;
    lines.values.push_back(step);
  }
  if (!ascending) {
    for (std::uint32_t i = 0; i < lines.values.size(); ++i) lines.values[i] = i;
  } else if (!lines.values.empty() && lines.values.front() == 0) {
    lines.keepNumbers = true;
  } else {
    for (std::uint32_t& value : lines.values) --value;
  }
  return lines;
}

// Writes the marker when the list keeps its numbers, then one define line per step: the value of
// lines at the same place, then the segment, repeat count and jump. lines must hold at least as
// many values as there are steps, which both callers check.
void WriteStepLines(std::FILE* f, const std::string& define, const StepLines& lines,
                    std::span<const DWL_SEQ_TBL_INF> steps) {
  if (lines.keepNumbers) WriteOrFail(f, __LINE__, "%s\n", std::string(CStoreRecall::kStepsKeepTheirNumbers).c_str());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const DWL_SEQ_TBL_INF& step = steps[i];
    WriteOrFail(f, __LINE__, "%s %lu, %u, %lu, %u\n", define.c_str(), static_cast<unsigned long>(lines.values[i]),
                unsigned{step.segment()}, static_cast<unsigned long>(step.repeatCount()), unsigned{step.jump()});
  }
}

// The steps of one table, read twice (count and record size first, then the records);
// the buffer only grows.
template <typename Read>
std::uint32_t ReadSteps(std::vector<DWL_SEQ_TBL_INF>& buffer, const char* what, Read&& read) {
  // The first call, with no buffer, asks only for the count and record size; the second fills the
  // buffer and must report the same count and size. A buffer that is too small is released before
  // it is resized, so old and new storage are not held together; count times kStepSize is the byte
  // size passed.
  std::uint32_t count = 0;
  std::uint32_t size = 0;
  std::uint16_t row = read(nullptr, 0, count, size);
  if (row == 0 && size != kStepSize) row = kRowAssertion;
  if (row == 0 && count != 0) {
    if (count > buffer.size()) {
      buffer.clear();
      buffer.shrink_to_fit();
      buffer.resize(count);
    }
    std::uint32_t again = 0;
    std::uint32_t againSize = 0;
    row = read(buffer.data(), count * kStepSize, again, againSize);
    if (row == 0 && (again != count || againSize != kStepSize)) row = kRowAssertion;
  }
  // A failure ends the store through Fail, with what as its text; an empty table returns 0 without
  // the second read.
  if (row != 0) Fail(row, __LINE__, what);
  return count;
}

}  // namespace

// Listing pattern with an escaped dot: part 0 gives SEQ1\.TXT.
std::string CStoreRecall::SeqFilePattern(unsigned short part) { return "SEQ" + std::to_string(part + 1) + "\\.TXT"; }

// The advanced-table delete is written after all 1000 sequences and their parameters, so reaching
// it means the file was not cut before its advanced part.
bool CStoreRecall::ClosesSequenceFile(std::uint16_t id) { return id == kIdAdvDelete; }

bool CStoreRecall::IsStepLine(std::uint16_t id) { return id == kIdSeqDefine || id == kIdAdvDefine; }

// Commands after which the next step lines start a new list.
bool CStoreRecall::BeginsStepList(std::uint16_t id) { return id == kIdSeqSelect || id == kIdAdvDelete; }

// The replay filter for sequence files: the channel selection, the sequence and advanced-table
// commands, and both parameter lists.
bool CStoreRecall::IsSequenceFileSetting(std::uint16_t id) {
  return id == kIdChannelSelect || id == kIdSeqSelect || id == kIdSeqDeleteAll || id == kIdSeqDefine ||
         id == kIdAdvDelete || id == kIdAdvDefine || ListsId(kSeqParams, id) || ListsId(kAdvParams, id);
}

// Rewrites SEQ<part + 1>.TXT: a header and the selection of the part's first channel, then each
// sequence's selection and step lines with the delete-all after sequence 1's selection, then the
// sequencer parameters, the advanced-table delete, its step lines and the advanced parameters. One
// buffer serves all 1001 table reads. A Fail ends the store, kRowStoreFailed by default.
std::uint16_t CStoreRecall::StoreSeqTables(unsigned short part, const CseqInf& seq, const CadvSeqInf& advSeq,
                                           const std::string& date) {
  File file;
  return store_recall::Guarded("StoreSeqTables", kRowStoreFailed, [&]() -> std::uint16_t {
    const std::string pattern = SeqFilePattern(part);
    if (const std::uint16_t r = CPathUtils::DeleteFilesFromDir(m_workDir, pattern.c_str()); r != 0) {
      Fail(r, __LINE__, "DeleteFilesFromDir() failed");
    }
    const std::string name = "SEQ" + std::to_string(part + 1) + ".TXT";
    file.reset(std::fopen((StringUtils::MakeDirPath(m_workDir) + name).c_str(), "w"));
    if (!file) Fail(kRowOpen, __LINE__);
    std::FILE* f = file.get();
    const unsigned long channel = FirstChannel(part);
    const std::string select = ShortHeader(kIdChannelSelect);
    const std::string seqSelect = ShortHeader(kIdSeqSelect);
    const std::string seqDefine = ShortHeader(kIdSeqDefine);
    WriteOrFail(f, __LINE__,
                "###################################################\n# Sequencer Tables of part %u\n"
                "# Storing date: %s.\n# Each line consists of SCPI command.\n"
                "###################################################\n\n",
                unsigned{part} + 1u, date.c_str());
    WriteOrFail(f, __LINE__, "# Select channel %lu\n", channel);
    WriteOrFail(f, __LINE__, "%s %lu\n\n", select.c_str(), channel);

    std::vector<DWL_SEQ_TBL_INF> buffer;
    for (std::uint16_t n = 1; n <= kSequences; ++n) {
      const std::uint32_t count = ReadSteps(buffer, "ReadSeqTable() failed",
                                            [&](DWL_SEQ_TBL_INF* buf, std::uint32_t bytes, std::uint32_t& c,
                                                std::uint32_t& s) {
                                              return seq.ReadSeqTable(n - 1, buf, bytes, c, s, 1);
                                            });
      WriteOrFail(f, __LINE__, "# Sequence no. %u (length: %lu).\n\n", unsigned{n}, static_cast<unsigned long>(count));
      WriteOrFail(f, __LINE__, "%s %u\n", seqSelect.c_str(), unsigned{n});
      // Placed after the first selection, so a replay clears every sequence before the first step
      // is defined.
      if (n == 1) WriteOrFail(f, __LINE__, "%s \n\n", ShortHeader(kIdSeqDeleteAll).c_str());
      const StepLines lines = StepIndices(seq.getSeqList(static_cast<std::uint16_t>(n - 1)));
      // The list and the table must agree on the step count, since the list supplies the numbers
      // and the table the step contents.
      if (lines.values.size() != count) Fail(kRowAssertion, __LINE__, "ReadSeqTable() failed");
      WriteStepLines(f, seqDefine, lines, std::span(buffer.data(), count));
    }
    if (const std::uint16_t r = WriteSetupScpiCmds(f, "Active sequencer and it's parameters", FirstChannel(part),
                                                   kSeqParams, std::size(kSeqParams));
        r != 0) {
      Fail(r, __LINE__);
    }
    WriteOrFail(f, __LINE__,
                "\n############################################\n# Advanced Sequence Info:\n"
                "############################################\n");
    WriteOrFail(f, __LINE__, "# Delete the advanced-sequence table:\n");
    WriteOrFail(f, __LINE__, "%s \n\n", ShortHeader(kIdAdvDelete).c_str());
    const std::uint32_t advCount =
        ReadSteps(buffer, "ReadAdvSeqTable() failed",
                  [&](DWL_SEQ_TBL_INF* buf, std::uint32_t bytes, std::uint32_t& c, std::uint32_t& s) {
                    return advSeq.ReadAdvSeqTable(buf, bytes, c, s);
                  });
    const std::string advDefine = ShortHeader(kIdAdvDefine);
    const StepLines advLines = StepIndices(advSeq.getList());
    if (advLines.values.size() != advCount) Fail(kRowAssertion, __LINE__, "ReadAdvSeqTable() failed");
    WriteStepLines(f, advDefine, advLines, std::span(buffer.data(), advCount));
    if (const std::uint16_t r = WriteSetupScpiCmds(f, "Set advanced sequencer parameters", FirstChannel(part),
                                                   kAdvParams, std::size(kAdvParams));
        r != 0) {
      Fail(r, __LINE__);
    }
    WriteOrFail(f, __LINE__, "\n");
    // Released before closing, so the owner does not close it again, and a failing close becomes
    // kRowSave.
    std::FILE* done = file.release();
    if (std::fclose(done) != 0) Fail(kRowSave, __LINE__);
    return 0;
  });
}

// Replays the part's newest sequence file on the part's first channel. With no file it returns 0
// and leaves the channel alone; with one, the channel active before is selected again afterwards,
// and an error from that selection is returned only when the replay succeeded.
std::uint16_t CStoreRecall::RecallSeqTables(unsigned short part) {
  const std::uint16_t remembered = dev_GetActiveChannel();
  const sender_t sender = dev_GetCurrCmdSender();
  bool found = false;
  File file;
  std::uint16_t result = store_recall::Guarded("RecallSeqTables", kRowRestoreFailed, [&]() -> std::uint16_t {
    std::vector<std::string> files;
    if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, SeqFilePattern(part), true, false, &files);
        r != 0) {
      Fail(r, __LINE__, "ListFilesInDir() failed.");
    }
    if (files.empty()) return 0;
    found = true;
    if (files.size() > 1) {
      LOG_WRN("%s: %d matching files were found\n\n", "RecallSeqTables", static_cast<int>(files.size()));
      SortFilesByTime(m_workDir, files);
    }
    file.reset(std::fopen((StringUtils::MakeDirPath(m_workDir) + files.front()).c_str(), "r"));
    if (!file) Fail(kRowOpen, __LINE__);
    // Selected without a hardware update, like the replayed settings.
    if (dev_GetActiveChannel() != FirstChannel(part)) {
      if (const std::uint16_t r = SelectActChan(FirstChannel(part), sender, false); r != 0) {
        Fail(r, __LINE__, "SelectActiveChannel() failed.");
      }
    }
    const std::uint16_t row = ReplayLines(file.get(), ReplayedFile::SequenceFile);
    file.reset();
    if (row != 0) Fail(row, __LINE__);
    return 0;
  });
  if (found) {
    // Closes the file if the replay ended through Fail, before the channel is selected back.
    file.reset();
    if (dev_GetActiveChannel() != remembered) {
      const std::uint16_t r = SelectActChan(remembered, sender, false);
      if (result == 0) result = r;
    }
  }
  return result;
}

// Makes channel the active one. Without update nothing is sent when it already is; with update the
// selection is always sent, with a hardware update. The row is passed through NormalizeErrCode.
std::uint16_t CStoreRecall::SelectActChan(unsigned short channel, sender_t sender, bool update) {
  if (dev_GetActiveChannel() == channel && !update) return 0;
  _ALL_TYPE_ value{};
  value.usVal = channel;
  S_SetAttArgs select;
  select.cmdId = kIdChannelSelect;
  select.sender = sender;
  select.values = &value;
  select.count = 1;
  return static_cast<std::uint16_t>(NormalizeErrCode(dev_SetAttributeEx(&select, update)));
}

