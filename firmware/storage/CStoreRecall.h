#pragma once
// The setup archive operations: a setup is stored into the archive folder "SETUP<cell>"
// of a target (the internal storage "/media/storage/BACKUP/" or the USB drive
// "/media/disk/"), restored from it, deleted, and an archive's info is read. The frame
// chooses and prepares the folders, takes the archive lock (a try-lock: an operation
// entered during another returns 119) and the LAN access lock, checks the free space,
// reports to an optional progress monitor, writes and reads "INFO.TXT", and calls the
// content writers and readers in a fixed order.
//
// A store builds the new archive in a working folder below the target's "TEMP/" and
// changes the cell in one step (an exchange of the two folders, or two renames through
// "TEMP/SETUP<cell>.old" that the next operation finishes): a store cut at any moment
// leaves the old archive or the new one complete.
//
// Paths are instrument paths (ending in '/'); they are resolved under the instrument
// root before any file is touched. Results are error rows (0 success).
#include <sys/statfs.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "firmware/foundation/CFwTblBuff.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/DevAttArgs.h"
#include "firmware/storage/IProgressMonitor.h"
#include "firmware/storage/SetupArchiveInfo.h"
#include "firmware/waveunits/CWavSampConv.h"

class CImageInstr;
class CsegInf;
class IDwlAdapter;
class CInvParserTable;
class CDigitalPodManag;
class CWavGenUnit;
class CseqInf;
class CadvSeqInf;
class ILogger;

class CStoreRecall : private CWavSampConv {
 public:
  static constexpr const char* kInternalRoot = "/media/storage/BACKUP/";
  // A sequence file's step lines carry each step's 0-based index (its number less one).
  // Behind this comment line, up to the next list, they carry the step numbers themselves:
  // a list that numbers a step 0 (a downloaded table does) has no index for that step.
  static constexpr std::string_view kStepsKeepTheirNumbers = "# The steps below keep their numbers.";

  CStoreRecall();
  ~CStoreRecall() override;
  CStoreRecall(const CStoreRecall&) = delete;
  CStoreRecall& operator=(const CStoreRecall&) = delete;

  std::uint16_t Store(CImageInstr& image, strcOpt_t option, const char* path, unsigned short cell,
                      IProgressMonitor* monitor);
  std::uint16_t Restore(CImageInstr& image, strcOpt_t option, const char* path, unsigned short cell,
                        IProgressMonitor* monitor);
  std::uint16_t DeleteSetupArchive(const char* path, unsigned short cell, IProgressMonitor* monitor);
  std::uint16_t ReadSetupArchiveInfo(const char* path, unsigned short cell, SetupArchiveInfo& info,
                                     IProgressMonitor* monitor);
  // Once per process: the backup root's name, stale wave files, the internal TEMP.
  std::uint16_t Init(ILogger* logger);
  // Empties the internal temporary folder; 119 while an operation runs.
  std::uint16_t Reset();
  void ResetConfig(CImageInstr& image);

  static bool IsEmptyOrComment(const std::string& line);
  // Newest first (by modification time, then by name); names that cannot be examined last.
  static void SortFilesByTime(const std::string& hostDir, std::vector<std::string>& names);
  static const char* GetTempDirPath() { return "/media/storage/BACKUP/TEMP/"; }
  static bool IsInInternUsb(const char* path);
  static bool IsInExternUsb(const char* path);

  std::uint16_t CreateTempDir(const char* base, bool clearFirst);
  std::uint16_t ClearInternTempDir(bool create);
  std::uint16_t DeleteTempDir(const char* base);
  std::uint16_t ValidateArchivDir(const char* path);
  std::uint16_t StoreSetupArchive(const char* srcDir, const char* dstDir, const char* name);
  // Unpacks (safely) or copies the newest candidate `name` of srcDir into dstDir.
  std::uint16_t ExtractSetupArchive(const char* srcDir, const char* name, const char* dstDir, std::string& found);

  std::uint16_t WriteArchiveInfo(const SetupArchiveInfo& info, const char* name, const char* date);
  // What the reading of the info file found: whether a file was read, and which of the
  // two lines that every store writes (the content and the sample format) it held.
  struct InfoFileSeen {
    bool file = false;
    bool dataType = false;
    bool waveFormat = false;
  };
  std::uint16_t ReadArchiveInfo(SetupArchiveInfo& info, InfoFileSeen* seen = nullptr);

