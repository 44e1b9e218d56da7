// The kit's allocator: zeroed blocks named by 16-bit handles. A block freed while a
// message is handled is dead at once but released when the outermost dispatch ends, so
// a handler still running over its record touches no freed memory.
#include <map>
#include <memory>
#include <vector>

#include "platform/guikit/wm_state.h"

namespace guikit {
namespace {

struct Allocator {
  std::map<GUI_HMEM, std::unique_ptr<std::byte[]>> blocks;
  std::vector<std::unique_ptr<std::byte[]>> deferred;
  WM_HWIN last = 0;
  int failures = 0;
};

Allocator& allocator() {
  static Allocator a;
  return a;
}

bool blockInUse(WM_HWIN h) { return allocator().blocks.count(h) != 0; }

}  // namespace

void failNextAllocations(int count) { allocator().failures = count; }
int liveAllocations() { return static_cast<int>(allocator().blocks.size()); }

namespace detail {

void resetAllocator() {
  auto& a = allocator();
  for (auto& [h, block] : a.blocks) a.deferred.push_back(std::move(block));
  a.blocks.clear();
  a.failures = 0;
  if (wm().dispatchDepth == 0) a.deferred.clear();
}

void releaseDeferredMemory() { allocator().deferred.clear(); }

}  // namespace detail
}  // namespace guikit

GUI_HMEM GUI_MemAlloc(int bytes) {
  auto& a = guikit::allocator();
  if (bytes <= 0 || bytes > 65536) return 0;
  if (a.failures > 0) {
    --a.failures;
    return 0;
  }
  const GUI_HMEM h = guikit::detail::nextHandle(a.last, &guikit::blockInUse);
  if (h == 0) return 0;
  a.blocks[h] = std::make_unique<std::byte[]>(static_cast<std::size_t>(bytes));
  return h;
}

void GUI_MemFree(GUI_HMEM handle) {
  auto& a = guikit::allocator();
  const auto it = a.blocks.find(handle);
  if (it == a.blocks.end()) return;
  if (guikit::detail::wm().dispatchDepth > 0) a.deferred.push_back(std::move(it->second));
  a.blocks.erase(it);
}

void* GUI_MemPtr(GUI_HMEM handle) {
  auto& a = guikit::allocator();
  const auto it = a.blocks.find(handle);
  return it == a.blocks.end() ? nullptr : it->second.get();
}
