// The store of a setup's waveform files: every defined user segment of both channel pairs
// read back from the waveform memory in chunks and written, converted to the archive's
// sample format, into one file per segment and channel.
#include <algorithm>
#include <cstdio>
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

using namespace instrument_rows;
using namespace wave_files;

namespace {

// Creates or empties a file: 0, 69 or 101.
std::uint16_t Truncate(const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return kRowOpen;
  return std::fclose(f) == 0 ? 0 : kRowSave;
}

}  // namespace

// Sums twice the stored length of every user segment, from kFirstUserSeg to the last defined one,
// in each entry of m_segInf. StoreSegments adds the same 2 * len to m_waveBytesDone, so the two
// counts agree. For example, segments of 1000 and 500 points give 3000.
std::uint32_t CStoreRecall::CalcWaveLenToStore(const CImageInstr& image) const {
  // The digital data are not stored (they cannot be read back), so they add no work.
  std::uint32_t total = 0;
  for (const CsegInf& segs : image.m_segInf) {
    for (std::uint32_t s = CsegInf::kFirstUserSeg; s <= segs.getLastDefinedSegment(); ++s) {
      total += 2 * StoredLength(segs, s);
    }
  }
  return total;
}

// Both channel pairs are tried even when the first fails, and the result is the last nonzero row.
// If pair 0 fails with kRowOpen and pair 1 succeeds, kRowOpen is returned.
std::uint16_t CStoreRecall::DoStoreWave(CImageInstr& image, const std::string&) {
  std::uint16_t result = 0;
  for (std::uint16_t part = 0; part < 2; ++part) {
    if (const std::uint16_t row = StoreSegments(part, image.m_segInf[part], image.m_dwlAdapter); row != 0) {
      result = row;
    }
  }
  if (HasDigitalOption(image.m_devOpts)) {
    if (const std::uint16_t row = StoreDigSegs(image.m_segInf[0]); row != 0) result = row;
  }
  return result;
}

std::uint16_t CStoreRecall::StoreSegments(std::uint16_t part, const CsegInf& segs, IDwlAdapter& adapter) {
  std::uint16_t row = 0;
  std::vector<std::uint16_t> buf;
  store_recall::Caught("StoreSegments", kRowStoreFailed, row, [&] {
    // f = 1 and 2 pick the pair's two channel numbers from chanPairTbl[part]. Their old files are
    // deleted first, so a segment that is no longer defined leaves no file behind.
    for (int f = 1; f <= 2; ++f) {
      const std::string pattern = "W[0-9]+C" + std::to_string(chanPairTbl[part][f]) + "\\.WAV";
      if (const std::uint16_t r = CPathUtils::DeleteFilesFromDir(m_workDir, pattern.c_str()); r != 0) {
        row = r;
        throw CError(r, __LINE__, "DeleteFilesFromDir() failed");
      }
    }
    const std::string dir = StringUtils::MakeDirPath(m_workDir);
    // The loop ends at the first nonzero row, so a failed or aborted segment stops the later ones.
    for (std::uint32_t s = CsegInf::kFirstUserSeg; row == 0 && s <= segs.getLastDefinedSegment(); ++s) {
      const std::uint32_t len = StoredLength(segs, s);
      if (len == 0) continue;
      m_waveBytesDone += 2 * len;
      char names[2][32];
      for (int f = 0; f < 2; ++f) {
        // The file number is s - 2. Segment 5 of channel 3 gives "W00003C3.WAV".
        std::snprintf(names[f], sizeof names[f], "W%05uC%u.WAV", static_cast<unsigned>(s - 2),
                      static_cast<unsigned>(chanPairTbl[part][f + 1]));
      }
      const std::string file0 = dir + names[0];
      const std::string file1 = dir + names[1];
      // Each point takes two words, one per channel, plus 32 words, capped at kStoreBufMaxWords. A
      // 1000-point segment wants 2032 words. The buffer only grows and is reused by later
      // segments.
      const std::uint64_t want = std::min<std::uint64_t>(2 * std::uint64_t{len} + 32, kStoreBufMaxWords);
      if (buf.size() < want) buf.assign(want, 0);
      row = DoStoreSegment(part, static_cast<std::uint16_t>(s), len, buf.data(), static_cast<std::uint32_t>(buf.size()),
                           file0.c_str(), file1.c_str(), adapter);
      // A false return from the progress report ends the store with kRowAborted.
      if (row == 0 && !ReportWaveProg()) row = kRowAborted;
    }
    if (row != 0) LOG_ERR("CStoreRecall::%s() (line: %d): %s.\n", "StoreSegments", __LINE__, GetErrMsgStr(row));
  });
  return row;
}

