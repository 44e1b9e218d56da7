// The crash report of a fatal signal. Runs inside the signal handler: the text goes
// into the caller's buffer piece by piece and nothing here throws.
//
// Register names of the report follow the ARM machine context (fp, ip, lr, pc, sp). On
// other processors the nearest equivalents stand under the same names:
//   AArch64: fp = x29, ip = x16 (IP0, the intra-procedure-call register), lr = x30,
//            pc = pc, sp = sp.
//   x86-64:  fp = rbp, ip = r11 (the scratch register that call veneers and PLT stubs
//            use), lr = 0 (there is no link register; the return address lives on the
//            stack, which the report does not read), pc = rip, sp = rsp.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <ucontext.h>

#include "firmware/foundation/Log.h"

namespace {

constexpr int kMaxContexts = 10;
// Longest symbol name printed (the report's name field holds 64 characters).
constexpr std::size_t kNameField = 64;

// Appends formatted pieces; a piece that does not fit is dropped whole.
class ReportWriter {
 public:
  ReportWriter(char* buf, unsigned int size) : buf_(buf), size_(buf != nullptr ? size : 0) {
    if (size_ != 0) buf_[0] = '\0';
  }

  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    if (size_ == 0) return;
    const std::size_t room = size_ - len_;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf_ + len_, room, format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < room) {
      len_ += static_cast<std::size_t>(n);
    } else {
      buf_[len_] = '\0';
    }
  }

  void addTime() {
    if (size_ == 0) return;
    const std::size_t room = size_ - len_;
    const int n = CLogUtils::MakeTimeStr(buf_ + len_, static_cast<uint32_t>(room), "%Y/%m/%d %H:%M:%S");
    if (n >= 0 && static_cast<std::size_t>(n) + 2 < room) {
      len_ += static_cast<std::size_t>(n);
      buf_[len_++] = '\n';
      buf_[len_] = '\0';
    } else {
      buf_[len_] = '\0';
    }
  }

  int length() const { return static_cast<int>(len_); }

 private:
  char* buf_;
  std::size_t size_;
  std::size_t len_ = 0;
};

// The demangler works in a heap buffer that it may grow with realloc; it is kept for
// the life of the process, so a crash report normally allocates nothing. A name that
// cannot be demangled is printed raw; a long one is cut to the name field.
struct DemangleBuffer {
  char* data = static_cast<char*>(std::malloc(1024));
  std::size_t size = data != nullptr ? 1024 : 0;
};

DemangleBuffer& demangleBuffer() {
  static DemangleBuffer buffer;
  return buffer;
}

// Forces the buffer into existence at start-up rather than first in a handler.
const bool kDemangleBufferReady = (demangleBuffer(), true);

void symbolName(const char* raw, char (&out)[kNameField]) {
  out[0] = '\0';
  if (raw == nullptr) return;
  const char* name = raw;
  DemangleBuffer& buffer = demangleBuffer();
  if (buffer.data != nullptr) {
    std::size_t length = buffer.size;
    int status = -1;
    char* result = abi::__cxa_demangle(raw, buffer.data, &length, &status);
    if (result != nullptr) {
      // The demangler may have moved the buffer to grow it.
      buffer.data = result;
      if (length > buffer.size) buffer.size = length;
      if (status == 0) name = result;
    }
  }
  std::snprintf(out, sizeof out, "%s", name);
}

struct Registers {
  unsigned long fp = 0, ip = 0, lr = 0, pc = 0, sp = 0;
};

Registers registersOf(const ucontext_t* uc) {
  Registers r;
#if defined(__x86_64__)
  const auto& g = uc->uc_mcontext.gregs;
  r.fp = static_cast<unsigned long>(g[REG_RBP]);
  r.ip = static_cast<unsigned long>(g[REG_R11]);
  r.lr = 0;
  r.pc = static_cast<unsigned long>(g[REG_RIP]);
  r.sp = static_cast<unsigned long>(g[REG_RSP]);
#elif defined(__aarch64__)
  const auto& m = uc->uc_mcontext;
  r.fp = m.regs[29];
  r.ip = m.regs[16];
  r.lr = m.regs[30];
  r.pc = m.pc;
  r.sp = m.sp;
#elif defined(__arm__)
  const auto& m = uc->uc_mcontext;
  r.fp = m.arm_fp;
  r.ip = m.arm_ip;
  r.lr = m.arm_lr;
  r.pc = m.arm_pc;
  r.sp = m.arm_sp;
#else
  (void)uc;
#endif
  return r;
}

