#pragma once
// The instrument as a USB-TMC device, through the USB-TMC device driver "/dev/usbtmcd"
// (platform/usbtmc on a PC). Opening tells the driver the identity it presents
// (manufacturer, model, serial number, vendor and product id), maps the driver's receive
// window and connects.
//
// The worker thread "CUsbIntf" waits for the driver's input and queues the received text
// as messages, one per line (a line feed or carriage return ends a line; the line ends
// and blanks after it are skipped). A line that is not ended yet waits for the rest,
// and is queued as it is once the driver has nothing more. A line of 256 bytes or more is
// dropped whole and reported once. Driver errors are logged and reported; with the
// device option "Reset USBIntf On Status Err" the thread ends and the manager restarts
// the interface.
//
// A definite-length block runs on the main thread: the manager's SetBuffer call takes
// the block slice by slice from the driver's window straight into the manager's receive
// buffer (no copy here) and returns when it has ended. The worker thread leaves the
// driver alone meanwhile.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "firmware/foundation/COSThread.h"
#include "firmware/remotecore/CIntf.h"
#include "firmware/remotecore/CIntfMsgQueue.h"

class CRemIntf;

class CUsbIntf final : public CIntf, public COSThread {
 public:
  static constexpr const char* kDevicePath = "/dev/usbtmcd";
  static constexpr int kQueueSize = 64;
  static constexpr unsigned long kReadSize = 256;
  static constexpr unsigned long kMaxWrite = 1023;
  // The device option that restarts the interface on a driver error status.
  static constexpr uint16_t kOptResetOnStatusErr = 0x2;

  // The three texts are kept only when all three are given. `callback` is kept and never
  // called. `manager` null: the manager singleton.
  CUsbIntf(const char* manufacturer, const char* model, const char* serialNo, uint32_t usbId, int (*callback)(),
           CRemIntf* manager = nullptr);
  ~CUsbIntf() override;

  // CIntf
  int32_t Init() override;
  int32_t Write(const char* data, unsigned long size) override;
  long Read(char* buf, unsigned long size) override;
  uint32_t GetState() override;
  uint16_t GetType() const override { return IFC_TYPE_USB; }
  const char* GetName() const override { return "USB"; }
  int32_t Close() override;
  int32_t SetBuffer(unsigned long size) override;
  int32_t CancelBinDatMode(int) override { return -1; }
  void SignalTimeToExit() override;

  int setServiceRequestByte(unsigned char) { return 0; }
  const char* GetModelName() const { return m_model.c_str(); }
  const char* GetSerialNo() const { return m_serial.c_str(); }
  uint32_t GetIdCode() const { return m_usbId; }
  bool hasIdentity() const { return m_hasTexts; }

 protected:
  void ThreadMain() override;

 private:
  // 0 or -1.
  int OpenUsb();
  int CloseUsb();
  // One poll of the driver: 0, or -1 (the thread ends).
  int WaitForEvent();
  // Splits received text into messages; false once the exit flag stopped it.
  void splitLines(const char* data, long len);
  // Queues the line cache as one message (a cache of 256 bytes or more is reported).
  void queueLine();
  // CQueue::kOk, kFull (exit while full) or kTooLong.
  int enqueue(const char* text, unsigned long len);
  // Waits up to `ms` for the driver's text or error, or the exit flag (while a block's
  // data waits for the main thread, until that block has ended).
  void waitForInput(int ms);
  // Block transfer steps; false when a request failed (logged, crash and exit flags set).
  bool request(unsigned long code, void* arg, const char* name, int line);
  void failThread();

  CRemIntf* m_pManager;
  [[maybe_unused]] int (*m_callback)();  // kept, never called
  std::atomic<int> m_hDevice{-1};
  unsigned char* m_window = nullptr;
  int m_windowLen = 0;
  std::atomic<uint32_t> m_blockState{0};
  std::atomic<bool> m_crashed{false};
  std::atomic<bool> m_blockMode{false};
  CIntfMsgQueue m_queue{kQueueSize};
  bool m_hasTexts = false;
  std::string m_manufacturer;
  std::string m_model;
  std::string m_serial;
  uint32_t m_usbId;

  // Wakes the worker's wait for input (exit), and its wait while a block runs.
  int m_wakeFd = -1;
  std::mutex m_blockMutex;
  std::condition_variable m_blockCv;
  std::atomic<std::uint64_t> m_blockEnds{0};  // blocks ended so far

  // Worker thread only: the line being received, whether it is being dropped (too long)
  // and whether line ends and blanks are being skipped.
  std::string m_line;
  bool m_dropping = false;
  bool m_skipping = false;
  bool m_hadInput = false;
};
