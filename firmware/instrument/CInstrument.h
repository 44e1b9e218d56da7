#pragma once
// The command executor: runs the commands of remote messages, of the front panel and of
// a coupled instrument against the instrument image, keeps one error queue per sender
// and ends every message with one hardware update.
//
// Threads: everything runs on the main thread, except that remote interfaces append
// error rows from their own threads (AddErrorFor); the two error queues are therefore
// guarded by a mutex of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "firmware/foundation/CErrBuff.h"
#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/TCQUEUEOF.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/DevAttArgs.h"
#include "firmware/instrument/E_DatSrc.h"
#include "firmware/instrument/IFuncModeUnits.h"
#include "firmware/instrument/S_TblArgs.h"
#include "firmware/instrument/SUPDATE_FLAG.h"
#include "firmware/instrument/fastCmd.h"
#include "firmware/scpi/CQualifiersActions.h"


class CInstrument : public IDwlArbMem {
 public:
  // ---- records --------------------------------------------------------------------------
  // Front-panel settings kept by the executor.
  struct StDevGuiInfo {
    StDevGuiInfo() { Reset(); }
    virtual ~StDevGuiInfo() = default;
    void Reset() {
      hUnit = 1;
      dPodRdOffset = 0;
    }
    std::uint32_t hUnit;         // horizontal unit, 1 or 2
    std::uint32_t dPodRdOffset;  // read offset of the pattern editor's pod data
  };

  // Pending data-transfer parameters.
  struct StDwlDatParms {
    StDwlDatParms() { Reset(); }
    void Reset() {
      type = DDT_NONE;
      mode = DAT_SRC_PC;
    }
    DataDownloadType type;
    E_DatSrc mode;
  };

  // Collects the answers of one message in the caller's buffer.
  class QueryResp {
   public:
    QueryResp() = default;
    QueryResp(signed char* buf, std::uint32_t size) { Open(buf, size); }
    void Open(signed char* buf, std::uint32_t size);
    void Reset();
    std::uint32_t Left() const { return m_len < m_size ? m_size - m_len : 0; }
    signed char* WrPtr() const { return m_buf != nullptr ? m_buf + m_len : nullptr; }
    void Close();

    signed char* m_buf = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_len = 0;
    std::uint32_t m_count = 0;  // answers written
  };

  // ---- seams of parts that other modules provide ----------------------------------------
  // The serial number (EEPROM double word 0); nullopt while no EEPROM can be read.
  using SerialReaderFn = std::function<std::optional<std::uint32_t>()>;
  // The options texts of the EEPROM (memory size, digital board); nullopt while the
  // option fields cannot be read.
  struct OptionTexts {
    std::string memSize;
    std::string digitalBoard;
  };
  using OptionsReaderFn = std::function<std::optional<OptionTexts>()>;
  // The moment the firmware was built, as "Dec 16 2019 18:40:02".
  using BuildTimeFn = std::function<const char*()>;
  // Looks at a part's requests as each pass of the hardware update begins.
  using UpdatePassWatcherFn = std::function<void(std::uint16_t part, SUPDATE_FLAG& flags)>;

  // Longest number of update passes of one part before the update gives up: every
  // request bit once, plus the requests that other passes may raise.
  static constexpr int kMaxUpdatePasses = 64 + 16;

  CInstrument();
  ~CInstrument() override;
  CInstrument(const CInstrument&) = delete;
  CInstrument& operator=(const CInstrument&) = delete;

  // Empties the error queues and update requests, initialises the image, runs one
  // hardware update. `rebuildStdWaves` asks for the standard waveforms to be rebuilt.
  void init(bool rebuildStdWaves);

  // ---- errors and senders ---------------------------------------------------------------
  // Appends a row to the current sender's queue and tells the status registers.
  void AddError(long row);
  // The same for a given sender (remote interfaces report on their own threads).
  void AddErrorFor(sender_t sender, long row);
  // Appends the row unless it is the queue's last-added row already (one check and
  // append under the queue lock, so a burst from several threads leaves one row).
  // True when the row was appended.
  bool AddErrorForOnce(sender_t sender, long row);
  std::uint16_t GetLastAddedError() const;
  std::uint16_t GetLastCmdError(sender_t sender) const;
  sender_t GetCurrCmdSender() const { return m_currSender; }
  // Number of rows queued for a sender.
  int GetErrorCount(sender_t sender) const;

