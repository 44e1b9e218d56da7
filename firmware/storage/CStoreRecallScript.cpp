// The configuration of a setup: the setup script "SETUP.TXT", written from the answers of
// the device API's queries and replayed through the SCPI translator without hardware
// updates; the configuration store and recall around it.
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FileUtils.h"
#include "firmware/foundation/Log.h"
#include "firmware/foundation/StringUtils.h"
#include "firmware/foundation/TCQUEUEOF.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/ErrorRows.h"
#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/CTRANSLATE_COMMAND.h"
#include "firmware/storage/CStoreRecall.h"
#include "firmware/storage/StoreRecallGuard.h"

using namespace instrument_rows;

using store_recall::Fail;
using store_recall::File;
using store_recall::ListsId;
using store_recall::WriteOrFail;

namespace {

// Size of the buffers for one query answer and one command header; an answer that reaches 63
// characters is taken as cut and left out of the script.
constexpr std::size_t kAnswerSize = 64;
constexpr std::uint16_t kIdSelectChannel = 1002;
constexpr std::uint16_t kIdPodPort = 1197;
// CheckRecallable watches for this id to tell the closing channel selection apart from the
// per-channel ones.
constexpr std::uint16_t kIdPowerUpMode = 1286;  // the first of the common parameters

// The parts with their two user channels.
constexpr std::array<std::array<std::uint16_t, 3>, 2> kParts{{{0, 1, 2}, {1, 3, 4}}};

// One titled block of a channel's settings: the title becomes a comment line, and each id becomes
// one queried SCPI line, in the listed order.
struct Section {
  const char* title;
  std::span<const unsigned short> ids;
};

constexpr unsigned short kArm[] = {1018, 1019, 1022, 1023};
constexpr unsigned short kTrig[] = {1024, 1025, 1027, 1028, 1030, 1031, 1032, 1033, 1034,
                                    1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1044};
constexpr unsigned short kRaster[] = {1055, 1056, 1057, 1064, 1065};
constexpr unsigned short kMarker[] = {1077, 1076, 1082, 1078, 1079, 1080};
constexpr unsigned short kStdWave[] = {1054, 1061, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094};
constexpr unsigned short kComposer[] = {1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186,
                                        1187, 1188, 1189, 1190, 1191, 1192, 1193, 1194};
constexpr unsigned short kPulse[] = {1229, 1230, 1231, 1232, 1233, 1234, 1235, 1236, 1237, 1238,
                                     1239, 1240, 1241, 1242, 1243, 1244, 1245, 1246, 1247, 1248};
constexpr unsigned short kPattern[] = {1249, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1259, 1263, 1267, 1268};
constexpr unsigned short kModulation[] = {
    1119, 1120, 1121, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136,
    1137, 1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1150, 1151, 1152, 1153, 1155,
    1156, 1159, 1160, 1161, 1164, 1165, 1166, 1167, 1169, 1170, 1171, 1173, 1174, 1175, 1177};
constexpr unsigned short kActiveSegment[] = {1224};
constexpr unsigned short kFunctionMode[] = {1060};
constexpr unsigned short kHop[] = {1225, 1226};
constexpr unsigned short kSync[] = {1049, 1050, 1051, 1052, 1053};
// The skew between the two channels (1003) belongs to the part: it is written with each
// channel's outputs, so both parts keep their own. Scripts that carry it among the common
// parameters still replay; there it reaches the channel selected last.
constexpr unsigned short kOutput[] = {1047, 1066, 1068, 1072, 1070, 1074, 1003};
constexpr unsigned short kCommon[] = {1286, 1004, 1005, 1006, 1007, 1008, 1009, 1015, 1218, 1000, 1001};

// Written in this order for each user channel. The same lists decide, through
// IsSetupScriptSetting, which commands a replay of SETUP.TXT accepts, so an id added here is both
// stored and recalled.
constexpr std::array<Section, 14> kChannelSections{{
    {"ARM Config:", kArm},
    {"TRIG Config:", kTrig},
    {"Freq-Raster Config:", kRaster},
    {"Marker Config:", kMarker},
    {"Standard-Wave Config:", kStdWave},
    {"Wave-Composer Config:", kComposer},
    {"Digital-Pulse Config:", kPulse},
    {"Pattern Generator Config:", kPattern},
    {"Modulations Config:", kModulation},
    {"Active Segment:", kActiveSegment},
    {"Function Mode:", kFunctionMode},
    {"HOP Config:", kHop},
    {"Sync Config:", kSync},
    {"Output Config:", kOutput},
}};

// Port settings, written once per pod port after that port is selected.
constexpr unsigned short kPodPort[] = {1197, 1196, 1199, 1206};
// Per-bit settings, queried and written once for each bit in the port's range.
constexpr unsigned short kPodBit[] = {1202, 1203, 1204, 1205};
// Written at the end of the pod block, after the pod selected before the store is selected again,
// so a replay ends on that pod.
constexpr unsigned short kPodSelect[] = {kIdPodPort};
// Inclusive bit ranges of the two pod ports: port 1 writes bits 1 to 14, port 2 bits 17 to 30.
constexpr std::array<std::array<int, 2>, 2> kPodBits{{{1, 14}, {17, 30}}};

// Closes the file: 101 when the close fails.
std::uint16_t CloseFile(File& file) {
  // Releasing first keeps the File owner from closing the stream a second time; the stream is
  // handed to fclose even when that call reports an error.
  std::FILE* f = file.release();
  return std::fclose(f) != 0 ? kRowSave : 0;
}

// The records of one translated line, in their order (parse errors among them).
std::vector<CEXE_CMD> Translated(const std::string& line) {
  TCQUEUEOF<CEXE_CMD> queue;
  CTRANSLATE_COMMAND::TranslateManager(std::string_view(line), &queue);
  std::vector<CEXE_CMD> records;
  while (queue.GetSize() != 0) {
    // Each record is copied out before Delete drops it from the queue, so the vector holds the
    // commands after the queue is gone.
    records.push_back(queue.ReadData());
    queue.Delete();
  }
  return records;
}

// What a stored file holds before it is replayed.
enum class ScriptShape { Empty, Cut, Complete };

// Reads a stored file's settings up to the one that closes what the store wrote: a file
// without it was cut, or is no file of its kind. Lines after it do not count. `closes` is
// asked once per setting, in the file's order.
template <typename Closes>
ScriptShape ReadScriptShape(std::FILE* file, Closes&& closes) {
  // anyText is judged on the raw bytes, so comment lines count as text: a file of comments alone,
  // such as a header with nothing after it, is Cut rather than Empty. Records that fail
  // validation, and queries, are passed over and never reach closes.
  char* raw = nullptr;
  std::size_t capacity = 0;
  // Frees the getline buffer on every exit, including the Fail raised by a read error.
  const std::unique_ptr<char*, void (*)(char**)> release(&raw, [](char** p) { std::free(*p); });
  bool anyText = false;
  for (;;) {
    const ssize_t got = ::getline(&raw, &capacity, file);
    if (got < 0) {
      if (std::ferror(file) != 0) Fail(kRowReadFile, __LINE__);
      break;
    }
    const std::string bytes(raw, static_cast<std::size_t>(got));
    if (bytes.find_first_not_of(" \t\r\n\v\f") != std::string::npos) anyText = true;
    // Built from the C string, so the line stops at an embedded NUL byte, while the text test
    // above saw the whole read.
    std::string line(raw);
    StringUtils::Trim(line);
    if (CStoreRecall::IsEmptyOrComment(line)) continue;
    for (const CEXE_CMD& cmd : Translated(line)) {
      if (ValidateParserCode(cmd.id) != 0 || cmd.IsQuery()) continue;
      if (closes(cmd.id)) return ScriptShape::Complete;
    }
  }
  return anyText ? ScriptShape::Cut : ScriptShape::Empty;
}

}  // namespace