std::uint16_t CStoreRecall::DoStoreSegment(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* buf,
                                           std::uint32_t bufLen, const char* file0, const char* file1,
                                           IDwlAdapter& adapter) {
  std::uint16_t row = 0;
  store_recall::Caught("DoStoreSegment", kRowStoreFailed, row, [&] {
    const char* files[2] = {file0, file1};
    for (const char* file : files) {
      // A file that cannot be emptied ends the segment before any memory is read. Emptying first
      // matters because every chunk is appended.
      if ((row = Truncate(file)) != 0) return;
    }
    std::uint32_t p = 0;
    while (row == 0 && p < len) {
      // A chunk takes half the buffer's words, because both channels share it, rounded down to
      // whole groups. With bufLen 2032, len 1000 and groups of 16: min(1016, 1000) = 1000 becomes
      // 992. The next pass gets 8, which rounds to 0 and breaks.
      const std::uint32_t n = std::min(bufLen / 2, len - p) / kGroupPoints * kGroupPoints;
      if (n == 0) break;
      if ((row = adapter.ReadArbMemory(part, seg, p, n, buf)) != 0) break;
      p += n;
      // The conversion covers both channels' words, 2 * n.
      ConvWavPtsToUsrFmt(buf, 2 * n);
      // Reopened per chunk: no file stays open while the memory is read.
      for (int f = 0; row == 0 && f < 2; ++f) {
        FilePtr file(std::fopen(files[f], "ab"));
        if (!file) {
          row = kRowOpen;
          break;
        }
        // Within each group of kGroupWords words, channel f's kGroupPoints points begin at
        // kChanOffset[f]. Each file therefore receives only its own channel.
        for (std::uint32_t g = 0; g < n / kGroupPoints; ++g) {
          if (std::fwrite(buf + kGroupWords * g + kChanOffset[f], sizeof *buf, kGroupPoints, file.get()) !=
              kGroupPoints) {
            row = kRowWrite;
            break;
          }
        }
        // The handle is released before fclose so FilePtr does not close it a second time. A close
        // failure becomes kRowSave only when no earlier error was set.
        if (std::fclose(file.release()) != 0 && row == 0) row = kRowSave;
      }
    }
    // A length that is not a multiple of 16 leaves its last points unwritten.
    if (row == 0 && p != len) row = kRowAssertion;
  });
  return row;
}

// Only deletes the old D*.WAV files and writes none. It logs one warning if any user segment holds
// data.
std::uint16_t CStoreRecall::StoreDigSegs(const CsegInf& segs) {
  std::uint16_t row = 0;
  store_recall::Caught("StoreDigSegs", kRowStoreFailed, row, [&] {
    if (const std::uint16_t r = CPathUtils::DeleteFilesFromDir(m_workDir, "D[0-9]+\\.WAV"); r != 0) {
      row = r;
      throw CError(r, __LINE__, "DeleteFilesFromDir() failed");
    }
    for (std::uint32_t s = CsegInf::kFirstUserSeg; s <= segs.getLastDefinedSegment(); ++s) {
      if (StoredLength(segs, s) != 0) {
        LOG_WRN("CStoreRecall::%s(): digital data cannot be read back and are not stored.\n", "StoreDigSegs");
        break;
      }
    }
  });
  return row;
}

bool CStoreRecall::ReportWaveProg() {
  // A zero total would divide by zero, so the report is skipped and the store goes on.
  if (m_waveBytesTotal == 0) return true;
  // Progress is done / total in percent: 2000 of 3000 gives 66.7. False from ReportSubProcProg
  // aborts the store.
  return ReportSubProcProg(static_cast<double>(m_waveBytesDone) * 100.0 / static_cast<double>(m_waveBytesTotal));
}

// Converts in place. The unsigned 14-bit case shifts left by 2, so 0x0FFF becomes 0x3FFC. Other
// formats are masked, unless the mask is 0xFFFF, and then passed to ConvDacToUsr.
void CStoreRecall::ConvWavPtsToUsrFmt(std::uint16_t* words, std::uint32_t count) const {
  if (IsTrivialWaveConv()) return;
  if (IsUnsignedUsr14Dac12()) {
    for (std::uint32_t i = 0; i < count; ++i) words[i] = static_cast<std::uint16_t>(words[i] << 2);
    return;
  }
  const std::uint16_t mask = GetDacSampleMask();
  for (std::uint32_t i = 0; i < count; ++i) {
    words[i] = ConvDacToUsr(mask == 0xFFFF ? words[i] : static_cast<std::uint16_t>(words[i] & mask));
  }
}
