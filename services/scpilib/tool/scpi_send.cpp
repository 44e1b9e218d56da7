// scpi-send: sends SCPI messages to the instrument through the client library and
// prints the replies.
//
//   scpi-send [--port N] [--timeout MS] [--verbosity N]
//             [--persistent [--chunk N] [--file PATH]] MESSAGE...
//
// Without --persistent each MESSAGE goes through the per-call transport and its reply
// (a setting's error-queue entry) is printed without its line end. With --persistent the
// MESSAGEs, each followed by "\n", and then the bytes of --file go through the scanner in
// pieces of --chunk bytes, and each reply is printed on a line of its own.
// Exit status: 0 every query got its reply, 1 a reply did not come in time or the
// connection failed, 2 bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/scpilib/scpiLib.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: scpi-send [--port N] [--timeout MS] [--verbosity N] "
               "[--persistent [--chunk N] [--file PATH]] MESSAGE...\n");
  return 2;
}

bool parseNumber(const char* text, long min, long max, long& out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

int runPerCall(const std::vector<std::string>& messages) {
  int status = 0;
  for (const auto& m : messages) {
    char reply[kScpiPerCallBufSize];
    const int n = scpi_setCommand(m.c_str(), reply);
    if (n <= 0) {
      std::fprintf(stderr, "scpi-send: no reply to \"%s\"\n", m.c_str());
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
    if (rc != 0) {
      std::fprintf(stderr, "scpi-send: no reply within %u ms or connection failed\n", scpiLib_GetReplyTimeoutMs());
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
    if (a == "--port") {
      if (!parseNumber(next, 1, 65535, port)) return usage();
      ++i;
    } else if (a == "--timeout") {
      if (!parseNumber(next, 1, 3600000, timeout)) return usage();
      ++i;
    } else if (a == "--chunk") {
      if (!parseNumber(next, 1, 1L << 30, chunk)) return usage();
      ++i;
    } else if (a == "--verbosity") {
      if (!parseNumber(next, 0, 9, verbosity)) return usage();
      ++i;
    } else if (a == "--file") {
      if (next == nullptr) return usage();
      file = next;
      ++i;
    } else if (a == "--persistent") {
      persistent = true;
    } else if (a == "--help") {
      usage();
      return 0;
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      messages.push_back(a);
    }
  }
  if ((!persistent && (chunk != 0 || !file.empty())) || (messages.empty() && file.empty())) return usage();
  scpiLib_SetLogVerbosLevel(static_cast<int>(verbosity));
  scpiLib_SetScpiPort(static_cast<int>(port));
  scpiLib_SetReplyTimeoutMs(static_cast<std::uint32_t>(timeout));
  return persistent ? runPersistent(messages, file, static_cast<std::size_t>(chunk)) : runPerCall(messages);
}
