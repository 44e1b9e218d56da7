/*
 * Talks to the panel controller through the platform's panel device, sending each request with one
 * int passed by address. A single atomic descriptor, _fd, is shared by every call. _Set and _Get
 * return failure while it is -1, so every setter and getter fails quietly before keypad_init or
 * after keypad_close. keypad_poll and keypad_read first ask whether a key is waiting and then
 * fetch its code. inctrl_set_system_state alone can also work without the shared descriptor.
 */
#include "gui/shell/panel/keypad.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "firmware/instrument/DevApi.h"
#include "platform/panel_device.h"

namespace {

// The controller's requests; every argument is the address of a 32-bit int.
enum Request : unsigned long {
  kKeyStatus = 1,
  kKeyCode = 2,
  kSetKnobDir = 10,
  kGetKnobDir = 11,
  kSetLeds = 20,
  kGetLeds = 21,
  kSetBacklight = 22,
  kGetBacklight = 23,
  kSetSystemState = 30,
  kSetPid = 31,
  kSetShutdownTimer = 32,
  kGetShutdownTimer = 33,
};

constexpr std::uint8_t kKeyLocal = 8;
constexpr std::int32_t kShutdownTimer = 150;
constexpr std::int32_t kBacklight = 80;

// The shared descriptor, -1 while closed. The orderly shutdown may use the device while
// the GUI has it open or not.
std::atomic<int> _fd{-1};

// The value is copied into a local int because the controller reads from and writes to the
// argument's address.
int _Set(unsigned long request, std::int32_t value) {
  const int fd = _fd.load();
  if (fd < 0) return -1;
  int v = value;
  return platform::panelDevice().request(fd, request, &v) == 0 ? 0 : -1;
}

bool _Get(unsigned long request, int* value) {
  const int fd = _fd.load();
  return fd >= 0 && platform::panelDevice().request(fd, request, value) == 0;
}

std::int32_t _GetOr(unsigned long request, std::int32_t failure) {
  int v = 0;
  return _Get(request, &v) ? v : failure;
}

int _RegisterProcess() { return _Set(kSetPid, static_cast<std::int32_t>(::getpid())); }

// Only bit 0 of the status says that a key is waiting.
bool _KeyWaiting() {
  int status = 0;
  return _Get(kKeyStatus, &status) && (status & 1) != 0;
}

// The waiting key's code (low 8 bits of the controller's answer).
bool _TakeKey(std::uint8_t* key) {
  int code = 0;
  if (!_Get(kKeyCode, &code)) return false;
  *key = static_cast<std::uint8_t>(code & 0xFF);
  return true;
}

}  // namespace

extern "C" {

int keypad_init() {
  keypad_close();
  const int fd = platform::panelDevice().openDevice();
  // Any negative result is stored as -1, the closed marker the helpers test for.
  _fd.store(fd < 0 ? -1 : fd);
  // Without the device these fail quietly.
  keypad_set_LED_state(0);
  _RegisterProcess();
  inctrl_set_inctrl_shutdown_timer_expires(kShutdownTimer);
  keypad_adjust_LCD_brightness(kBacklight);
  // keypad_init calls the four functions above even when the open failed; they return -1 and their
  // results are ignored.
  return fd < 0 ? 1 : 0;
}

int keypad_close() {
  // exchange takes the descriptor and marks it closed in one step, so concurrent callers close it
  // at most once.
  const int fd = _fd.exchange(-1);
  if (fd >= 0) platform::panelDevice().closeDevice(fd);
  return 0;
}

int keypad_poll() {
  if (!_KeyWaiting()) return 0;
  // When dev_IsRemoteIntfLocked returns 0, the key is left waiting for keypad_read.
  if (dev_IsRemoteIntfLocked() == 0) return 1;
  std::uint8_t key = 0;
  // While locked, the key is taken from the controller here, so a non-LOCAL key is used up and
  // dropped.
  if (_TakeKey(&key) && key == kKeyLocal) dev_UnlockGuiSystem();
  return 0;
}

int keypad_read(std::uint8_t* key) {
  if (key == nullptr || !_KeyWaiting()) return -1;
  return _TakeKey(key) ? 1 : -1;
}

std::int32_t keypad_set_LED_state(std::int32_t mask) { return _Set(kSetLeds, mask); }
std::int32_t keypad_get_LED_state() { return _GetOr(kGetLeds, -1); }
std::int32_t keypad_adjust_LCD_brightness(std::int32_t level) { return _Set(kSetBacklight, level); }
std::int32_t keypad_get_LCD_brightness() { return _GetOr(kGetBacklight, -1); }

std::int32_t knob_set_dir_mode(std::int32_t mode) {
  // Values other than 0 and 1 are refused before the controller is asked.
  if (mode != 0 && mode != 1) return -1;
  return _Set(kSetKnobDir, mode);
}

std::uint8_t knob_get_dir_mode() {
  int v = 0;
  return _Get(kGetKnobDir, &v) ? static_cast<std::uint8_t>(v & 0xFF) : 255;
}

std::int32_t inctrl_set_inctrl_shutdown_timer_expires(std::int32_t value) { return _Set(kSetShutdownTimer, value); }
std::int32_t inctrl_get_inctrl_shutdown_timer_expires() { return _GetOr(kGetShutdownTimer, -1); }

int inctrl_set_system_state(int state) {
  platform::IPanelDevice& dev = platform::panelDevice();
  int value = state;
  const int shared = _fd.load();
  // If the shared descriptor is open, the request goes through it; otherwise a descriptor is
  // opened for this one request and closed again.
  if (shared >= 0) return dev.request(shared, kSetSystemState, &value) == 0 ? 0 : -1;
  const int fd = dev.openDevice();
  if (fd < 0) return -1;
  const int r = dev.request(fd, kSetSystemState, &value);
  // errno is saved across closeDevice so that the caller sees the request's errno, not the
  // close's.
  const int err = errno;
  dev.closeDevice(fd);
  errno = err;  // the caller reports why the controller refused
  return r == 0 ? 0 : -1;
}

}  // extern "C"