// The filter a SETUP.TXT replay applies: the channel selection, every id of the channel sections,
// the common parameters and the pod settings. Any other command in the script is refused.
bool CStoreRecall::IsSetupScriptSetting(std::uint16_t id) {
  if (id == kIdSelectChannel) return true;
  for (const Section& s : kChannelSections) {
    if (ListsId(s.ids, id)) return true;
  }
  return ListsId(kCommon, id) || ListsId(kPodPort, id) || ListsId(kPodBit, id) || ListsId(kPodSelect, id);
}

bool CStoreRecall::IsStoredSetting(ReplayedFile file, std::uint16_t id) {
  return file == ReplayedFile::SequenceFile ? IsSequenceFileSetting(id) : IsSetupScriptSetting(id);
}

// Returns the command's short header as text, or an empty string when there is no parser table or
// the lookup fails; a line written then starts with its value alone.
std::string CStoreRecall::ShortHeader(unsigned short id) const {
  char header[kAnswerSize] = {};
  if (m_pInvParserTable == nullptr || !m_pInvParserTable->GetScpiCmdStr(id, header, sizeof header, true)) return {};
  return header;
}

// Stores each part's sequence tables, then for each of the part's two channels the modulation and
// pattern tables from the part's image slot (channels 3 and 4 both use index 1), and the setup
// script last. A failing step does not stop the rest; the returned row is the last nonzero one, or
// 0 when all succeeded.
std::uint16_t CStoreRecall::DoStoreConfig(CImageInstr& image, const std::string& date) {
  std::uint16_t result = 0;
  const auto keep = [&result](std::uint16_t row) {
    if (row != 0) result = row;
  };
  for (const auto& [part, first, second] : kParts) {
    keep(StoreSeqTables(part, image.m_seqInf[part], image.m_advSeqInf[part], date));
    for (const std::uint16_t channel : {first, second}) {
      keep(StoreModulatTables(channel, image.m_modulat[part], date));
      keep(StorePattTables(channel, image.m_patt[part], date));
    }
  }
  keep(StoreSetupScript(image, date));
  return result;
}

