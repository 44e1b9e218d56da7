// The recall of a setup's waveform files: the W files of each channel pair found by name,
// each segment defined from the longer of its two files and streamed into the waveform
// memory in the combined layout; with the digital option, the D files of an archive into
// the digital memory. Every transfer that a load opens is closed exactly once: ended
// after a clean load, abandoned after a failed one.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/StoreRecallGuard.h"
#include "firmware/storage/WaveFiles.h"
#include "firmware/wavemem/CsegInf.h"
#include "firmware/wavemem/DWM_MODE.h"

using namespace instrument_rows;
using namespace wave_files;

namespace {

// Loads stored waveform files into the instrument's memory. DoRecallWave clears each part's user
// table and calls RecallSegments, which uses FindWavFiles to pair the two channels' W files by
// segment number and passes each pair to LoadSegDatFromWavFile. RecallDigSegs does the same for D
// files through LoadSegDatFromDigFile. Each loader calls prepareSegTable, then prepareDownloadSeg
// under a TransferGuard, then streams buffer-sized blocks while adding to m_waveBytesDone and
// calling ReportWaveProg. CalcWaveLenToRecall walks the same files ahead of time to total that
// work.
constexpr std::uint16_t kUserTableCleared = 4;
// The channel argument of every adapter call made by the digital loader.
constexpr std::uint16_t kDigitalChannel = 5;
// Matches D files of any segment number; unlike the W files, they carry no channel.
constexpr const char* kDigPattern = "D[0-9]+\\.WAV";

// For channel 2 this gives "W[0-9]+C2\\.WAV", which matches "W12C2.WAV".
std::string WavPattern(std::uint16_t chan) { return "W[0-9]+C" + std::to_string(chan) + "\\.WAV"; }

// Only these numbers are loaded; each is stored 2 higher as a segment number.
bool InUserRange(std::uint32_t num) { return num >= 1 && num <= kMaxUserSegNum; }

// Sets the row and throws it with a text.
[[noreturn]] void Raise(std::uint16_t& row, std::uint16_t r, int line, const std::string& text) {
  // The row is set before the throw, so that after the catch the caller's row holds `r` and not
  // the fallback of Caught.
  row = r;
  throw CError(r, static_cast<std::uint32_t>(line), text.c_str());
}

// Opens a file for reading: the handle and its number of 16-bit words (an odd last byte
// is not counted), rewound.
wave_files::FilePtr OpenForRead(std::uint16_t& row, const std::string& path, std::uint64_t& words) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) Raise(row, kRowOpen, __LINE__, path);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) Raise(row, kRowReadFile, __LINE__, path);
  const long size = std::ftell(file.get());
  if (size < 0) Raise(row, kRowReadFile, __LINE__, path);
  std::rewind(file.get());
  // The size is measured by seeking to the end and rewinding. For example, a 1001-byte file counts
  // as 500 words.
  words = static_cast<std::uint64_t>(size) / 2;
  return file;
}

// The size of a file in 16-bit words, 0 when it cannot be examined.
std::uint64_t StatWords(const std::string& path) {
  struct stat st {};
  // A missing or unreadable file adds nothing to the totals.
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size) / 2;
}

// The transfer of one load: abandoned when the load leaves without ending it.
class TransferGuard {
 public:
  // Created only after prepareSegTable succeeded, so the transfer it guards is the one that
  // prepareDownloadSeg opens. Copying is deleted so that no abort can run twice.
  TransferGuard(IDwlAdapter& adapter, std::uint16_t chan) : m_adapter(adapter), m_chan(chan) {}
  TransferGuard(const TransferGuard&) = delete;
  TransferGuard& operator=(const TransferGuard&) = delete;
  ~TransferGuard() {
    if (m_open) m_adapter.AbortWrArbMem();
  }
  // The flag is cleared first, so the destructor does not abandon a transfer that has been ended.
  void End() {
    m_open = false;
    m_adapter.endDownload(m_chan, 0);
  }

