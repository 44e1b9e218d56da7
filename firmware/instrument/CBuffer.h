#pragma once
// Receiver of one IEEE-488.2 binary block from a remote interface. The interface
// manager selects a buffer by the message's data keyword and sets its data type; the
// interface hands the block over (PrepareBuffer on the main thread, WriteBlockToBuffer
// per received piece, on the interface's thread for LAN sessions), and the main thread
// ends it with EndOfBuffer, whose result is the block's final status. A prepared block
// that does not arrive complete (short, timed out, cancelled, a failed piece, a session
// that went away) is ended with AbortBuffer instead: every prepared block gets exactly
// one of the two.
//
// The buffers pass their data on to the executor through the device API (the dev_
// functions, which answer their fallbacks while no executor exists); a test may install
// entries of its own in their place (SetBufferDevAPI).

// Mode of PrepareBuffer; neither buffer uses it (LAN sessions and GPIB pass 1, USB 0).
using bufmode_t = int;

class CBuffer {
 public:
  CBuffer() = default;
  virtual ~CBuffer() = default;
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  // A block of `length` bytes is about to arrive. 0, or a failure that refuses it.
  virtual int PrepareBuffer(unsigned long length, bufmode_t mode) = 0;
  // The next piece of the block. 0, or a failure (later pieces are then dropped).
  virtual int WriteBlockToBuffer(const unsigned char* data, unsigned long length) = 0;
  // The block is complete; the result is its final status (100: a firmware image).
  virtual int EndOfBuffer() = 0;
  // The block did not arrive complete: what it started is abandoned without a verdict
  // (nothing is committed, nothing is reported) and the buffer is idle again.
  virtual void AbortBuffer() = 0;
  // What the next block holds (arbitrary memory: 0 samples, 1 digital data; table
  // buffer: 0 a table, 1 the firmware image).
  virtual void setDataBufferType(int type) = 0;
  // 0 the arbitrary-memory buffer, 1 the table buffer.
  virtual int GetType() const = 0;
};

// The device-API entries the buffers forward to (the dev_ functions of the same names).
struct tBufferDevAPI {
  // Prepares the transfer of `words` 16-bit words into arbitrary memory.
  int (*startWrArbMem)(unsigned long words, unsigned long mode) = nullptr;
  // Writes `words` 16-bit words (called on the receiving interface's thread).
  int (*wrArbMemBlock)(const void* data, unsigned long words) = nullptr;
  // Ends the arbitrary-memory transfer.
  int (*endWrArbMem)() = nullptr;
  // Abandons the arbitrary-memory transfer of a block that did not arrive complete.
  void (*abortWrArbMem)() = nullptr;
  // Hands a complete table to its owner: 0 taken, -1 refused (row queued).
  int (*writeDwlData)(const void* data, unsigned long size) = nullptr;
  // Queues an error row for the current sender.
  void (*addError)(long row) = nullptr;
};

// The receive buffers of arbmain: element 0 the arbitrary-memory buffer, element 1 the
// table buffer of 800000 bytes (null while they do not exist).
extern CBuffer* gb_pBuffers[2];

// Installs the entries (copied); an entry left null, and every entry after a null
// argument, is the instrument's own dev_ function.
void SetBufferDevAPI(const tBufferDevAPI* api);
// The entries in force.
const tBufferDevAPI& GetBufferDevAPI();
