// "INFO.TXT" of the working folder: written after the content of a store, read before
// anything else of a restore and alone when the content of a cell is asked for.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/storage/CStoreRecall.h"

using namespace instrument_rows;

// Truncates INFO.TXT in the working folder and writes info.FileText() into it, with a null name or
// date passed on as an empty string. Returns 0, or the row of the step that failed; a CError
// without a number is reported as kRowStoreFailed, and every failure is logged before the stream
// is closed below.
std::uint16_t CStoreRecall::WriteArchiveInfo(const SetupArchiveInfo& info, const char* name, const char* date) {
  std::uint16_t row = 0;
  std::FILE* f = nullptr;
  try {
    const std::string path = StringUtils::MakeDirPath(m_workDir) + "INFO.TXT";
    f = std::fopen(path.c_str(), "w");
    if (f == nullptr) throw CError(kRowOpen, __LINE__, std::strerror(errno));
    const std::string text = info.FileText(name != nullptr ? name : "", date != nullptr ? date : "");
    // The heading (the first three lines), then the rest: every write is tested.
    const std::size_t heading = text.find("\n\n") + 2;
    if (std::fwrite(text.data(), 1, heading, f) != heading) throw CError(kRowOpen, __LINE__, std::strerror(errno));
    const std::size_t rest = text.size() - heading;
    if (std::fwrite(text.data() + heading, 1, rest, f) != rest || std::fflush(f) != 0 ||
        (durable() && ::fsync(::fileno(f)) != 0)) {
      throw CError(kRowWrite, __LINE__, std::strerror(errno));
    }
    const int closed = std::fclose(f);
    // Cleared before the result is tested, so the close at the end never runs a second time on
    // this stream, even when this fclose failed.
    f = nullptr;
    if (closed != 0) throw CError(kRowSave, __LINE__, std::strerror(errno));
  } catch (const CError& e) {
    row = e.ErrNum() != 0 ? static_cast<std::uint16_t>(e.ErrNum()) : kRowStoreFailed;
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", "WriteArchiveInfo", static_cast<int>(e.Line()),
            GetErrMsgStr(row), e.what());
  }
  if (f != nullptr) std::fclose(f);
  return row;
}

// Resets info to its defaults first, so a folder without INFO.TXT returns 0 with the defaults and
// every flag of seen false. When several files match, the one SortFilesByTime puts first is read.
// seen is written only on success; on failure the caller's value stays as it was and the logged
// row is returned, kRowRestoreFailed for a CError without a number.
std::uint16_t CStoreRecall::ReadArchiveInfo(SetupArchiveInfo& info, InfoFileSeen* seen) {
  info.SetDefault();
  InfoFileSeen found;
  std::uint16_t row = kRowRestoreFailed;
  try {
    std::vector<std::string> files;
    if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, "INFO\\.TXT", true, false, &files); r != 0) {
      throw CError(r, __LINE__, "failed to list files in directory.");
    }
    if (files.empty()) {
      if (seen != nullptr) *seen = found;
      return 0;
    }
    SortFilesByTime(m_workDir, files);
    std::ifstream in(StringUtils::MakeDirPath(m_workDir) + files.front());
    if (!in.is_open() || (in.fail() && !in.eof())) throw CError(kRowOpen, __LINE__, std::strerror(errno));
    found.file = true;
    bool bigEndian = false;
    std::string line;
    while (std::getline(in, line)) {
      StringUtils::Trim(line);
      if (IsEmptyOrComment(line)) continue;
      // A line that ParseLine rejects is logged and skipped, so it neither stops the read nor
      // counts as seen.
      if (!info.ParseLine(line, bigEndian)) {
        LOG_WRN("CStoreRecall::%s() (line=%d) failed to parse: \"%s\".\n", "ReadArchiveInfo", __LINE__, line.c_str());
        continue;
      }
      const std::string key = SetupArchiveInfo::LineKey(line);
      if (key == "DATA_TYPE") found.dataType = true;
      if (key == "WAVE_DATA_FORMAT") found.waveFormat = true;
    }
    // getline ends the loop both at end of file and on a read error; bad() tells the error apart.
    if (in.bad()) throw CError(kRowReadFile, __LINE__, std::strerror(errno));
    // The byte-order bit is set only after every line is parsed, on top of whatever sample format
    // the lines set.
    if (bigEndian) info.sampleFormat |= SetupArchiveInfo::kBigEndianBit;
    if (seen != nullptr) *seen = found;
    row = 0;
  } catch (const CError& e) {
    row = e.ErrNum() != 0 ? static_cast<std::uint16_t>(e.ErrNum()) : kRowRestoreFailed;
    LOG_ERR("CStoreRecall::%s() (line=%d): %s (%s).\n", "ReadArchiveInfo", static_cast<int>(e.Line()),
            GetErrMsgStr(row), e.what());
  }
  return row;
}