 private:
  IDwlAdapter& m_adapter;
  std::uint16_t m_chan;
  bool m_open = true;
};

}  // namespace

std::uint32_t CStoreRecall::GetSegNumOfWavFile(const char* name, std::uint32_t pos) {
  // Reads the decimal digits that start at `pos`; 0xFFFFFFFF means there is no digit there. For
  // example, "W12C1.WAV" at pos 1 gives 12. A saturated value of 0xFFFFFFFE is still passed on,
  // and it fails InUserRange.
  if (name == nullptr || std::strlen(name) <= pos || name[pos] < '0' || name[pos] > '9') return 0xFFFFFFFF;
  // Saturating: a long number stays far out of range instead of wrapping into it.
  constexpr std::uint64_t kSaturated = 0xFFFFFFFE;
  std::uint64_t value = 0;
  for (const char* c = name + pos; *c >= '0' && *c <= '9'; ++c) {
    value = std::min(kSaturated, value * 10 + static_cast<std::uint64_t>(*c - '0'));
  }
  return static_cast<std::uint32_t>(value);
}

std::uint16_t CStoreRecall::FindWavFiles(std::uint16_t part, std::vector<std::string>& names0,
                                         std::vector<std::string>& names1, std::vector<filesPairInf_t>& pairs) const {
  names0.clear();
  names1.clear();
  pairs.clear();
  // Keyed by segment number, so the two channels' files with the same number end up in one record,
  // and the pairs come out in ascending order.
  std::map<std::uint32_t, filesPairInf_t> found;
  for (int f = 0; f < 2; ++f) {
    std::vector<std::string>& names = f == 0 ? names0 : names1;
    // Columns 1 and 2 of chanPairTbl give the channels of the part's two file lists.
    const std::string pattern = WavPattern(chanPairTbl[part][f + 1]);
    if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, pattern, true, true, &names); r != 0) return r;
    // Sorting makes the indices stable and the overwrite below deterministic. "W01C1.WAV" sorts
    // before "W1C1.WAV", so the latter is kept for segment 1.
    std::sort(names.begin(), names.end());
    for (std::uint32_t k = 0; k < names.size(); ++k) {
      const std::uint32_t num = GetSegNumOfWavFile(names[k].c_str(), 1);
      if (num == 0xFFFFFFFF) continue;
      // The first file of a number creates its record with both indices set to kNoWavFile.
      filesPairInf_t& rec = found.try_emplace(num, filesPairInf_t{num, kNoWavFile, kNoWavFile}).first->second;
      (f == 0 ? rec.fileIdx0 : rec.fileIdx1) = k;  // of two names with one number, the later wins
    }
  }
  for (const auto& [num, rec] : found) pairs.push_back(rec);
  return 0;
}

std::uint32_t CStoreRecall::CalcWaveLenToRecall(const CImageInstr& image) const {
  std::uint64_t total = 0;
  std::uint16_t row = 0;
  bool listed = false;
  // Any failure leaves `listed` false, and the answer is then 0 rather than a partial total.
  store_recall::Caught("CalcWaveLenToRecall", kRowUndefined, row, [&] {
    const std::string dir = StringUtils::MakeDirPath(m_workDir);
    for (std::uint16_t part = 0; part < 2; ++part) {
      std::vector<std::string> names[2];
      std::vector<filesPairInf_t> pairs;
      if (const std::uint16_t r = FindWavFiles(part, names[0], names[1], pairs); r != 0) {
        row = r;
        throw CError(r, __LINE__, "FindWavFiles() failed");
      }
      for (const filesPairInf_t& rec : pairs) {
        // Pairs that RecallSegments will not load are not counted.
        if (!InUserRange(rec.segNum)) continue;
        std::uint64_t words = 0;
        const std::uint32_t idx[2] = {rec.fileIdx0, rec.fileIdx1};
        for (int f = 0; f < 2; ++f) {
          if (idx[f] != kNoWavFile) words = std::max(words, StatWords(dir + names[f][idx[f]]));
        }
        // Both channels of a pair are streamed for the length of the longer file, like the 2 * n
        // per block that LoadSegDatFromWavFile adds.
        total += 2 * words;
      }
    }
    if (HasDigitalOption(image.m_devOpts)) {
      std::vector<std::string> names;
      if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, kDigPattern, true, true, &names); r != 0) {
        row = r;
        throw CError(r, __LINE__, "ListFilesInDir() failed");
      }
      for (const std::string& name : names) total += StatWords(dir + name);
    }
    listed = true;
  });
  if (!listed) return 0;
  // Clamped so that a large total does not wrap the 32-bit answer.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFF));
}

