#pragma once
// The contract of every remote interface that the interface manager serves: the LAN
// manager, the TCP SCPI sessions, the GPIB and USB-TMC device interfaces and the serial
// link of the coupling. A concrete interface derives from CIntf first and from COSThread.
//
// Threads: the manager calls GetType, GetState, IsEnding and SignalTimeToExit while it holds its own
// mutex, so they must not wait for anything the manager's callers could hold. Read,
// Write, SetBuffer and CancelBinDatMode run on the main thread.
#include <cstdint>

#include "firmware/remotecore/IntfCodes.h"

class CIntf {
 public:
  CIntf() = default;
  // The manager deletes closed TCP sessions through a CIntf pointer.
  virtual ~CIntf() = default;
  CIntf(const CIntf&) = delete;
  CIntf& operator=(const CIntf&) = delete;

  // Starts the interface (its worker thread). Called at start-up and after every
  // restart, so it works again after Close(). IF_SUCCESS or an error code.
  virtual int32_t Init() = 0;
  // Sends one answer; len may be 0 for an empty answer (the interface decides what that
  // sends). The manager ignores the result.
  virtual int32_t Write(const char* data, unsigned long len) = 0;
  // Moves the oldest received message into buf, NUL-terminated (empty without one).
  // Returns its length. The manager passes 1024.
  virtual long Read(char* buf, unsigned long size) = 0;
  // State bits (IFC_...); an event bit may be cleared by reading it.
  virtual uint32_t GetState() = 0;
  // One interface type code (IFC_TYPE_...).
  virtual uint16_t GetType() const = 0;
  // Short name for log lines.
  virtual const char* GetName() const = 0;
  // Stops the worker thread and releases the device or socket.
  virtual int32_t Close() = 0;
  // Enters binary-data mode for a block of `size` bytes. IF_SUCCESS or an error code.
  virtual int32_t SetBuffer(unsigned long size) = 0;
  // Leaves binary-data mode, waiting up to `seconds` (negative: without limit).
  // 0 done, -2 time-out, other values failure; -1 without a binary-data mode.
  virtual int32_t CancelBinDatMode(int seconds) = 0;
  // Tells the worker thread(s) to end at their next check, without waiting.
  virtual void SignalTimeToExit() = 0;
  // True while the interface is on its way out (a network session whose peer has left):
  // it reports IFC_CLOSED once its last messages are served, and its slot comes free.
  // Called with the manager's mutex held, like GetState.
  virtual bool IsEnding() { return false; }
};
