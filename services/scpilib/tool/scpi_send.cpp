// scpi-send: sends SCPI messages to the instrument through the client library and
// prints the replies (the usage text below lists the options).
//
// Without --persistent each MESSAGE goes through the per-call transport and its reply
// (a setting's error-queue entry) is printed without its line end. With --persistent the
// MESSAGEs, each followed by "\n", and then the bytes of --file go through the scanner in
// pieces of --chunk bytes, and each reply is printed on a line of its own. Both modes
// wait --timeout for each reply.
// Exit status: 0 every query got its reply, 1 a reply did not come in time or the
// connection failed (a connection that the instrument closed before answering is told
// apart: all its sessions may be taken), 2 bad arguments (with the reason on standard
// error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/usage_exit.h"
#include "services/scpilib/scpiLib.h"

namespace {

constexpr const char* kUsage =
    "usage: scpi-send [--port N] [--timeout MS] [--verbosity N] [--persistent [--chunk N] [--file PATH]] "
    "MESSAGE...\n";

constexpr const char* kOptions =
    "Sends each MESSAGE (at most 255 bytes, as every SCPI line) to the instrument's SCPI port on\n"
    "127.0.0.1 and prints each reply on a line of its own (without --persistent a setting prints\n"
    "its error-queue entry).\n"
    "  --port N        the SCPI port (default 5025)\n"
    "  --timeout MS    how long each reply is waited for, in both modes (default 2000)\n"
    "  --verbosity N   the client library's log lines on standard output and error: 0 none (default),\n"
    "                  1 errors and warnings, 2 information, 3 debug\n"
    "  --persistent    one connection for everything; without it one connection per MESSAGE\n"
    "  --chunk N       (--persistent) sends the bytes in pieces of N bytes\n"
    "  --file PATH     (--persistent) sends the file's bytes after the MESSAGEs as they are\n"
    "  --help          this text\n"
    "Exit status: 0 every reply came, 1 a reply did not come within --timeout or the connection\n"
    "failed (\"the instrument closed the connection before answering\": all its SCPI sessions\n"
    "may be taken), 2 bad arguments.\n";

int usage(const std::string& why) { return platform::usageExit("scpi-send", why, kUsage); }

bool parseNumber(const char* text, long min, long max, long& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

int runPerCall(const std::vector<std::string>& messages, std::uint32_t timeoutMs) {
  int status = 0;
  for (const auto& m : messages) {
    char reply[kScpiPerCallBufSize];
    scpilib::ReplyFailure why = scpilib::ReplyFailure::None;
    const int n = scpilib::perCallCommand(m.c_str(), reply, timeoutMs, &why);
    if (n <= 0) {
      if (why == scpilib::ReplyFailure::ClosedBeforeAnswer) {
        std::fprintf(stderr, "scpi-send: \"%s\": %s\n", m.c_str(), scpilib::kClosedBeforeAnswerText);
      } else {
        std::fprintf(stderr, "scpi-send: no reply to \"%s\"\n", m.c_str());
      }
      status = 1;
      continue;
    }
    std::string text(reply, static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  return status;
}

int runPersistent(const std::vector<std::string>& messages, const std::string& file, std::size_t chunk) {
  std::string data;
  for (const auto& m : messages) data += m + "\n";
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "scpi-send: cannot read %s\n", file.c_str());
      return 2;
    }
    data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (chunk == 0) chunk = data.size() > 0 ? data.size() : 1;
  int status = 0;
  for (std::size_t off = 0; off < data.size(); off += chunk) {
    ScpiReplyBuffer replies;
    const std::size_t len = std::min(chunk, data.size() - off);
    const int rc = set_command(data.data() + off, len, replies);
    std::size_t start = 0;
    for (const std::size_t end : replies.ends) {
      std::fwrite(replies.bytes.data() + start, 1, end - start, stdout);
      if (end == start || replies.bytes[end - 1] != '\n') std::fputc('\n', stdout);
      start = end;
    }
    std::fflush(stdout);
    // A peer that closed the connection leaves set_command an empty reply and 0.
    const scpilib::ReplyFailure why = scpilib::persistentFailure();
    if (rc != 0 || why != scpilib::ReplyFailure::None) {
      if (why == scpilib::ReplyFailure::ClosedBeforeAnswer) {
        std::fprintf(stderr, "scpi-send: %s\n", scpilib::kClosedBeforeAnswerText);
      } else {
        std::fprintf(stderr, "scpi-send: no reply within %u ms or connection failed\n", scpiLib_GetReplyTimeoutMs());
      }
      status = 1;
      break;
    }
  }
  scpi_closeConn();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  long port = scpi_port;
  long timeout = kScpiDefaultReplyTimeoutMs;
  long chunk = 0;
  long verbosity = 0;
  bool persistent = false;
  std::string file;
  std::vector<std::string> messages;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // An option with a whole number within its range: 0, or the exit status of bad usage.
    const auto number = [&](long min, long max, long& out) {
      if (parseNumber(next, min, max, out)) {
        ++i;
        return 0;
      }
      return usage(next == nullptr ? a + " needs a value"
                                   : a + " takes a whole number from " + std::to_string(min) + " to " +
                                         std::to_string(max) + ", not \"" + next + "\"");
    };
    if (a == "--port") {
      if (const int r = number(1, 65535, port)) return r;
    } else if (a == "--timeout") {
      if (const int r = number(1, 3600000, timeout)) return r;
    } else if (a == "--chunk") {
      if (const int r = number(1, 1L << 30, chunk)) return r;
    } else if (a == "--verbosity") {
      if (const int r = number(0, 9, verbosity)) return r;
    } else if (a == "--file") {
      if (next == nullptr) return usage("--file needs a value");
      file = next;
      ++i;
    } else if (a == "--persistent") {
      persistent = true;
    } else if (a == "--help") {
      return platform::helpExit({kUsage, kOptions});
    } else if (a.starts_with("--")) {
      return usage("unknown option \"" + a + "\"");
    } else {
      messages.push_back(a);
    }
  }
  if (!persistent && chunk != 0) return usage("--chunk needs --persistent");
  if (!persistent && !file.empty()) return usage("--file needs --persistent");
  if (messages.empty() && file.empty()) return usage("no MESSAGE to send");
  // In both modes: the instrument refuses a longer line whole and answers nothing.
  for (const auto& m : messages) {
    if (m.size() >= kScpiPerCallBufSize) {
      return usage("a MESSAGE of " + std::to_string(m.size()) +
                   " bytes is longer than an SCPI line may be (at most 255 bytes): split it into several");
    }
  }
  scpiLib_SetLogVerbosLevel(static_cast<int>(verbosity));
  scpiLib_SetScpiPort(static_cast<int>(port));
  scpiLib_SetReplyTimeoutMs(static_cast<std::uint32_t>(timeout));
  return persistent ? runPersistent(messages, file, static_cast<std::size_t>(chunk))
                    : runPerCall(messages, static_cast<std::uint32_t>(timeout));
}