std::uint16_t CStoreRecall::DoRecallWave(CImageInstr& image) {
  std::uint16_t result = 0;
  for (std::uint16_t part = 0; part < 2; ++part) {
    // The user table is cleared before each part is loaded. Both parts are always attempted, and
    // the last failing row is returned.
    image.m_segInf[part].initUserTable(kUserTableCleared);
    if (const std::uint16_t row = RecallSegments(part, image); row != 0) result = row;
  }
  if (HasDigitalOption(image.m_devOpts)) {
    if (const std::uint16_t row = RecallDigSegs(image.m_dwlAdapter); row != 0) result = row;
  }
  return result;
}

std::uint16_t CStoreRecall::RecallSegments(std::uint16_t part, CImageInstr& image) {
  std::vector<std::string> names[2];
  std::vector<filesPairInf_t> pairs;
  // A listing failure is returned before anything is loaded.
  std::uint16_t row = FindWavFiles(part, names[0], names[1], pairs);
  if (row != 0) return row;
  store_recall::Caught("RecallSegments", kRowRestoreFailed, row, [&] {
    // One buffer is allocated per part and reused by every pair.
    std::vector<std::uint16_t> buf(kRecallBufWords);
    for (const filesPairInf_t& rec : pairs) {
      const std::uint32_t idx[2] = {rec.fileIdx0, rec.fileIdx1};
      const char* name[2] = {nullptr, nullptr};
      for (int f = 0; f < 2; ++f) {
        if (idx[f] != kNoWavFile) name[f] = names[f][idx[f]].c_str();
      }
      const bool inRange = InUserRange(rec.segNum);
      // File number 1 loads into segment 3. An out-of-range number is kept as it is, for the log
      // only.
      const std::uint32_t seg = inRange ? rec.segNum + 2 : rec.segNum;
      const std::uint16_t r =
          inRange ? LoadSegDatFromWavFile(part, image.m_dwlAdapter, seg, name[0], name[1], buf.data(), kRecallBufWords)
                  : kRowIllegalArgument;
      // A failed pair resets the temporary state of the user wave and is logged; the remaining
      // pairs are still loaded, and `row` keeps the last failure.
      if (r != 0) {
        image.m_userExtWave.resetTempInf();
        LOG_ERR("CStoreRecall::%s() (line=%d): %s (failed to load seg #%lu)\n", "RecallSegments", __LINE__,
                GetErrMsgStr(r), static_cast<unsigned long>(seg));
        row = r;
      }
    }
  });
  return row;
}