// Recalls in the store's order, with the script last. Replayed settings are set without hardware
// updates; the single update call afterwards applies them all, and its error is read back for the
// sender captured before that call.
std::uint16_t CStoreRecall::DoRecallConfig(CImageInstr& image) {
  std::uint16_t result = 0;
  const auto keep = [&result](std::uint16_t row) {
    if (row != 0) result = row;
  };
  for (const auto& [part, first, second] : kParts) {
    keep(RecallSeqTables(part));
    for (const std::uint16_t channel : {first, second}) {
      keep(RecallModulatTables(channel, image.m_modulat[part]));
      keep(RecallPattTables(channel, image.m_patt[part]));
    }
  }
  keep(RecallSetupScript());
  const sender_t sender = dev_GetCurrCmdSender();
  dev_SetAttributeEx(nullptr, true);  // the one hardware update of everything replayed
  keep(dev_GetLastCmdErr(sender));
  return result;
}

// Rewrites SETUP.TXT: a comment header, then for channels 1 to 4 a selection line followed by each
// section's queried values, the common parameters, the pod block when the digital option reads 1,
// and last the selection of the channel active at store time. That last line restores the active
// channel on replay and is the setting CheckRecallable needs to find before it calls the script
// complete. A Fail ends the store with its row, kRowStoreFailed by default.
std::uint16_t CStoreRecall::StoreSetupScript(CImageInstr& image, const std::string& date) {
  File file;
  return store_recall::Guarded("StoreSetupScript", kRowStoreFailed, [&]() -> std::uint16_t {
    // Read before any query, so the channel active when the store began is the one selected at the
    // end of the script.
    const std::uint16_t active = dev_GetActiveChannel();
    // Old copies are removed first, so a recall never finds an older SETUP.TXT beside the new one.
    if (const std::uint16_t r = CPathUtils::DeleteFilesFromDir(m_workDir, "SETUP\\.TXT"); r != 0) {
      Fail(r, __LINE__, "failed to delete old script-file.");
    }
    file.reset(std::fopen((StringUtils::MakeDirPath(m_workDir) + "SETUP.TXT").c_str(), "w"));
    if (!file) Fail(kRowOpen, __LINE__);
    std::FILE* f = file.get();
    char ident[kAnswerSize];
    std::snprintf(ident, sizeof ident, "%s %s ver: %s", "KAVOR", "RV5730D", "2.25");
    WriteOrFail(f, __LINE__,
                "\n################################################################\n# Setup Config Script\n"
                "# (each line is either comment line or SCPI command).\n#\n# Config parameters read from: %s\n"
                "# Storing date: %s\n################################################################\n\n",
                ident, date.c_str());
    const std::string select = ShortHeader(kIdSelectChannel);
    for (const auto& [part, first, second] : kParts) {
      for (const std::uint16_t channel : {first, second}) {
        WriteOrFail(f, __LINE__, "\n\n########### Configure Channel %u ###########\n\n", unsigned{channel});
        WriteOrFail(f, __LINE__, "%s %u\n", select.c_str(), unsigned{channel});
        for (const Section& s : kChannelSections) {
          if (const std::uint16_t r = WriteSetupScpiCmds(f, s.title, channel, s.ids.data(), s.ids.size()); r != 0) {
            Fail(r, __LINE__);
          }
        }
      }
    }
    // Common parameters are queried with channel 0 and written once, after all channels.
    if (const std::uint16_t r = WriteSetupScpiCmds(f, "Common Parameters:", 0, kCommon, std::size(kCommon)); r != 0) {
      Fail(r, __LINE__);
    }
    // A trouble of the pod section is logged there; the script goes on and succeeds.
    if (image.m_devOpts.GetDigDatOpt() == 1) WriteDigPodSetupScpiCmds(f, image.m_digitalPods);
    WriteOrFail(f, __LINE__, "\n\n########### Select Channel %u ###########\n\n", unsigned{active});
    WriteOrFail(f, __LINE__, "%s %u\n", select.c_str(), unsigned{active});
    WriteOrFail(f, __LINE__, "\n");
    // Closed explicitly, so a failing close turns into kRowSave.
    if (const std::uint16_t r = CloseFile(file); r != 0) Fail(r, __LINE__);
    return 0;
  });
}

