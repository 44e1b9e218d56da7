#include "firmware/instrument/CBuffer.h"
#include "firmware/instrument/CTableBuffer.h"

CBuffer* gb_pBuffers[2] = {nullptr, nullptr};

namespace {
tBufferDevAPI g_bufferDevApi;
}  // namespace

void SetBufferDevAPI(const tBufferDevAPI* api) { g_bufferDevApi = api ? *api : tBufferDevAPI{}; }

const tBufferDevAPI& GetBufferDevAPI() { return g_bufferDevApi; }

CTableBuffer* GetTableBuffer() { return static_cast<CTableBuffer*>(gb_pBuffers[1]); }