std::uint16_t CStoreRecall::LoadSegDatFromWavFile(std::uint16_t part, IDwlAdapter& adapter, std::uint32_t seg,
                                                  const char* name0, const char* name1, std::uint16_t* buf,
                                                  std::uint32_t bufLen) {
  // A record with neither file loads nothing and succeeds.
  if (name0 == nullptr && name1 == nullptr) return 0;
  std::uint16_t row = 0;
  store_recall::Caught("LoadSegDatFromWavFile", kRowRestoreFailed, row, [&] {
    const std::string dir = StringUtils::MakeDirPath(m_workDir);
    const char* names[2] = {name0, name1};
    FilePtr files[2];
    std::uint64_t words[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
      if (names[f] != nullptr) files[f] = OpenForRead(row, dir + names[f], words[f]);
    }
    // Points per block: each group holds kGroupPoints points of both channels in kGroupWords words
    // of the buffer.
    const std::uint32_t chunk = bufLen / kGroupWords * kGroupPoints;
    std::uint64_t longest = std::max(words[0], words[1]);
    // Two empty files define no segment.
    if (longest == 0) return;
    // The length is rounded up to whole groups, then raised to the minimum segment length. With
    // groups of 16, 1000 words become 1008.
    longest = (longest + kGroupPoints - 1) / kGroupPoints * kGroupPoints;
    longest = std::max<std::uint64_t>(longest, CsegInf::kMinSegLength);
    if (longest > 0xFFFFFFF0) Raise(row, kRowIllegalArgument, __LINE__, "segment too long");
    const auto len = static_cast<std::uint32_t>(longest);
    const std::uint16_t chan = chanPairTbl[part][1];
    // The segment number is clamped to the 16 bits the adapter takes.
    const auto segNo = static_cast<std::uint16_t>(std::min<std::uint32_t>(seg, 0xFFFF));
    if (const std::uint16_t r = adapter.prepareSegTable(chan, 0, 1, segNo, &len); r != 0) {
      Raise(row, r, __LINE__, "prepareSegTable() failed");
    }
    TransferGuard transfer(adapter, chan);
    // If this fails, the guard built just before abandons the transfer.
    if (const std::uint16_t r = adapter.prepareDownloadSeg(chan, segNo, len, DWM_COMBINED); r != 0) {
      Raise(row, r, __LINE__, "prepareDownloadSeg() failed");
    }
    // `row` becomes nonzero only through an abort from ReportWaveProg, which ends the loop without
    // ending the transfer.
    for (std::uint32_t p = 0; p < len && row == 0;) {
      const std::uint32_t n = std::min(chunk, len - p);
      for (int f = 0; f < 2; ++f) {
        for (std::uint32_t g = 0; g < n / kGroupPoints; ++g) {
          // Within each group, channel `f` owns kGroupPoints words at kChanOffset[f].
          std::uint16_t* dst = buf + kGroupWords * g + kChanOffset[f];
          const std::uint64_t point = std::uint64_t{p} + kGroupPoints * g;
          std::size_t got = 0;
          // Groups are visited in file order, so each file is read sequentially without seeking.
          if (files[f] && point < words[f]) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kGroupPoints, words[f] - point));
            got = std::fread(dst, sizeof *dst, want, files[f].get());
            ConvUsrDatToWavPts(dst, static_cast<std::uint32_t>(got));
          }
          // The tail of the group is filled with kDacMidScale: past the end of a shorter file,
          // after a short read, or for a missing file.
          std::fill(dst + got, dst + kGroupPoints, kDacMidScale);
        }
      }
      // The count passed is 2 * n words, both channels interleaved.
      if (const std::uint16_t r = adapter.downloadBlock(chan, 2 * n, buf, nullptr); r != 0) {
        Raise(row, r, __LINE__, "downloadBlock() failed");
      }
      p += n;
      m_waveBytesDone += 2 * n;
      if (!ReportWaveProg()) row = kRowAborted;
    }
    // The files are closed before the transfer is ended or abandoned.
    files[0].reset();
    files[1].reset();
    if (row == 0) transfer.End();
  });
  return row;
}

std::uint16_t CStoreRecall::RecallDigSegs(IDwlAdapter& adapter) {
  std::uint16_t row = 0;
  store_recall::Caught("RecallDigSegs", kRowRestoreFailed, row, [&] {
    std::vector<std::string> names;
    if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, kDigPattern, true, true, &names); r != 0) {
      Raise(row, r, __LINE__, "ListFilesInDir() failed");
    }
    std::vector<std::uint16_t> buf(kRecallBufWords);
    // Sorted so that segments load in a stable order. Each file is loaded into its number plus 2;
    // a failure is logged and the loop goes on.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::uint32_t num = GetSegNumOfWavFile(name.c_str(), 1);
      const bool inRange = InUserRange(num);
      const std::uint32_t seg = inRange ? num + 2 : num;
      const std::uint16_t r =
          inRange ? LoadSegDatFromDigFile(adapter, seg, name.c_str(), buf.data(), kRecallBufWords) : kRowIllegalArgument;
      if (r != 0) {
        LOG_ERR("CStoreRecall::%s() (line=%d): %s (failed to load seg #%lu)\n", "RecallDigSegs", __LINE__,
                GetErrMsgStr(r), static_cast<unsigned long>(seg));
        row = r;
      }
    }
  });
  return row;
}