  // ---- update requests ------------------------------------------------------------------
  void resetUpdateFlags();
  SUPDATE_FLAG& updateFlag(std::uint16_t part) { return m_updFlag[part & 1u]; }
  const SUPDATE_FLAG& updateFlag(std::uint16_t part) const { return m_updFlag[part & 1u]; }
  // Every request pending at the start of a hardware update since the last
  // resetUpdateFlags(), with those pending now: what the settings asked of the hardware.
  SUPDATE_FLAG requestsSinceReset(std::uint16_t part) const;
  // Standard-waveform rebuild and both amplitude/offset requests in both parts.
  void SetStdWaveUpdateFlags();
  // The image initialised again under the LAN access lock, then the standard-waveform
  // requests (the reset without the dummy wave: option changes, end of calibration).
  void reinitImage();
  // The requests after a setup recall, in both parts, and the clock and reference rewrite.
  void SetUpdateFlagsAfterRecall();

  // ---- doors ----------------------------------------------------------------------------
  // Executes and empties a command queue as the remote sender. 0, or the last non-zero
  // result of a data-file command.
  std::int32_t getSetAttribute(TCQUEUEOF<CEXE_CMD>& queue, signed char* answer,
                               std::uint32_t size, std::uint8_t flag, std::uint16_t* lastError);
  // Runs one query and appends its answer to `resp`.
  void getAttribute(const CEXE_CMD& cmd, QueryResp& resp);
  // One front-panel setting (and the hardware update unless `noUpdate`): the last row
  // added to the sender's queue during the call.
  std::uint16_t SetAttribute(const S_SetAttArgs* args, bool noUpdate);
  // One front-panel query for a user channel (0xFFFF: the active one).
  std::uint16_t GetAttribute(S_GetAttArgs* args, std::uint16_t channel);
  // Performs the pending update requests of both parts.
  void updateHw();

  // ---- one command ----------------------------------------------------------------------
  void doCommand(CEXE_CMD cmd);
  // Writes the answer of one query; returns the count of characters written.
  std::int32_t doQuery(CEXE_CMD cmd, signed char* buf, std::uint32_t len, S_GenAtt* atts,
                       std::uint8_t nAtts);

  // The forwarding decision of a setting: 1 send the prepared record after a change,
  // 0 nothing to send, -1 the setting belongs to the coupled master.
  std::int16_t prepareCmdCode4Slave(std::uint16_t linkStatus, CEXE_CMD* cmd, fastCmd_t* fast);
  // The flash field id that a LAN command writes, 0 for other ids.
  static char CmdCodeToFlashCode(std::uint16_t id);
  // A printable name of a command id, valid until the next call (main thread only).
  static const char* GetCmdName(std::uint16_t id);
  // The identification answer; count as snprintf counts, -1 when the serial number
  // cannot be read.
  int prepareIDNResponse(char* buf, std::uint32_t len);

