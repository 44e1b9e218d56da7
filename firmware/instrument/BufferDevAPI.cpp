/*
 * Holds the buffer pointer table and the device-API entries the buffers call. The entries start as
 * dev_BufferDevAPI's, and SetBufferDevAPI replaces them, refilling each null entry from
 * dev_BufferDevAPI so every entry returned by GetBufferDevAPI points to a function.
 */
#include "firmware/instrument/CBuffer.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"

CBuffer* gb_pBuffers[2] = {nullptr, nullptr};

namespace {
tBufferDevAPI g_bufferDevApi = dev_BufferDevAPI();

template <typename F>
void keepOrFill(F& entry, F own) {
  if (entry == nullptr) entry = own;
}
}  // namespace

void SetBufferDevAPI(const tBufferDevAPI* api) {
  const tBufferDevAPI own = dev_BufferDevAPI();
  // A null argument restores all the instrument's own entries.
  g_bufferDevApi = api != nullptr ? *api : own;
  keepOrFill(g_bufferDevApi.startWrArbMem, own.startWrArbMem);
  keepOrFill(g_bufferDevApi.wrArbMemBlock, own.wrArbMemBlock);
  keepOrFill(g_bufferDevApi.endWrArbMem, own.endWrArbMem);
  keepOrFill(g_bufferDevApi.abortWrArbMem, own.abortWrArbMem);
  keepOrFill(g_bufferDevApi.writeDwlData, own.writeDwlData);
  keepOrFill(g_bufferDevApi.addError, own.addError);
}

const tBufferDevAPI& GetBufferDevAPI() { return g_bufferDevApi; }

// Element 1 is taken to be the table buffer, as the pointer table is laid out.
CTableBuffer* GetTableBuffer() { return static_cast<CTableBuffer*>(gb_pBuffers[1]); }