void addSignalCode(ReportWriter& w, const siginfo_t* info) {
  const int code = info->si_code;
  switch (info->si_signo) {
    case SIGFPE: {
      w.add(" - si_signo = 'SIGFPE'\n");
      const char* name = nullptr;
      switch (code) {
        case FPE_INTDIV: name = "FPE_INTDIV"; break;
        case FPE_INTOVF: name = "FPE_INTOVF"; break;
        case FPE_FLTDIV: name = "FPE_FLTDIV"; break;
        case FPE_FLTUND: name = "FPE_FLTUND"; break;
        case FPE_FLTRES: name = "FPE_FLTRES"; break;
        case FPE_FLTINV: name = "FPE_FLTINV"; break;
        case FPE_FLTSUB: name = "FPE_FLTSUB"; break;
        default: break;
      }
      if (name != nullptr) {
        w.add(" - si_code = '%s'\n", name);
      } else {
        w.add(" - si_code = %d\n", code);
      }
      break;
    }
    case SIGSEGV:
      w.add(" - si_signo = 'SIGSEGV'\n");
      if (code == SEGV_MAPERR) {
        w.add(" - si_code = 'SEGV_MAPERR'\n");
      } else if (code == SEGV_ACCERR) {
        w.add(" - si_code = 'SEGV_ACCERR'\n");
      } else {
        w.add(" - si_code = %d.\n", code);
      }
      break;
    default:
      w.add(" - si_signo = %d, si_code = %d\n", info->si_signo, code);
      break;
  }
}

bool hasFaultAddress(int signo) { return signo == SIGILL || signo == SIGBUS || signo == SIGFPE || signo == SIGSEGV; }

}  // namespace

int CLogUtils::ParseSignalInfo(int sig, siginfo_t* info, void* context, char* buf, unsigned int size) {
  ReportWriter w(buf, size);
  w.addTime();
  w.add("Signal (%d) thread-id=0x%04lx Info:\n", sig, static_cast<unsigned long>(pthread_self()));

  if (info != nullptr) {
    addSignalCode(w, info);
    if (info->si_errno != 0) {
      const char* text = strerrordesc_np(info->si_errno);
      w.add(" - si_errno: '%s'\n", text != nullptr ? text : "");
    }
    if (hasFaultAddress(info->si_signo) && info->si_addr != nullptr) {
      w.add(" - faulting address: 0x%lx\n", reinterpret_cast<unsigned long>(info->si_addr));
      Dl_info dl{};
      if (::dladdr(info->si_addr, &dl) != 0) {
        char name[kNameField];
        symbolName(dl.dli_sname, name);
        w.add(" - file: '%s', symbol: '%s'.\n", dl.dli_fname != nullptr ? dl.dli_fname : "", name);
      }
    }
  }

  const auto* uc = static_cast<const ucontext_t*>(context);
  for (int i = 0; uc != nullptr && i < kMaxContexts; ++i, uc = uc->uc_link) {
    const Registers r = registersOf(uc);
    w.add(" - context (%d): fp=0x%lx, ip=0x%lx, lr=0x%lx, pc=0x%lx, sp=0x%lx\n", i, r.fp, r.ip, r.lr, r.pc,
          r.sp);
    for (const unsigned long value : {r.ip, r.fp, r.pc, r.lr, r.sp}) {
      Dl_info dl{};
      if (value == 0 || ::dladdr(reinterpret_cast<void*>(value), &dl) == 0) continue;
      char name[kNameField];
      symbolName(dl.dli_sname, name);
      w.add(" - caller (%d): func: %s (0x%lx), obj: %s\n", i, name,
            reinterpret_cast<unsigned long>(dl.dli_saddr), dl.dli_fname != nullptr ? dl.dli_fname : "");
      break;
    }
  }
  return w.length();
}