std::uint16_t CStoreRecall::LoadSegDatFromDigFile(IDwlAdapter& adapter, std::uint32_t seg, const char* name,
                                                  std::uint16_t* buf, std::uint32_t bufLen) {
  if (name == nullptr) return 0;
  std::uint16_t row = 0;
  store_recall::Caught("LoadSegDatFromDigFile", kRowRestoreFailed, row, [&] {
    const std::string path = StringUtils::MakeDirPath(m_workDir) + name;
    std::uint64_t words = 0;
    FilePtr file = OpenForRead(row, path, words);
    const std::uint64_t points = words / 2;  // two words per point
    // Not a multiple of 16 points: thrown without a row of its own, so the load fails as
    // an unsuccessful restore.
    if (points % kGroupPoints != 0) throw CError(kRowAssertion, __LINE__, path.c_str());
    // An empty file defines no segment.
    if (points == 0) return;
    if (points > 0xFFFFFFF0) Raise(row, kRowIllegalArgument, __LINE__, "segment too long");
    const auto len = static_cast<std::uint32_t>(points);
    // The block is a whole number of groups and fits in the buffer.
    const std::uint32_t block = bufLen / kGroupPoints * kGroupPoints;
    const auto segNo = static_cast<std::uint16_t>(std::min<std::uint32_t>(seg, 0xFFFF));
    if (const std::uint16_t r = adapter.prepareSegTable(kDigitalChannel, 0, 1, segNo, &len); r != 0) {
      Raise(row, r, __LINE__, "prepareSegTable() failed");
    }
    TransferGuard transfer(adapter, kDigitalChannel);
    if (const std::uint16_t r = adapter.prepareDownloadSeg(kDigitalChannel, segNo, len, DWM_DOUBLE); r != 0) {
      Raise(row, r, __LINE__, "prepareDownloadSeg() failed");
    }
    // `values` holds the words of one block repacked two by two into 32-bit values by the memcpy
    // below, in host byte order.
    std::vector<std::uint32_t> values(block / 2);
    for (std::uint32_t p = 0; p < len && row == 0;) {
      const std::uint32_t n = std::min(block, len - p);
      const std::size_t got = std::fread(buf, sizeof *buf, n, file.get());
      // A short read is padded with zeros up to `n` words.
      std::fill(buf + got, buf + n, std::uint16_t{0});
      std::memcpy(values.data(), buf, n * sizeof *buf);
      // The number of 32-bit values passed is n / 2.
      if (const std::uint16_t r = adapter.downloadDigitalBlock(kDigitalChannel, n / 2, values.data()); r != 0) {
        Raise(row, r, __LINE__, "downloadBlock() failed");
      }
      p += n;
      m_waveBytesDone += n;
      if (!ReportWaveProg()) row = kRowAborted;
    }
    file.reset();
    if (row == 0) transfer.End();
  });
  return row;
}

void CStoreRecall::ConvUsrDatToWavPts(std::uint16_t* words, std::uint32_t count) const {
  // Three cases apply. A trivial conversion leaves the words unchanged. Unsigned 14-bit user data
  // for a 12-bit DAC drops the two low bits, so 0x3FFF becomes 0x0FFF. Otherwise each word goes
  // through ConvUsrToDac.
  if (IsTrivialWaveConv()) return;
  if (IsUnsignedUsr14Dac12()) {
    for (std::uint32_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(words[i] >> 2);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) words[i] = ConvUsrToDac(words[i]);
}
