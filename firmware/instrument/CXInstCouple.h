#pragma once
// The coupling with a second instrument over the coupling link: this instrument's role
// (mode 0 master, 1 slave, 2 and 3 multi-instrument roles), the coupling state, the skew
// between the instruments, the flags of the re-programming handshake, and the switching
// of the synchronisation on and off.
//
// Setters answer 0 unchanged, 1 changed, 2 out of range, and setState 5 for a state the
// role does not take from a local command.
#include <cstdint>

#include "firmware/remotecore/ICouplingLink.h"

class CImageInstr;
struct fastCmd_t;

class CXInstCouple {
 public:
  static constexpr double kMaxSkew = 5.6e-9;  // seconds, either sign
  static constexpr std::uint16_t kKeepLevel = 3;
  static constexpr std::uint16_t kRoleRefused = 5;

  explicit CXInstCouple(std::uint16_t level = kKeepLevel) { init(level); }
  virtual ~CXInstCouple() = default;
  CXInstCouple(const CXInstCouple&) = delete;
  CXInstCouple& operator=(const CXInstCouple&) = delete;

  // Unless level is 3: off, master, no offset or skew, no link, not synchronised, both
  // handshake flags and the fine counts 0. The saved channel coupling is kept.
  void init(std::uint16_t level);

  // origin: the origin of the executing command (0 SCPI, 4 front panel, 2, 3, 5 the
  // coupling link). A master made "on" by its partner becomes its slave.
  std::uint16_t setState(std::uint16_t state, std::uint16_t origin);
  std::uint16_t setMode(std::uint16_t mode);
  std::uint16_t setSkew(double skew);
  void setOffset_0(double) {}
  // |offset| at most the arbitrary-memory capacity (2 beyond); the replaced offset is kept.
  std::uint16_t setOffset(std::int32_t offset);
  // 2: the offset moved by at most 79 points from the previous one, a new fine position
  // and fast-offset count (getFastOffsNb); 0 for a larger move or a count beyond 16 bits
  // (nothing changes).
  std::uint16_t setHWOffset();
  // When no link is set, takes the instrument's coupling link (null while none exists).
  void initComm();
  // Asks the partner to synchronise (record 1503 with the state): 0, or -1 without a link
  // or when its port is not open.
  int initiateSynch(CImageInstr* image);
  // A request that reached nobody switched nothing: the stored state goes back to off,
  // so that the next request is a change again (and fails again when the link is down).
  void dropState() { state = 0; }

  // 0 off (or master/slave not synchronised), 1 synchronised master, 2 synchronised
  // slave, 3 and 4 the multi-instrument roles.
  std::uint16_t getStatus() const;
  std::uint16_t getState() const { return state; }
  std::uint16_t getMode() const { return mode; }
  std::int32_t getOffset() const { return offset; }
  double getSKew() const { return skew; }
  std::int16_t getFastOffsNb() const { return fastOffsNb; }
  std::int16_t getRealfastNb() const { return realFastNb; }

  std::uint16_t getSetDeviceSituationFlag() const { return setDeviceSituation; }
  void setSetDeviceSituationFlag(std::uint16_t v) { setDeviceSituation = v; }
  std::uint16_t getReceiveEnableCmdFlag() const { return receiveEnableCmd; }
  void setReceiveEnableCmdFlag(std::uint16_t v) { receiveEnableCmd = v; }

  // Synchronisation on: the channel coupling is switched on for its duration and, in
  // the master and slave roles, both parts' reference and sample clock are written
  // again at the next hardware update. A master with a link then sends the partner its
  // settings (the synchronisation dump), ended by record 1507.
  void turnOnDevicesSynch(CImageInstr* image);
  // Synchronisation off: the channel coupling as it was before; the master and slave
  // roles go back to master with the handshake cleared.
  void turnOffDevicesSynch(CImageInstr* image);

  // One record (id, flag, value in the first value slot) to the partner; nothing for id
  // 0 or without a link.
  void sendIntCmd(std::uint16_t id, double value, std::uint8_t flag);
  // A prepared record as it is; nothing for a null record, id 0 or without a link.
  void sendIntCmd(const fastCmd_t* record);

  void setLink(ICouplingLink* link) { m_link = link; }
  ICouplingLink* link() const { return m_link; }

 private:
  static std::uint16_t store(std::uint16_t& field, std::uint16_t value);
  // The settings of the image a master sends its new slave.
  void sendSynchDump(const CImageInstr& image);

  std::uint16_t state = 0;
  std::uint16_t mode = 0;
  std::int32_t offset = 0;
  double skew = 0.0;
  ICouplingLink* m_link = nullptr;
  std::uint16_t savedCouple = 0;
  std::uint16_t synchronised = 0;
  std::uint16_t setDeviceSituation = 0;
  std::uint16_t receiveEnableCmd = 0;
  std::int32_t prevOffset = 0;
  std::int16_t fastOffsNb = 0;
  std::int16_t realFastNb = 0;
};