// Writes a comment with the title (only when there are ids), then one "header answer" line per id
// queried on channel. A query that fails, is cut or answers N/A is logged as a warning and left
// out, so the script lacks that line but the store goes on; only a failed write stops the method
// and returns kRowWrite.
std::uint16_t CStoreRecall::WriteSetupScpiCmds(std::FILE* file, const char* title, unsigned short channel,
                                               const unsigned short* ids, unsigned long count) {
  const sender_t sender = dev_GetCurrCmdSender();
  if (title != nullptr && count != 0 && std::fprintf(file, "\n# %s\n", title) < 0) return kRowWrite;
  for (unsigned long i = 0; i < count; ++i) {
    const unsigned short id = ids[i];
    const std::string header = ShortHeader(id);
    char answer[kAnswerSize] = {};
    S_GetAttArgs query;
    query.cmdId = id;
    query.sender = sender;
    query.text = reinterpret_cast<signed char*>(answer);
    query.textSize = sizeof answer;
    std::uint16_t row = dev_GetAttributeEx(&query, channel);
    // The last byte is forced to NUL, so the length test below cannot run past the buffer.
    answer[sizeof answer - 1] = '\0';
    // An answer that fills the buffer may be cut: it is never stored.
    if (row == 0 && std::strlen(answer) >= sizeof answer - 1) row = kRowOverflow;
    if (row == 0 && std::strcmp(answer, "N/A") == 0) row = kRowNotApplicable;
    if (row == 0) {
      if (std::fprintf(file, "%s %s\n", header.c_str(), answer) < 0) {
        LOG_ERR("CStoreRecall::%s() (line %d) failed to query '%s' (attId=%u): %s.\n", "WriteSetupScpiCmds", __LINE__,
                header.c_str(), unsigned{id}, GetErrMsgStr(kRowWrite));
        return kRowWrite;
      }
    } else {
      LOG_WRN("CStoreRecall::%s() (line %d) failed to query '%s' (attId=%u): %s.\n", "WriteSetupScpiCmds", __LINE__,
              header.c_str(), unsigned{id}, GetErrMsgStr(row));
    }
  }
  return 0;
}

