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
#include <string>
#include <vector>

#include "firmware/instrument/DevAttArgs.h"
#include "firmware/storage/IProgressMonitor.h"
#include "firmware/storage/SetupArchiveInfo.h"
#include "firmware/waveunits/CWavSampConv.h"

class CImageInstr;
class CInvParserTable;
class CDigitalPodManag;
class CseqInf;
class CadvSeqInf;
class ILogger;

class CStoreRecall : private CWavSampConv {
 public:
  static constexpr const char* kInternalRoot = "/media/storage/BACKUP/";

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
  std::uint16_t ReadArchiveInfo(SetupArchiveInfo& info);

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
  static bool m_bFirstTimeInitialized;

 private:
  static inline bool s_durable = true;

 public:

 protected:
  // Content of an archive (the setup script, sequence and table files, the waveform
  // files), written and read in the working folder.
  std::uint32_t CalcWaveLenToStore(CImageInstr& image);
  std::uint32_t CalcWaveLenToRecall(CImageInstr& image);
  std::uint16_t DoStoreWave(CImageInstr& image, const std::string& date);
  std::uint16_t DoStoreConfig(CImageInstr& image, const std::string& date);
  std::uint16_t DoRecallWave(CImageInstr& image);
  std::uint16_t DoRecallConfig(CImageInstr& image);
  void ResetWave(CImageInstr& image);

  // The configuration: the setup script "SETUP.TXT" (SCPI settings read through the
  // device API and replayed through the translator) and the sequence files "SEQ<n>.TXT".
  std::uint16_t StoreSetupScript(CImageInstr& image, const std::string& date);
  // One section: a "# title" line, then "HEADER answer" per id whose query on `channel`
  // (0: the active one) succeeds and does not answer "N/A".
  std::uint16_t WriteSetupScpiCmds(std::FILE* file, const char* title, unsigned short channel,
                                   const unsigned short* ids, unsigned long count);
  std::uint16_t WriteDigPodSetupScpiCmds(std::FILE* file, CDigitalPodManag& pods);
  std::uint16_t RecallSetupScript();
  // Translates one line and runs its commands without hardware update: the row of the
  // last command that failed to parse or to set.
  std::uint16_t ParseAndRecallScpiCmd(const std::string& line);
  std::uint16_t StoreSeqTables(unsigned short part, const CseqInf& seq, const CadvSeqInf& advSeq,
                               const std::string& date);
  std::uint16_t RecallSeqTables(unsigned short part);
  std::uint16_t SelectActChan(unsigned short channel, sender_t sender, bool update);
  // The pattern and modulation table files of a channel.
  std::uint16_t StoreModulatTables(unsigned short channel, const std::string& date) const;
  std::uint16_t StorePattTables(unsigned short channel, const std::string& date) const;
  std::uint16_t RecallModulatTables(unsigned short channel);
  std::uint16_t RecallPattTables(unsigned short channel);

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
  // 116 while a content reader of `option` does not exist, checked before anything is
  // reset; 0 when the archive needs none.
  std::uint16_t RecallContentMissing(strcOpt_t option);
  // The newest file of the working folder whose whole name matches `pattern` (any letter
  // case): its host path, empty when there is none; `count` the number found.
  std::string NewestWorkFile(const char* pattern, std::size_t& count);
  // Replays the lines of an open script: the row of the last failing line.
  std::uint16_t ReplayLines(std::FILE* file);
  // The short header of a command id ("" for an unknown id).
  std::string ShortHeader(unsigned short id) const;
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
};