  // ---- small accessors ------------------------------------------------------------------
  // Digital-output option (0 absent, 1 present) and memory size in points, from the
  // installed-options record of the image.
  std::uint16_t GetDevDigitalOpt() const;
  std::uint32_t GetArbMemCapacity() const;
  std::uint16_t GetDevArbMemOpt() const;
  // 0 unchanged, 1 changed, 2 refused; with `store` a valid value also goes to the EEPROM.
  std::uint16_t SetArbMemOpt(std::uint16_t code, bool store);
  std::uint16_t SetDevDigitalOpt(std::uint16_t value, bool store);
  std::uint16_t GetUserActiveChannel() const { return m_image->getUserActiveChannel(); }
  std::uint32_t GetDPodGuiRdOffset() const { return m_guiInfo.dPodRdOffset; }
  void SetDPodGuiRdOffset(std::uint32_t v) { m_guiInfo.dPodRdOffset = v; }
  std::uint16_t GetFwStatusErr() const { return 0; }
  // Board temperature in degrees Celsius: the mean of the middle three of nine readings;
  // -273.15 when it cannot be read.
  float ReadTemperature();
  // "[VMS=%0.1f, RSS=%0.1f, %%MEM=%0.1f]" of the process, the share of the memory taken
  // from the process list; without a share the last field is left out. Count as snprintf
  // counts (a null buffer counts as length 0).
  int GetOSMemUseageInfo(char* buf, std::uint32_t len) const;
  // Stores (or deletes) the power-up setup at a device shutdown: a row.
  std::uint16_t StorePwrupSetup();
  // The device-state record as Base64 text: 0, or row 115 when buf is too small.
  std::uint16_t GetDevState(char* buf, std::uint32_t size) const;
  // One line of a table or of the instrument information as text (:TABLe:LINE:READ?):
  // the line kind and number are the command's two arguments, part and user channel
  // those the query frame determined. 0, or the error row (text empty; 123 for a null
  // command).
  std::uint16_t GetTableLineStr(const CEXE_CMD* cmd, std::uint16_t part, std::uint16_t channel,
                                signed char* text, std::uint32_t size);
  const StDevGuiInfo& guiInfo() const { return m_guiInfo; }
  const StDwlDatParms& dwlDatParms() const { return m_dwlParms; }
  // The kind (a DataDownloadType up to DDT_ALL_SEQ_TBL) and source (DAT_SRC_NATIVE or
  // DAT_SRC_PC) of the next data transfer: 0, or row 18 with nothing changed.
  std::uint16_t SetDwlDatParams(std::uint16_t type, std::uint16_t mode);
  void GetDwlDatParams(std::uint16_t* type, std::uint16_t* mode) const;
  // Whole tables of the generator units (ExecGenTables): false for a type that is not a
  // generator's table. The write hands the table to the part's unit (a change raises its
  // wave; a refusal without a row of the unit gives the kind's row); the read copies the
  // unit's table into the buffer, converted row by row for DAT_SRC_PC, and reports the
  // rows in the table and the row size.
  bool writeGenTable(std::uint16_t type, std::uint16_t channel, E_DatSrc source, const void* data,
                     std::uint32_t length, std::uint16_t& err);
  bool readGenTable(std::uint16_t type, std::uint16_t channel, E_DatSrc source, void* buffer, std::uint32_t size,
                    std::uint32_t& count, std::uint32_t& itemSize, std::uint16_t& row);

  // ---- a stream of sample words into arbitrary memory -----------------------------------
  // A waveform block (download type DDT_ARB_WAVE) goes to the active user segment of the
  // active channel, digital data (DDT_DIG_OUT_DATA) to the digital memory, through the
  // image's download adapter. Start, end and abort run on the main thread; the blocks
  // on the thread that receives them while the main thread waits. Every failure is
  // queued as an error row: the results are always 0.
  int StartWrArbMem(unsigned long wordCount, unsigned long ignored);
  int WrArbMemBlock(const void* data, unsigned long wordCount);
  int EndWrArbMem() { return DoEndWrArbMem(false); }
  // Ends the download, raises its update requests and, unless `noUpdate`, runs the
  // hardware update.
  int DoEndWrArbMem(bool noUpdate);
  // Abandons a download whose stream did not arrive complete: nothing is queued and
  // no update runs; the segment keeps what was already written.
  int AbortWrArbMem();

  // ---- whole tables ----------------------------------------------------------------------
  // `length` bytes of a table of `type` to its owner in the part of the user channel
  // (0xFFFF: the active one); the row queued in the current sender's queue; the hardware
  // update runs unless `noUpdate`, also after an error (not for an invalid channel).
  void WriteTableData(std::uint16_t type, std::uint16_t channel, E_DatSrc source, const void* data,
                      std::uint32_t length, bool noUpdate);
  // The front panel's form: reports in the queue of the source's sender; the row.
  std::uint16_t WriteTableData(S_TblWrArgs* args);
  // The end of a table block: to the table of the pending transfer (or the update
  // preparation); 0, -1 when a row was queued; the transfer parameters reset.
  int WrDwlData(const void* data, std::uint32_t length);
  // The table of `type` into the buffer, converted to `source`; count and item size
  // written back (0 and 1 first). The row, also queued.
  std::uint16_t ReadTableData(std::uint16_t type, std::uint16_t channel, E_DatSrc source, void* buffer,
                              std::uint32_t size, std::uint32_t* count, std::uint32_t* itemSize);
  std::uint16_t ReadTableData(S_TblRdArgs* args);
  // `count` words of the active digital segment from the front panel's read offset (any
  // point: the memory's rows of 16 points that hold it are read), zeros beyond; 121 when
  // the segment is not defined, the memory read's row when it refuses, all words zero
  // then.
  std::uint16_t ReadDigDatChunk(std::uint32_t* words, std::uint32_t count);