// Writes both pod ports: each port is selected (a return of 2 from selectPort counts as failure),
// its port settings are written, then the four bit settings for each bit of its range. Failures
// are recorded and the loop goes on, with the last row winning; only a failed bit comment returns
// at once. The pod selected before is restored and its port setting written last. A nonzero result
// is logged once, with the place where it was recorded.
std::uint16_t CStoreRecall::WriteDigPodSetupScpiCmds(std::FILE* file, CDigitalPodManag& pods) {
  std::uint16_t result = 0;
  const std::uint16_t remembered = pods.getSelectedPod();
  int failedLine = 0;
  for (std::uint16_t index = 0; index < 2; ++index) {
    if (pods.selectPort(index) == 2) {
      result = kRowAssertion;
      failedLine = __LINE__;
      continue;
    }
    char title[48];
    std::snprintf(title, sizeof title, "Digital-Pod Port %u Config:", unsigned{index} + 1u);
    if (const std::uint16_t r = WriteSetupScpiCmds(file, title, 1, kPodPort, std::size(kPodPort)); r != 0) {
      result = r;
      failedLine = __LINE__;
      continue;
    }
    const sender_t sender = dev_GetCurrCmdSender();
    for (int bit = kPodBits[index][0]; bit <= kPodBits[index][1]; ++bit) {
      if (std::fprintf(file, "# Output bit %d:\n", bit) < 0) {
        LOG_ERR("CStoreRecall::%s() (line=%d): %s.\n", "WriteDigPodSetupScpiCmds", __LINE__, GetErrMsgStr(kRowWrite));
        return kRowWrite;
      }
      for (const unsigned short id : kPodBit) {
        std::string header = ShortHeader(id);
        if (const std::size_t at = header.find(":BIT"); at != std::string::npos) {
          // The bit number goes right after the four characters of ":BIT": for bit 17, ":BIT" in
          // the header becomes ":BIT17"; a header without it is written unchanged.
          header.insert(at + 4, std::to_string(bit));
        }
        _ALL_TYPE_ value{};
        // The bit number reaches the query as the first byte of its single value.
        value.bytes[0] = static_cast<std::uint8_t>(bit);
        char answer[kAnswerSize] = {};
        S_GetAttArgs query;
        query.cmdId = id;
        query.sender = sender;
        query.values = &value;
        query.count = 1;
        query.text = reinterpret_cast<signed char*>(answer);
        query.textSize = sizeof answer;
        const std::uint16_t row = dev_GetAttributeEx(&query, 1);
        answer[sizeof answer - 1] = '\0';
        if (row == 0) {
          if (std::fprintf(file, "%s %s\n", header.c_str(), answer) < 0) {
            result = kRowWrite;
            failedLine = __LINE__;
          }
        } else {
          result = static_cast<std::uint16_t>(NormalizeErrCode(row));
          failedLine = __LINE__;
        }
      }
    }
  }
  // A failed restore of the pod selection is reported only when nothing failed before it.
  if (pods.selectPort(remembered) == 2 && result == 0) {
    result = kRowAssertion;
    failedLine = __LINE__;
  }
  if (const std::uint16_t r = WriteSetupScpiCmds(file, "Digital-Pod Port Select:", 1, kPodSelect, 1); r != 0) {
    result = r;
    failedLine = __LINE__;
  }
  if (result != 0) {
    LOG_ERR("CStoreRecall::%s() (line=%d): %s.\n", "WriteDigPodSetupScpiCmds", failedLine, GetErrMsgStr(result));
  }
  return result;
}

// Full path of the newest working-folder file that matches the pattern, as ordered by
// SortFilesByTime, or empty when none matches; count receives the number of matches either way. A
// listing error ends the call through Fail.
std::string CStoreRecall::NewestWorkFile(const char* pattern, std::size_t& count) {
  std::vector<std::string> files;
  if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, pattern, true, false, &files); r != 0) {
    Fail(r, __LINE__, "failed to list files in directory.");
  }
  count = files.size();
  if (files.empty()) return {};
  SortFilesByTime(m_workDir, files);
  return StringUtils::MakeDirPath(m_workDir) + files.front();
}

// Like NewestWorkFile, but lists with the third flag false and returns no count; CheckRecallable
// uses it to find a name that exists and then tests with GetFileState whether it is a file.
std::string CStoreRecall::NewestWorkEntry(const char* pattern) {
  std::vector<std::string> entries;
  if (const std::uint16_t r = CPathUtils::ListFilesInDir(m_workDir, pattern, false, false, &entries); r != 0) {
    Fail(r, __LINE__, "failed to list files in directory.");
  }
  if (entries.empty()) return {};
  SortFilesByTime(m_workDir, entries);
  return StringUtils::MakeDirPath(m_workDir) + entries.front();
}

