#pragma once
// Keeps the engines' report lines out of a benchmark's output: standard output and error
// go to /dev/null while an object lives.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace KavorElectronics::WavGen::bench {

class QuietStdio {
 public:
  QuietStdio() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(STDOUT_FILENO);
    err_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStdio() {
    dup2(out_, STDOUT_FILENO);
    dup2(err_, STDERR_FILENO);
    close(out_);
    close(err_);
  }
  QuietStdio(const QuietStdio&) = delete;
  QuietStdio& operator=(const QuietStdio&) = delete;

 private:
  int out_, err_;
};

}  // namespace KavorElectronics::WavGen::bench