  // Finishes a cell change that a store left half done, below the target's host folder:
  // "TEMP/SETUP<n>.old" whose "SETUP<n>" is missing goes back.
  static void RecoverCells(const std::string& hostTarget);

  // Test seams: the file-system figures of the free-space check (null: statfs), and a
  // writer that stands for the content of a store in the working folder (null: the
  // content writers).
  using StatfsFn = int (*)(const char* path, struct statfs* fs);
  static void setStatfsForTest(StatfsFn fn);
  // Whether files and folders are synced to the storage (tests of the renames turn it
  // off to run quickly; a killed process loses nothing either way).
  static void setDurableForTest(bool durable) { s_durable = durable; }
  static bool durable() { return s_durable; }
  using ContentWriterFn = std::function<std::uint16_t(const std::string& workDir)>;
  void setContentWriterForTest(ContentWriterFn fn) { m_contentWriter = std::move(fn); }

  // The working folder of the last operation (host path).
  const std::string& workDir() const { return m_workDir; }
  // The folder that the content writers and readers use outside an operation.
  void setWorkDirForTest(std::string hostDir) { m_workDir = std::move(hostDir); }
  static bool m_bFirstTimeInitialized;

 private:
  static inline bool s_durable = true;

 public:

 protected:
  // Content of an archive (the setup script, sequence and table files, the waveform
  // files), written and read in the working folder.
  std::uint32_t CalcWaveLenToStore(const CImageInstr& image) const;
  std::uint32_t CalcWaveLenToRecall(const CImageInstr& image) const;
  std::uint16_t DoStoreWave(CImageInstr& image, const std::string& date);
  std::uint16_t DoStoreConfig(CImageInstr& image, const std::string& date);
  std::uint16_t DoRecallWave(CImageInstr& image);
  std::uint16_t DoRecallConfig(CImageInstr& image);
  void ResetWave(CImageInstr& image);

  // The waveform files: "W%05dC%d.WAV" per user segment and channel, one 16-bit word per
  // point in the archive's sample format; "D%05d.WAV" per segment of the digital data.
  // Segment numbers are internal (user number + 2) unless said otherwise.
  struct filesPairInf_t {
    std::uint32_t segNum;    // user number, as the file names give it
    std::uint32_t fileIdx0;  // in the first channel's sorted names, kNoWavFile when none
    std::uint32_t fileIdx1;  // in the second channel's
  };
  static constexpr std::uint32_t kNoWavFile = 0xFFFFFFFF;
  // Per channel pair: instrument part, first channel, second channel.
  static constexpr std::uint16_t chanPairTbl[2][3] = {{0, 1, 2}, {1, 3, 4}};

  std::uint16_t StoreSegments(std::uint16_t part, const CsegInf& segs, IDwlAdapter& adapter);
  std::uint16_t DoStoreSegment(std::uint16_t part, std::uint16_t seg, std::uint32_t len, std::uint16_t* buf,
                               std::uint32_t bufLen, const char* file0, const char* file1, IDwlAdapter& adapter);
  // The digital memory cannot be read back: no D file is written (old ones are removed).
  std::uint16_t StoreDigSegs(const CsegInf& segs);
  std::uint16_t FindWavFiles(std::uint16_t part, std::vector<std::string>& names0, std::vector<std::string>& names1,
                             std::vector<filesPairInf_t>& pairs) const;
  // The decimal number at `pos` of a file name, 0xFFFFFFFF when no digit stands there;
  // a number too long for 32 bits saturates at 0xFFFFFFFE.
  static std::uint32_t GetSegNumOfWavFile(const char* name, std::uint32_t pos);
  std::uint16_t RecallSegments(std::uint16_t part, CImageInstr& image);
  std::uint16_t LoadSegDatFromWavFile(std::uint16_t part, IDwlAdapter& adapter, std::uint32_t seg, const char* name0,
                                      const char* name1, std::uint16_t* buf, std::uint32_t bufLen);
  std::uint16_t RecallDigSegs(IDwlAdapter& adapter);
  std::uint16_t LoadSegDatFromDigFile(IDwlAdapter& adapter, std::uint32_t seg, const char* name, std::uint16_t* buf,
                                      std::uint32_t bufLen);
  // In place: memory words to the archive's format, and back.
  void ConvWavPtsToUsrFmt(std::uint16_t* words, std::uint32_t count) const;
  void ConvUsrDatToWavPts(std::uint16_t* words, std::uint32_t count) const;
  // The wave work done so far as a percentage of the total (nothing without a total):
  // false when the operation has been cancelled.
  bool ReportWaveProg();

