// The crash report text of a fatal signal.
#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <cstring>
#include <string>
#include <ucontext.h>

#include "firmware/foundation/Log.h"

namespace {

std::string report(int sig, siginfo_t* info, void* context, unsigned int size = 2048) {
  // The buffer is pre-filled with 'x' so that a missing terminator would show in the text. The
  // returned count must equal the length up to the first NUL.
  std::string buf(size, 'x');
  const int n = CLogUtils::ParseSignalInfo(sig, info, context, buf.data(), size);
  std::string text(buf.c_str());
  EXPECT_EQ(n, static_cast<int>(text.size()));
  return text;
}

siginfo_t infoOf(int signo, int code) {
  // The struct is zeroed so that only the signal and code are set. With errno 0 and a null
  // address, the report has no errno line and no address line.
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  info.si_signo = signo;
  info.si_code = code;
  return info;
}

TEST(SignalInfo, SignalAndCodeLines) {
  const struct {
    int signo;
    int code;
    const char* expected;
  } cases[] = {
      {SIGFPE, FPE_INTDIV, " - si_signo = 'SIGFPE'\n - si_code = 'FPE_INTDIV'\n"},
      {SIGFPE, FPE_FLTSUB, " - si_code = 'FPE_FLTSUB'\n"},
      {SIGFPE, 4, " - si_code = 4\n"},  // FPE_FLTOVF has no name in the report
      {SIGSEGV, SEGV_MAPERR, " - si_signo = 'SIGSEGV'\n - si_code = 'SEGV_MAPERR'\n"},
      {SIGSEGV, SEGV_ACCERR, " - si_code = 'SEGV_ACCERR'\n"},
      {SIGSEGV, 3, " - si_code = 3.\n"},
      {SIGBUS, 2, " - si_signo = 7, si_code = 2\n"},
  };
  // Named codes print quoted. The unnamed SIGFPE code prints as a bare number, and the unnamed
  // SIGSEGV code prints as a number ending in a period. Other signals share one line of numbers.
  for (const auto& c : cases) {
    siginfo_t info = infoOf(c.signo, c.code);
    const std::string text = report(c.signo, &info, nullptr);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find("Signal (" + std::to_string(c.signo) + ") thread-id=0x"), std::string::npos) << text;
    EXPECT_EQ(text.find("faulting address"), std::string::npos);
  }
}

TEST(SignalInfo, ErrnoAndFaultingAddressWithSymbol) {
  siginfo_t info = infoOf(SIGSEGV, SEGV_MAPERR);
  info.si_errno = ENOENT;
  auto* fn = &CLogUtils::GetTracePrefix;
  // The address of a function in this program lets the symbol lookup find a file, and the errno
  // prints as its message text.
  info.si_addr = reinterpret_cast<void*>(fn);
  const std::string text = report(SIGSEGV, &info, nullptr);
  EXPECT_NE(text.find(" - si_errno: 'No such file or directory'\n"), std::string::npos) << text;
  char address[64];  // room for 16 hex digits
  std::snprintf(address, sizeof address, " - faulting address: 0x%lx\n", reinterpret_cast<unsigned long>(fn));
  EXPECT_NE(text.find(address), std::string::npos) << text;
  EXPECT_NE(text.find(" - file: '"), std::string::npos) << text;
}

TEST(SignalInfo, DemangledSymbolOfASharedLibraryFunction) {
  siginfo_t info = infoOf(SIGILL, 1);
  // A C++ function exported from the standard library, with a long demangled name.
  info.si_addr = reinterpret_cast<void*>(&std::terminate);
  const std::string text = report(SIGILL, &info, nullptr);
  EXPECT_NE(text.find("symbol: 'std::terminate()'."), std::string::npos) << text;
}

TEST(SignalInfo, ContextLinesWithCaller) {
  ucontext_t uc{};
  // getcontext fills in the current registers. One context without a link yields exactly one
  // context line and one caller line.
  ASSERT_EQ(getcontext(&uc), 0);
  siginfo_t info = infoOf(SIGSEGV, SEGV_MAPERR);
  const std::string text = report(SIGSEGV, &info, &uc);
  EXPECT_NE(text.find(" - context (0): fp=0x"), std::string::npos) << text;
  EXPECT_NE(text.find(", lr=0x"), std::string::npos) << text;
  EXPECT_NE(text.find(" - caller (0): func: "), std::string::npos) << text;
  EXPECT_EQ(text.find(" - context (1)"), std::string::npos);

  // Linked contexts are followed, at most ten.
  ucontext_t chain[12]{};
  // Twelve contexts are chained through uc_link, but the report stops after context 9. The larger
  // buffer leaves room for all ten.
  for (int i = 0; i < 12; ++i) {
    chain[i] = uc;
    chain[i].uc_link = i + 1 < 12 ? &chain[i + 1] : nullptr;
  }
  const std::string linked = report(SIGSEGV, &info, &chain[0], 8192);
  EXPECT_NE(linked.find(" - context (9): "), std::string::npos) << linked;
  EXPECT_EQ(linked.find(" - context (10): "), std::string::npos) << linked;
}

TEST(SignalInfo, PiecesThatDoNotFitAreLeftOut) {
  siginfo_t info = infoOf(SIGFPE, FPE_INTDIV);
  const std::string full = report(SIGFPE, &info, nullptr);
  // Room for the time line and the signal line only: the code lines are skipped whole.
  const std::size_t firstTwo = full.find(" - si_signo");
  ASSERT_NE(firstTwo, std::string::npos);
  // The size leaves 10 bytes past the signal line, too few for the next line, so that line is
  // dropped whole rather than cut.
  const std::string cut = report(SIGFPE, &info, nullptr, static_cast<unsigned int>(firstTwo + 10));
  // The time line (20 characters) may have moved on by a second between the two reports.
  EXPECT_EQ(cut.size(), firstTwo);
  EXPECT_EQ(cut.substr(20), full.substr(20, firstTwo - 20));

  EXPECT_EQ(CLogUtils::ParseSignalInfo(SIGFPE, &info, nullptr, nullptr, 100), 0);
  char one[1] = {'x'};
  // With one byte, only the terminator is written and the count is 0.
  EXPECT_EQ(CLogUtils::ParseSignalInfo(SIGFPE, &info, nullptr, one, 1), 0);
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
