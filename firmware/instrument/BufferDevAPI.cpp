#include "firmware/instrument/CBuffer.h"

namespace {
tBufferDevAPI g_bufferDevApi;
}  // namespace

void SetBufferDevAPI(const tBufferDevAPI* api) { g_bufferDevApi = api ? *api : tBufferDevAPI{}; }

const tBufferDevAPI& GetBufferDevAPI() { return g_bufferDevApi; }