  // The configuration: the setup script "SETUP.TXT" (SCPI settings read through the
  // device API and replayed through the translator) and the sequence files "SEQ<n>.TXT".
  std::uint16_t StoreSetupScript(CImageInstr& image, const std::string& date);
  // One section: a "# title" line, then "HEADER answer" per id whose query on `channel`
  // (0: the active one) succeeds and does not answer "N/A".
  std::uint16_t WriteSetupScpiCmds(std::FILE* file, const char* title, unsigned short channel,
                                   const unsigned short* ids, unsigned long count);
  std::uint16_t WriteDigPodSetupScpiCmds(std::FILE* file, CDigitalPodManag& pods);
  std::uint16_t RecallSetupScript();
  // The files whose lines are replayed. A file is outside input (a cell on a USB stick
  // can be edited anywhere): its lines run only when they hold the settings that a store
  // writes into a file of its kind.
  enum class ReplayedFile { SetupScript, SequenceFile };
  static bool IsStoredSetting(ReplayedFile file, std::uint16_t id);
  static bool IsSetupScriptSetting(std::uint16_t id);
  static bool IsSequenceFileSetting(std::uint16_t id);
  // A step line of a sequence file (a sequence's or the advanced table's), and the lines
  // that begin a list of them (a sequence's selection, the advanced table's deletion).
  static bool IsStepLine(std::uint16_t id);
  // The pattern of a part's sequence file name ("SEQ<part + 1>.TXT"), and the setting that
  // closes a whole one: the deletion of the advanced table, written after the sequences.
  static std::string SeqFilePattern(unsigned short part);
  static bool ClosesSequenceFile(std::uint16_t id);
  static bool BeginsStepList(std::uint16_t id);
  // Translates one line and runs its commands without hardware update: the row of the
  // last command that failed to set. A line that does not parse, or holds anything but
  // settings that a store writes into `file`, is skipped whole: the row of its parse
  // error, or 91 for a command that the file cannot hold. A step line of a sequence file
  // carries the step's 0-based index and defines the step of that index plus one, or,
  // behind `kStepsKeepTheirNumbers`, the step number itself.
  std::uint16_t ParseAndRecallScpiCmd(const std::string& line, ReplayedFile file = ReplayedFile::SetupScript);
  // Whether the archive in the working folder can be recalled with `option`, checked
  // before anything changes: an info file that is present is a file that names the
  // content and the sample format; the setup script of a configuration is a complete
  // script (it ends with the channel selection after the common parameters), and is
  // present when the info file names a configuration; a sequence file that is present is
  // a file that reaches its advanced table. 0, or row 43 with a log line naming the cell,
  // the file and what is wrong with it.
  std::uint16_t CheckRecallable(strcOpt_t option, const InfoFileSeen& seen, const std::string& cellName);
  std::uint16_t StoreSeqTables(unsigned short part, const CseqInf& seq, const CadvSeqInf& advSeq,
                               const std::string& date);
  std::uint16_t RecallSeqTables(unsigned short part);
  std::uint16_t SelectActChan(unsigned short channel, sender_t sender, bool update);
  // The pattern and modulation table files of a channel (1 to 4), "<name>_<kind><channel>.TXT",
  // through the generator unit of the channel's part. The row of the last table that failed.
  std::uint16_t StoreModulatTables(unsigned short channel, CWavGenUnit& unit, const std::string& date) const;
  std::uint16_t StorePattTables(unsigned short channel, CWavGenUnit& unit, const std::string& date) const;
  std::uint16_t RecallModulatTables(unsigned short channel, CWavGenUnit& unit);
  std::uint16_t RecallPattTables(unsigned short channel, CWavGenUnit& unit);

  // One table file: path, table name for the header, store date, the rows in the layout of
  // the kind and their count.
  using TblWriter = std::uint16_t (CStoreRecall::*)(const std::string&, const std::string&, const std::string&,
                                                    const void*, unsigned long) const;
  // One table file into the buffer, sized for the type and the rows read (their count out).
  using TblReader = std::uint16_t (CStoreRecall::*)(const std::string&, DataDownloadType, CFwTblBuff&,
                                                    unsigned long&) const;
  struct tblFilesInf_t {
    const char* name;
    const char* kind;
    DataDownloadType dataType;
    TblReader read;
    TblWriter write;
  };
  static const tblFilesInf_t pattTablesFilesInfo_[3];
  static const tblFilesInf_t modTablesFilesInfo_[10];