// Decides before a recall whether the cell's stored files are whole. INFO.TXT is checked first;
// SETUP.TXT and the sequence files are checked only when bit 0 of option is set. Each refusal is
// logged with the file and cellName and returns kRowNotFound; a failed open or read goes through
// Guarded, kRowRestoreFailed by default.
std::uint16_t CStoreRecall::CheckRecallable(strcOpt_t option, const InfoFileSeen& seen, const std::string& cellName) {
  const auto refuse = [&](const std::string& file, const char* why) -> std::uint16_t {
    LOG_ERR("CStoreRecall::%s() (line %d): %s of %s %s: the cell is not recalled.\n", "CheckRecallable", __LINE__,
            file.c_str(), cellName.c_str(), why);
    return kRowNotFound;
  };
  // A stored file that is there: a file, with text, that holds the setting closing what
  // the store wrote into it.
  const auto checkFile = [&](const std::string& path, const std::string& name, auto&& closes,
                             const char* cut) -> std::uint16_t {
    if (CPathUtils::GetFileState(path, CPathUtils::FS_FILE) == 0) return refuse(name, "is no file");
    File file(std::fopen(path.c_str(), "r"));
    if (!file) Fail(kRowOpen, __LINE__, path.c_str());
    switch (ReadScriptShape(file.get(), closes)) {
      case ScriptShape::Empty: return refuse(name, "is empty");
      case ScriptShape::Cut: return refuse(name, cut);
      case ScriptShape::Complete: return 0;
    }
    return 0;
  };
  return store_recall::Guarded("CheckRecallable", kRowRestoreFailed, [&]() -> std::uint16_t {
    // The info file: none at all gives the defaults; one that is there names what the
    // store wrote.
    if (!seen.file && !NewestWorkEntry("INFO\\.TXT").empty()) return refuse("INFO.TXT", "is no file");
    if (seen.file && !seen.dataType) return refuse("INFO.TXT", "names no DATA_TYPE");
    if (seen.file && !seen.waveFormat) return refuse("INFO.TXT", "names no WAVE_DATA_FORMAT");
    // With bit 0 of option clear, only the info file matters.
    if ((option & 1) == 0) return 0;
    const std::string script = NewestWorkEntry("SETUP\\.TXT");
    if (script.empty()) {
      // A missing script is refused only when an info file was read and its data type has bit 0
      // set; without an info file, a missing script passes.
      if (seen.file && (m_archiveInfo.dataType & 1) != 0) return refuse("SETUP.TXT", "is missing");
    } else {
      // The script ends with the channel selection after the common parameters (whose
      // first line is the power-up mode).
      bool commonSeen = false;
      // Channel selections before the power-up mode are the per-channel ones and do not close the
      // script. Example: select 1 … select 4 …, power-up mode …, select 2 is Complete at that
      // final select 2; a file cut before it is Cut.
      const auto closesScript = [&commonSeen](std::uint16_t id) {
        if (id == kIdPowerUpMode) commonSeen = true;
        return id == kIdSelectChannel && commonSeen;
      };
      if (const std::uint16_t r = checkFile(script, "SETUP.TXT", closesScript, "ends before its closing channel selection");
          r != 0) {
        return r;
      }
    }
    // The sequence files: a part's file, where there is one, reaches its advanced table
    // (written after the 1000 sequences, also when every table is empty).
    for (const auto& channels : kParts) {
      // The first entry of each kParts row is the part index.
      const std::uint16_t part = channels[0];
      const std::string path = NewestWorkEntry(SeqFilePattern(part).c_str());
      if (path.empty()) continue;
      // The plain file name, used only in the refusal message.
      const std::string name = "SEQ" + std::to_string(part + 1) + ".TXT";
      if (const std::uint16_t r = checkFile(path, name, ClosesSequenceFile, "ends before its advanced-sequence table");
          r != 0) {
        return r;
      }
    }
    return 0;
  });
}

