/*
 * Runs the firmware installer as a child process and turns the numbers it writes on its pipe into
 * positions of the GUI controller's progress bar. launch_fw_updater draws the logo and starts the
 * installer through the given start function. It then alternates between draining the pipe with
 * FwProgressReader::feed and polling the child with a non-blocking waitpid, sleeping 50 ms between
 * turns. It stops on a value of 100 or -1, on the child's exit, or on a waitpid error.
 */
#include "firmware/main/FwInstaller.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/storage/CFwUpdater.h"
#include "platform/clock.h"

// Bytes that are neither a digit nor a '-' directly before a digit are skipped, so "12\0-1" yields
// 12 then -1, and a lone '-' yields nothing.
std::vector<int> FwProgressReader::feed(std::string_view chunk) const {
  std::vector<int> numbers;
  std::size_t i = 0;
  while (i < chunk.size()) {
    const bool negative = chunk[i] == '-' && i + 1 < chunk.size() && chunk[i + 1] >= '0' && chunk[i + 1] <= '9';
    if (!negative && (chunk[i] < '0' || chunk[i] > '9')) {
      ++i;
      continue;
    }
    if (negative) ++i;
    long v = 0;
    while (i < chunk.size() && chunk[i] >= '0' && chunk[i] <= '9') {
      // Once v reaches 1000000, later digits are dropped, so the int cast cannot overflow; eight
      // nines give 9999999.
      if (v < 1000000) v = v * 10 + (chunk[i] - '0');
      ++i;
    }
    numbers.push_back(static_cast<int>(negative ? -v : v));
  }
  return numbers;
}

FwInstallerProc StartFwUpdateProc() {
  FwInstallerProc proc;
  proc.pid = CFwUpdater::RunFwUpdateProc(&proc.fd);
  return proc;
}

void launch_fw_updater(const FwInstallerStart& start) {
  LOG_INF("Beginning of %s() (line=%d)\n", __func__, __LINE__);
  IProgressCtrl* bar = nullptr;
  if (gb_pGUICtrl != nullptr) {
    gb_pGUICtrl->drawLogo(3, 3);
    bar = gb_pGUICtrl->getProgressBarObject();
    if (bar != nullptr) {
      bar->setRange(0, 100);
      bar->setPos(5, 30);
    }
  }
  // An empty start function leaves the default pid of -1, which is handled like a failed start.
  const FwInstallerProc proc = start ? start() : FwInstallerProc{};
  if (proc.pid < 0) {
    LOG_ERR("%s() (line=%d): CFwUpdater::RunFwUpdateProc() failed!\n", __func__, __LINE__);
    if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawErrorSymbol();
    return;
  }
  // With fd 0 there is no pipe, so the inner loop never runs and the outer loop only waits for the
  // child to exit.
  if (proc.fd == 0 && bar != nullptr) bar->setPos(20, 30);
  LOG_INF("%s() (line=%d): child-process id: %d\n", __func__, __LINE__, static_cast<int>(proc.pid));
  const FwProgressReader reader;
  for (;;) {
    // value is reset each turn, so only a 100 or -1 read in this turn ends the outer loop.
    int value = 50;
    bool done = false;
    while (proc.fd >= 1 && !done) {
      char buf[64];
      const ssize_t n = ::read(proc.fd, buf, sizeof buf - 1);
      // End of file or a read error ends draining for this turn; the waitpid below then decides
      // whether to keep going.
      if (n <= 0) break;
      buf[n] = '\0';
      // Values end with a zero byte; several may come in one read: all of them are logged.
      std::string shown(buf, static_cast<std::size_t>(n));
      while (!shown.empty() && shown.back() == '\0') shown.pop_back();
      for (char& c : shown) {
        if (c == '\0') c = ' ';
      }
      LOG_INF("%s() (line=%d): read from pipe: %s\n", __func__, __LINE__, shown.c_str());
      for (int v : reader.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
        value = v;
        if (v >= 0 && v <= 100 && bar != nullptr) bar->setPos(v, 30);
        // The first terminal value wins, and any numbers after it in the same read are ignored.
        if (v == 100 || v == -1) {
          done = true;
          break;
        }
      }
    }
    if (value == 100 || value == -1) break;
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which leads to the sleep and another read.
    const pid_t r = ::waitpid(proc.pid, &status, WNOHANG);
    if (r < 0) {
      if (gb_pGUICtrl != nullptr) gb_pGUICtrl->drawErrorSymbol();
      LOG_ERR("%s() (line=%d): %s.\n", __func__, __LINE__, std::strerror(errno));
      break;
    }
    if (r == proc.pid) {
      if (WIFSIGNALED(status)) {
        LOG_INF("%s() (line=%d): child-process %d returned status %d\n", __func__, __LINE__,
                static_cast<int>(proc.pid), WTERMSIG(status));
      }
      break;
    }
    platform::sleepMs(50);
  }
  LOG_INF("End of %s() (line=%d).\n", __func__, __LINE__);
  std::fflush(nullptr);
}