  std::uint16_t WriteCompPattTbl(const std::string& path, const std::string& name, const std::string& date,
                                 const void* rows, unsigned long count) const;
  std::uint16_t WriteMLPattTbl(const std::string& path, const std::string& name, const std::string& date,
                               const void* rows, unsigned long count) const;
  std::uint16_t WriteSKSymbolsList(const std::string& path, const std::string& name, const std::string& date,
                                   const void* rows, unsigned long count) const;
  std::uint16_t WriteFixDwtmHopData(const std::string& path, const std::string& name, const std::string& date,
                                    const void* rows, unsigned long count) const;
  std::uint16_t WriteVarDwtmHopData(const std::string& path, const std::string& name, const std::string& date,
                                    const void* rows, unsigned long count) const;
  std::uint16_t WriteNpskUsrTbl(const std::string& path, const std::string& name, const std::string& date,
                                const void* rows, unsigned long count) const;
  std::uint16_t WriteNqamUsrTbl(const std::string& path, const std::string& name, const std::string& date,
                                const void* rows, unsigned long count) const;
  std::uint16_t ReadCompPattTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                unsigned long& count) const;
  std::uint16_t ReadMLPattTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                              unsigned long& count) const;
  std::uint16_t ReadSKSymbolsList(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                  unsigned long& count) const;
  std::uint16_t ReadFixDwtmHopData(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                   unsigned long& count) const;
  std::uint16_t ReadVarDwtmHopData(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                                   unsigned long& count) const;
  std::uint16_t ReadNpskUsrTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                               unsigned long& count) const;
  std::uint16_t ReadNqamUsrTbl(const std::string& path, DataDownloadType type, CFwTblBuff& buffer,
                               unsigned long& count) const;

  bool ReportOprStart(std::int32_t type, strcOpt_t option, unsigned short cell);
  bool ReportOprSubProc(double start, double end);
  bool ReportSubProcProg(double percent);
  bool ReportOprErr(std::uint16_t row);
  bool ReportOprEnd();
  bool IsCanceled();

 private:
  // The candidates of `name` in the host folder: entries named `name`, then files named
  // `name`.TGZ, letter case ignored.
  static std::uint16_t ListCandidates(const std::string& hostDir, const std::string& name,
                                      std::vector<std::string>* found);
  // The common frame of the four operations.
  template <typename Body>
  std::uint16_t Frame(const char* opName, std::uint16_t defaultRow, IProgressMonitor* monitor, Body&& body);
  // The content of `option` written into the working folder.
  std::uint16_t StoreContent(CImageInstr& image, strcOpt_t option, const std::string& date);
  // The newest file of the working folder whose whole name matches `pattern` (any letter
  // case): its host path, empty when there is none; `count` the number found.
  std::string NewestWorkFile(const char* pattern, std::size_t& count);
  // Replays the lines of an open script: the row of the last failing line.
  std::uint16_t ReplayLines(std::FILE* file, ReplayedFile kind);
  // The newest entry of the working folder, file or folder, whose whole name matches
  // `pattern` (any letter case): its host path, empty when there is none.
  std::string NewestWorkEntry(const char* pattern);
  // The short header of a command id ("" for an unknown id).
  std::string ShortHeader(unsigned short id) const;
  // The table drivers over one descriptor array.
  std::uint16_t StoreTables(const char* driver, std::span<const tblFilesInf_t> infos, unsigned short channel,
                            CWavGenUnit& unit, const std::string& date) const;
  std::uint16_t RecallTables(const char* driver, std::span<const tblFilesInf_t> infos, unsigned short channel,
                             CWavGenUnit& unit);
  // Puts the working folder in place of the cell's archive in one step.
  static void ReplaceCell(const std::string& work, const std::string& hostTarget, const std::string& name);

  std::string m_workDir;
  const CInvParserTable* m_pInvParserTable = nullptr;
  SetupArchiveInfo m_archiveInfo;
  std::mutex m_archiveLock;
  IProgressMonitor* m_pMonitor = nullptr;
  std::uint32_t m_waveBytesTotal = 0;
  std::uint32_t m_waveBytesDone = 0;
  ILogger* m_pLogger = nullptr;
  ContentWriterFn m_contentWriter;
  bool m_stepsKeepTheirNumbers = false;  // while a sequence file is replayed
};