// Replays every line of an open file in order and returns the last nonzero row, or 0 when every
// line succeeded; a failed line does not stop the rest. m_stepsKeepTheirNumbers starts false for
// each file and is set by the kStepsKeepTheirNumbers line, which counts only in sequence files and
// is tested before the comment skip.
std::uint16_t CStoreRecall::ReplayLines(std::FILE* file, ReplayedFile kind) {
  std::uint16_t result = 0;
  m_stepsKeepTheirNumbers = false;
  char* raw = nullptr;
  std::size_t capacity = 0;
  const std::unique_ptr<char*, void (*)(char**)> release(&raw, [](char** p) { std::free(*p); });
  for (;;) {
    if (::getline(&raw, &capacity, file) < 0) {
      if (std::ferror(file) != 0) Fail(kRowReadFile, __LINE__);
      break;
    }
    std::string line(raw);
    StringUtils::Trim(line);
    if (kind == ReplayedFile::SequenceFile && line == kStepsKeepTheirNumbers) {
      m_stepsKeepTheirNumbers = true;
      continue;
    }
    if (IsEmptyOrComment(line)) continue;
    if (const std::uint16_t r = ParseAndRecallScpiCmd(line, kind); r != 0) result = r;
  }
  return result;
}

// Replays the newest SETUP.TXT. No script is not an error and returns 0; the file is closed before
// the replay's row is returned.
std::uint16_t CStoreRecall::RecallSetupScript() {
  File file;
  return store_recall::Guarded("RecallSetupScript", kRowRestoreFailed, [&]() -> std::uint16_t {
    std::size_t count = 0;
    const std::string path = NewestWorkFile("SETUP\\.TXT", count);
    if (path.empty()) return 0;
    file.reset(std::fopen(path.c_str(), "r"));
    if (!file) Fail(kRowOpen, __LINE__);
    const std::uint16_t result = ReplayLines(file.get(), ReplayedFile::SetupScript);
    file.reset();
    return result;
  });
}

// Translates the line and checks every record before any is set: a parse error, a query or an id
// that IsStoredSetting rejects for this kind of file skips the whole line and returns that row.
// Otherwise each setting is set without a hardware update, and the last failing row is returned
// while the others still run.
std::uint16_t CStoreRecall::ParseAndRecallScpiCmd(const std::string& line, ReplayedFile file) {
  const sender_t sender = dev_GetCurrCmdSender();
  std::vector<CEXE_CMD> settings;
  std::uint16_t skipped = 0;
  for (CEXE_CMD& cmd : Translated(line)) {
    std::uint16_t r = ValidateParserCode(cmd.id);
    // Only the settings that a store writes into this kind of file are run: a query, or
    // any other command (identity data, the network, a store of its own), skips the line.
    if (r == 0 && (cmd.IsQuery() || !IsStoredSetting(file, cmd.id))) r = kRowRestoreFailed;
    if (r != 0) {
      LOG_ERR("CStoreRecall::%s() (line %d) failed to parse: \"%s\": %s\n", "ParseAndRecallScpiCmd", __LINE__,
              line.c_str(), GetErrMsgStr(r));
      skipped = r;
      continue;
    }
    if (file == ReplayedFile::SequenceFile) {
      // A sequence selection or an advanced-table delete starts a new step list, so one list's
      // marker never carries into the next; the store writes the marker after that command.
      if (BeginsStepList(cmd.id)) m_stepsKeepTheirNumbers = false;
      // The step lines carry 0-based indices (index i is step i + 1), or the numbers
      // themselves behind the comment that says so.
      if (IsStepLine(cmd.id) && !m_stepsKeepTheirNumbers && cmd.arg[0].usVal != 0xFFFF) ++cmd.arg[0].usVal;
    }
    settings.push_back(std::move(cmd));
  }
  if (skipped != 0) return skipped;
  std::uint16_t last = 0;
  for (const CEXE_CMD& cmd : settings) {
    S_SetAttArgs setting;
    setting.cmdId = cmd.id;
    setting.sender = sender;
    setting.values = cmd.arg.data();
    // Every argument slot is passed, whatever number of arguments the command takes.
    setting.count = CEXE_CMD::kMaxArgs;
    if (const std::uint16_t r = dev_SetAttributeEx(&setting, false); r != 0) {
      LOG_ERR("CStoreRecall::%s() (line %d) failed to set attribute: \"%s\": %s\n", "ParseAndRecallScpiCmd", __LINE__,
              line.c_str(), GetErrMsgStr(r));
      last = r;
    }
  }
  return last;
}