  // ---- files of the USB drive ---------------------------------------------------------------
  // Reads a file of the drive folder into what the option selects (waveform, digital
  // data, a table, a firmware or FPGA package). 0, 100 when a firmware package was staged
  // and found good, or the FPGA update's result (101 programmed). Rows are queued.
  int LoadDataFromFile(std::uint16_t option, const char* fileName);
  // Writes the active segment's samples or a table into a file of the drive folder; an
  // existing file of that name is replaced only by a complete new one. 0; rows queued.
  int SaveDataInFile(std::uint16_t option, const char* fileName);

  // ---- IDwlArbMem: handed to the image unchanged ----------------------------------------
  std::uint16_t prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                std::uint16_t firstSeg, const std::uint32_t* lengths) override;
  std::uint16_t prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                   std::uint16_t modeWord) override;
  std::uint16_t downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                              const std::uint16_t* bufB) override;
  std::uint16_t downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) override;
  void endDownload(std::uint16_t chan, std::uint16_t code) override;
  std::uint16_t writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                              std::uint32_t count) override;
  CImageInstr& image() { return *m_image; }
  const CImageInstr& image() const { return *m_image; }

  // ---- seams ----------------------------------------------------------------------------
  void setSerialReader(SerialReaderFn fn) { m_readSerial = std::move(fn); }
  void setOptionsReader(OptionsReaderFn fn) { m_readOptions = std::move(fn); }
  void setBuildTimeText(BuildTimeFn fn) { m_buildTime = std::move(fn); }
  // Called before each pass of the hardware update (tests look at the image there, before
  // the pass performs what the settings asked for).
  void setUpdatePassWatcher(UpdatePassWatcherFn fn) { m_watchUpdatePass = std::move(fn); }
  // The waveform units a function-mode change works on (none: the image's own).
  void connectFuncModeUnits(IFuncModeUnits* units) {
    m_funcModeUnits = units != nullptr ? units : m_imageUnits.get();
  }
  // Writes the output state of a firmware channel to the hardware: the control-train bit
  // or the output path, then the output LED.
  void AfterSetOutputState(int channel);
  // The default readers: the EEPROM through the register window (nullopt while the
  // window is not open).
  static std::optional<std::uint32_t> ReadEepromSerial();
  static std::optional<OptionTexts> ReadEepromOptions();

  // The execution context of one command, computed at its head.
  struct ExecContext {
    std::uint16_t linkStatus = 0;   // inter-instrument coupling: 0 off, 1 master, 2 slave
    std::uint16_t settingPart = 0;  // part 0 while the parts are coupled, else the active part
    std::uint16_t activePart = 0;
    std::uint16_t userChannel = 1;
    bool partsCoupled = false;      // the two parts of this instrument run coupled
    std::int16_t fwdCode = 0;
    fastCmd_t fast{};
  };

  // The answer of one query under construction.
  struct QueryOut {
    // The most tagged values one answer fills (two unsigned numbers, the coupled parts'
    // selections): the formatters write them whatever count the caller gave, so the
    // query gives them this much room and hands the caller the values it asked for.
    static constexpr std::uint8_t kMaxValues = 2;
    signed char* buf = nullptr;
    std::uint32_t len = 0;
    S_GenAtt* atts = nullptr;
    std::uint8_t nAtts = 0;
    std::int32_t count = 0;
    std::uint16_t failRow = 0;
    int failLine = 0;
    void note(std::uint16_t row, int line) {
      failRow = row;
      failLine = line;
    }
    // Writes text (snprintf semantics); the count becomes its full length.
    void text(const char* s);
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // "N/A" with a failure row noted.
    void notApplicable(std::uint16_t row, int line);
    // The first answer value, null when the caller wants none.
    S_GenAtt* att() const { return nAtts != 0 ? atts : nullptr; }
    // Counts of the answer formatters (0 without a buffer).
    void take(std::int32_t n) { count = n; }
  };

 private:
  // Command groups: each returns true when it has a case for the id.
  bool doCommonCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doCommonQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  bool doSystemCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doSystemQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  bool doInternalCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doInternalQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Run mode, trigger and arm; outputs and sync; sample clock, reference and function
  // mode; amplitude and offset (ExecRunTrig, ExecOutputs, ExecClock, ExecAmpl).
  bool doRunTrigCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doRunTrigQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  bool doOutputCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doOutputQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  bool doClockCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doClockQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  bool doAmplCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doAmplQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Standard waveform: frequency, shapes and the sample clock of the last build (ExecStdWave).
  bool doStdWaveCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doStdWaveQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Built-in user waveforms and the user's download settings (ExecUserWave).
  bool doUserWaveCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doUserWaveQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Data format, channel selection, channel skew and the markers (ExecChanMarkers).
  bool doChanMarkerCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doChanMarkerQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Parameters of the standard shapes (ExecShapeParams).
  bool doShapeParamCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doShapeParamQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // The modulation parameters and table commands (ExecModulation).
  bool doModulationCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doModulationQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // A modulation parameter (a fast id as its command) to the modulation unit of `part`
  // for user channel `channel`; a change requests the part's modulation wave. The unit's
  // error row.
  std::uint16_t SetModulatParam(const CEXE_CMD& cmd, std::uint16_t part, std::uint16_t channel);
  // A parameter of a generator unit of the active part: set (a change raises `wave` and is
  // forwarded, a refusal queued) or answered (ExecGenParams).
  void setGenParam(ExecContext& ctx, const CEXE_CMD& cmd, CWavGenUnit& unit, SUpdateRequest wave);
  void queryGenParam(ExecContext& ctx, const CEXE_CMD& cmd, const CWavGenUnit& unit, QueryOut& out);
  // Digital pulse generator of the active part: its parameters (ExecPulse).
  bool doPulseCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doPulseQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Pattern generator of the active part: parameters, items, table announcements (ExecPattern).
  bool doPatternCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doPatternQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // User segments of the arbitrary memory (ExecTrace).
  bool doTraceCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doTraceQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // After a change of the part's segment table: its sequences are placed anew and the
  // advanced sequence must be written again (requests 3.01 and 3.02).
  void segmentTableChanged(std::uint16_t part);
  // A defined advanced sequence must be written at a new place (request 3.02).
  void advancedSequenceToRewrite(std::uint16_t part);
  // Runs f with the sender of a data source (native: front panel) and that queue's
  // last-added mark cleared; the row f left there. The sender is restored.
  std::uint16_t withSenderOf(E_DatSrc source, const std::function<void()>& f);
  void writeOutputCoupling(std::uint16_t channel);
  void referenceChange(SUpdateRequest r);
  void changeFuncMode(ExecContext& ctx, const CEXE_CMD& cmd);
  // The update requests of a new function mode of part p: of both parts while coupled;
  // without the jump- and control-source tests for the partner's mode update.
  void raiseFuncModeUpdates(std::uint16_t p, std::uint16_t newMode, bool coupled, bool sourceTests);
  void onChangeActFuncModule(std::uint16_t oldPart, std::uint16_t oldMode, std::uint16_t newPart,
                             std::uint16_t newMode);
  // Sends the prepared coupling record after a change when the forwarding code is 1:
  // `n` bytes (0, 1, 2 or 8) of `arg` go into its first value.
  void forwardSetting(ExecContext& ctx, const void* arg, std::size_t n);
  // The table-line query.
  bool doTableLineQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // The LAN fields and the device description (ExecLan).
  bool doLanCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doLanQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // The remote-interface, keep-alive, telnet, GPIB and LXI ids and the VISA strings.
  bool doRemoteIntfCommand(const CEXE_CMD& cmd);
  bool doRemoteIntfQuery(const CEXE_CMD& cmd, QueryOut& out);
  // Store and recall of setups, the power-up mode, the firmware and FPGA package
  // announcements (ExecStore).
  bool doStoreCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doStoreQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // Sequence and advanced-sequence commands (ExecSequence).
  bool doSequenceCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doSequenceQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // After a sequence of the part changed: the sequences and the jump table are written
  // again (3.01, or 4.40 under external selection) and so is the advanced sequence (3.02).
  void sequenceWriteRequest(std::uint16_t part);
  // The channel coupling and the coupling with a second instrument (with the partner's
  // records).
  bool doCoupleCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doCoupleQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // The coupling bit of part 1 and the requests of the parts coupled or uncoupled.
  void switchPartsCoupling(std::uint16_t state);
  // Part 1 brought in line with part 0, which drives the coupled pair.
  void followPartZero();
  // The sample clock of a part (part 0: its external source when selected) rewritten.
  void markSclkForRewrite(std::uint16_t part);
  void writeXOffsetAsMaster(ExecContext& ctx);
  void synchStateFromPartner(const CEXE_CMD& cmd);
  // Wave composer (ExecComposer) and digital output pods (ExecDigital).
  bool doComposerCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doComposerQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  void composeStep(const ExecContext& ctx, std::uint32_t count);
  bool doDigitalCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doDigitalQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // System information (ExecSysInfo).
  bool doSysInfoCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doSysInfoQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);
  // An option change of the memory size or the digital board stored in the EEPROM: the
  // re-initialisation after a change, row 18 for a refused value, row 36 when the
  // EEPROM did not take it.
  void changeOption(bool memory, std::uint16_t option);
  // Factory calibration and the application restart time (ExecCalib).
  bool doCalibCommand(ExecContext& ctx, const CEXE_CMD& cmd);
  bool doCalibQuery(ExecContext& ctx, const CEXE_CMD& cmd, QueryOut& out);

  // The download contexts of the writers that a stream of the current type uses.
  void resetDwlContext();
  // 2.40 / 2.80 of the part for each marker control whose source is the waveform.
  void requestWaveMarkers(std::uint16_t part);
  void logDwlError(const char* func, int line, std::uint16_t row);

  ExecContext makeContext() const;
  // The update passes of part 0, then part 1 (updateHw without the failure report).
  void updateParts();
  void resetInstrument();   // *RST and :RESet
  void answerErrorQuery(QueryOut& out);
  void answerOptions(QueryOut& out);
  void answerIdentification(QueryOut& out);
  IErrBuff& currErrBuff() { return *m_errBuff[m_currSender & 1]; }
  void raiseBoth(SUpdateRequest r);

  CQualifiersActions m_qualifiers;
  SUPDATE_FLAG m_updFlag[2]{};
  SUPDATE_FLAG m_updRequestsSeen[2]{};  // requests the updates found, since the last reset
  std::unique_ptr<CImageInstr> m_image;
  sender_t m_currSender = SENDER_REMOTE;
  CErrBuff<50u> m_remErrBuff;
  CErrBuff<10u> m_guiErrBuff;
  IErrBuff* m_errBuff[2];
  mutable std::mutex m_errMutex;  // guards both error queues
  StDevGuiInfo m_guiInfo;
  StDwlDatParms m_dwlParms;

  std::unique_ptr<IFuncModeUnits> m_imageUnits;
  IFuncModeUnits* m_funcModeUnits = nullptr;
  SerialReaderFn m_readSerial;
  OptionsReaderFn m_readOptions;
  BuildTimeFn m_buildTime;
  UpdatePassWatcherFn m_watchUpdatePass;
};

// The executor of the program, null while it does not exist.
extern CInstrument* gb_pCInstrument;

// The remote message being executed (for crash reports); empty between messages.
inline constexpr std::size_t kCurrScpiSize = 256;
extern char m_currScpi[kCurrScpiSize];

// The command callback of the remote-interface manager: translates and executes one
// message and leaves the answer, NUL-terminated, in `answer`.
std::int32_t SendToParser(const char* message, char* answer, std::uint32_t size);
// Executes a command queue built by the coupling link: 0, or -1 without executor.
std::int32_t CouplingAttributeCallback(TCQUEUEOF<CEXE_CMD>& queue, signed char* answer,
                                       std::uint32_t size, std::uint8_t flag);
