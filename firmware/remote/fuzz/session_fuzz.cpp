// libFuzzer target: the byte stream of one TCP session, cut into chunks, through the
// session's receive thread and the interface manager.
//
// The input is read as a small program that writes a stream: text (7-bit, with line
// ends, quotes and '#' in it), messages that carry definite-length blocks (a data
// keyword or none, "#0" to "#9" headers, lengths up to kMaxBlock, a buffer that refuses
// blocks over kBufferCapacity), over-long lines and CR/LF mixes. Block payload bytes
// all have bit 7 set and text never has, so a payload byte that reaches the command
// callback is a block byte run as text. The stream is cut into chunks (byte by byte
// around headers and line ends, at places the input picks, or whole) that a writer
// thread hands to
// the session one at a time over a socket pair, while this thread runs the main loop's
// manager turns. Then enough line ends to finish any block and a final "*OPC?" follow.
// The sessions, the manager and the writer are made once and serve every input, as one
// long-lived connection of each kind would.
//
// Checked: no payload byte is executed as text; every answer arrives in the order of the
// messages (each answer names its message); the final "*OPC?" is answered, so the
// session is still usable. A violation or a hang traps.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CTcpipClient.h"
#include "firmware/remote/tests/RemoteFakes.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxBlock = 4096;        // longest block the stream announces
constexpr unsigned long kBufferCapacity = 1024;  // the buffers refuse longer blocks
constexpr std::size_t kMaxStream = 12000;         // the stream ends once it is this long
constexpr const char* kFinal = "*OPC?";
// Longest time without progress (generous: a loaded machine must not look like a hang).
constexpr auto kStallLimit = std::chrono::seconds(20);
// A manager turn that receives a block and takes this long has waited for a block that
// stalled (the manager gives up on one after 4 s without progress).
constexpr auto kBlockStall = std::chrono::milliseconds(3500);

// Reads the input byte by byte; 0 once it is used up.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool more() const { return m_pos < m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

class LimitedBuffer final : public remote_test::FakeBuffer {
 public:
  int PrepareBuffer(unsigned long length, bufmode_t mode) override {
    FakeBuffer::PrepareBuffer(length, mode);
    return length > kBufferCapacity ? 116 : 0;
  }
};

// The stream the input describes (without the final part), and where its own block
// headers stand.
struct Stream {
  std::string bytes;
  std::vector<std::size_t> headers;
  // Quotes (either kind) in the text can make a header text, and a header written as
  // text makes the bytes after it block data: the payload check holds only for streams
  // without either.
  bool payloadCheck = true;
};

Stream BuildStream(Reader& in) {
  static constexpr const char* kLineEnds[] = {"\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r\n"};
  static constexpr const char* kBlockCommands[] = {"",         ":TRAC:DATA ", ":TRAC ",      ":DIG:DATA ",
                                                   ":SEQ:DATA ", "*CLS;:TRAC:DATA ", ":FIRM:DATA ", "\"x\" "};
  static constexpr const char* kHashes[] = {"#", "#0", "#9", "#A", "##14", "\"#14\"", "#1", "#00"};
  Stream out;
  std::string& s = out.bytes;
  while (in.more() && s.size() < kMaxStream) {
    switch (in.byte() % 8) {
      case 0:
      case 1: {
        const int n = in.byte() % 48 + 1;
        for (int i = 0; i < n; ++i) s += static_cast<char>(in.byte() & 0x7F);
        break;
      }
      case 2: s += kLineEnds[in.byte() % std::size(kLineEnds)]; break;
      case 3: {
        s += kBlockCommands[in.byte() % std::size(kBlockCommands)];
        const int digits = in.byte() % 10;
        long length = ((in.byte() << 8) | in.byte()) % (kMaxBlock + 1);
        if (digits == 0) {
          out.headers.push_back(s.size());
          s += "#0";
          break;
        }
        long limit = 1;
        for (int i = 0; i < digits && limit <= kMaxBlock; ++i) limit *= 10;
        length %= limit;
        char header[16];
        std::snprintf(header, sizeof header, "#%d%0*ld", digits, digits, length);
        out.headers.push_back(s.size());
        s += header;
        for (long i = 0; i < length; ++i) s += static_cast<char>(in.byte() | 0x80);
        if (in.byte() % 2 != 0) s += '\n';
        break;
      }
      case 4: {
        const int n = 200 + in.byte() * 2;
        for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
        if (in.byte() % 2 != 0) s += '\n';
        break;
      }
      case 5: {
        s += '"';
        const int n = in.byte() % 24;
        for (int i = 0; i < n; ++i) s += static_cast<char>(in.byte() & 0x7F);
        if (in.byte() % 2 != 0) s += '"';
        break;
      }
      case 6: s += kHashes[in.byte() % std::size(kHashes)]; break;
      default: s += "\"\""; break;
    }
  }
  if (s.find_first_of("\"'") != std::string::npos) out.payloadCheck = false;
  for (std::size_t i = 0; i + 1 < s.size() && out.payloadCheck; ++i) {
    const bool header = s[i] == '#' && s[i + 1] >= '0' && s[i + 1] <= '9';
    if (header && std::find(out.headers.begin(), out.headers.end(), i) == out.headers.end()) out.payloadCheck = false;
  }
  return out;
}

// Headers written as text may announce any length: each is brought down to kMaxBlock,
// keeping its digit count, so that the final line ends always finish a block. The final
// message stays the only "*OPC?" of the stream.
void Bound(std::string& s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '#' || s[i + 1] < '1' || s[i + 1] > '9') continue;
    const std::size_t digits = static_cast<std::size_t>(s[i + 1] - '0');
    const std::size_t first = i + 2;
    std::size_t end = first;
    while (end < s.size() && end - first < digits && s[end] >= '0' && s[end] <= '9') ++end;
    for (std::size_t k = first; k < end; ++k) {
      if (std::strtol(s.substr(k, end - k).c_str(), nullptr, 10) <= kMaxBlock) break;
      s[k] = '0';
    }
  }
  for (std::size_t at = s.find(kFinal); at != std::string::npos; at = s.find(kFinal, at)) s[at + 4] = '!';
}

// Chunk lengths. Each chunk costs the session thread a wake-up, so the cuts are placed
// where they matter: mode 0 cuts at every byte around each '#' and line end (headers and
// the bytes next to them), modes 1 and 2 at a few or many places taken from the input,
// mode 3 sends the stream whole.
std::vector<std::size_t> Cuts(std::uint8_t mode, const std::string& stream, std::uint32_t seed) {
  constexpr std::size_t kMaxCuts = 256;
  std::vector<std::size_t> at;
  std::minstd_rand rng(seed);
  const std::size_t size = stream.size();
  switch (mode % 4) {
    case 0:
      for (std::size_t i = 0; i < size && at.size() < kMaxCuts; ++i) {
        if (stream[i] != '#' && stream[i] != '\n' && stream[i] != '\r') continue;
        for (std::size_t k = i > 3 ? i - 3 : 1; k < std::min(size, i + 14) && at.size() < kMaxCuts; ++k) at.push_back(k);
      }
      break;
    case 1:
    case 2: {
      const std::size_t n = mode % 4 == 1 ? 16 : 96;
      for (std::size_t i = 0; i < n && size > 1; ++i) at.push_back(1 + rng() % (size - 1));
      break;
    }
    default: break;
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::vector<std::size_t> chunks;
  std::size_t last = 0;
  for (std::size_t cut : at) {
    if (cut <= last || cut >= size) continue;
    chunks.push_back(cut - last);
    last = cut;
  }
  if (last < size) chunks.push_back(size - last);
  return chunks;
}

// What the command callback saw; each message is answered "R<n>", n its number.
struct Executed {
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
  static long Callback(const char* message, char* answer, unsigned long size) {
    std::snprintf(answer, size, "R%zu", texts().size());
    texts().emplace_back(message);
    return 0;
  }
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "session fuzz: %s\n", what);
  __builtin_trap();
}

// The numbers of the answers "R<n>" in the order they arrived.
std::vector<long> Answers(const std::string& received, bool prompt) {
  std::vector<long> numbers;
  std::string_view rest = received;
  const std::string_view end = prompt ? "\r\n>>" : "\n";
  for (std::size_t e = rest.find(end); e != std::string_view::npos; e = rest.find(end)) {
    const std::string_view answer = rest.substr(0, e);
    if (answer.size() < 2 || answer[0] != 'R') Fail("an answer that no message was given");
    numbers.push_back(std::strtol(std::string(answer.substr(1)).c_str(), nullptr, 10));
    rest.remove_prefix(e + end.size());
  }
  return numbers;
}

// One session of each kind on a socket pair, registered with one manager, and a writer
// thread, all made once: a session lives on as a real one does, and every input ends
// with it back in plain text (the final "*OPC?" is answered).
class Harness {
 public:
  struct Link {
    int peer = -1;
    int sessionFd = -1;
  };

  Harness() {
    m_raw = open(false);
    m_prompt = open(true);
    // The banner goes before the first input.
    std::string banner;
    while (banner.find(">>") == std::string::npos) {
      char buf[256];
      const ssize_t n = ::recv(m_prompt.peer, buf, sizeof buf, 0);
      if (n <= 0) Fail("no banner");
      banner.append(buf, static_cast<std::size_t>(n));
    }
    m_writer = std::thread([this] { writeLoop(); });
  }
  ~Harness() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_quit = true;
    }
    m_cv.notify_all();
    m_writer.join();
    m_manager.reset();  // closes and deletes the sessions
    ::close(m_raw.peer);
    ::close(m_prompt.peer);
  }

  void run(const Stream& built, const std::vector<std::size_t>& chunks, bool prompt) {
    const Link& link = prompt ? m_prompt : m_raw;
    Executed::texts().clear();
    start(link, built.bytes, chunks);
    std::string received;
    long finalNumber = -1;
    bool answered = false;
    auto progressAt = Clock::now();
    std::size_t progress = 0;
    while (!answered) {
      const std::size_t now = m_written + received.size() + Executed::texts().size();
      if (now != progress) {
        progress = now;
        progressAt = Clock::now();
      } else if (Clock::now() - progressAt > kStallLimit) {
        std::fprintf(stderr, "session fuzz: %zu of %zu bytes written, %zu messages, %zu answer bytes, state 0x%x\n",
                     m_written.load(), built.bytes.size(), Executed::texts().size(), received.size(),
                     static_cast<unsigned>(m_sessions[prompt]->GetState()));
        Fail("the session stalled before the final *OPC? was answered");
      }
      const auto turn = Clock::now();
      m_manager->poll();
      if (Clock::now() - turn > kBlockStall) Fail("a block stalled until the manager gave up on it");
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(link.peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        received.append(buf, static_cast<std::size_t>(n));
      }
      const std::vector<std::string>& texts = Executed::texts();
      if (finalNumber < 0 && !texts.empty() && texts.back() == kFinal) finalNumber = static_cast<long>(texts.size()) - 1;
      if (finalNumber >= 0) {
        const std::string token = "R" + std::to_string(finalNumber) + (prompt ? "\r\n>>" : "\n");
        answered = received.size() >= token.size() &&
                   received.compare(received.size() - token.size(), token.size(), token) == 0;
      }
      if (!answered && !m_manager->lastTurnHadWork()) m_manager->waitForEvent(1);
    }
    waitWritten();

    if (built.payloadCheck) {
      for (const std::string& text : Executed::texts()) {
        for (char c : text) {
          if ((static_cast<unsigned char>(c) & 0x80) != 0) Fail("a block byte was executed as text");
        }
      }
    }
    long last = -1;
    for (long number : Answers(received, prompt)) {
      if (number <= last) Fail("answers out of order");
      last = number;
    }
    if (last != finalNumber) Fail("the last answer is not the final *OPC?");
  }

 private:
  Link open(bool prompt) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) Fail("no socket pair");
    auto* session = new CTcpipClient(fds[0], prompt ? "Kavor Electronics" : nullptr, prompt ? "RV5730D" : nullptr,
                                     prompt ? "0000001234" : nullptr, nullptr, m_manager.get());
    if (m_manager->add(session) != 0) Fail("no slot for the session");  // the manager owns it now
    m_sessions[prompt] = session;
    return Link{fds[1], fds[0]};
  }

  void start(const Link& link, const std::string& stream, const std::vector<std::size_t>& chunks) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_link = link;
      m_stream = &stream;
      m_chunks = &chunks;
      m_written = 0;
      m_busy = true;
    }
    m_cv.notify_all();
  }

  void waitWritten() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_busy; });
  }

  // Writes the chunks one at a time: the next only once the session has read the last.
  void writeLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_cv.wait(lock, [this] { return m_busy || m_quit; });
      if (m_quit) return;
      const Link link = m_link;
      const std::string& stream = *m_stream;
      const std::vector<std::size_t>& chunks = *m_chunks;
      lock.unlock();
      std::size_t at = 0;
      for (std::size_t n : chunks) {
        std::size_t sent = 0;
        while (sent < n) {
          const ssize_t w = ::send(link.peer, stream.data() + at + sent, n - sent, MSG_NOSIGNAL);
          if (w <= 0) Fail("the session's socket refused the stream");
          sent += static_cast<std::size_t>(w);
          m_written += static_cast<std::size_t>(w);
        }
        at += n;
        int pending = 1;
        while (::ioctl(link.sessionFd, FIONREAD, &pending) == 0 && pending > 0) std::this_thread::yield();
      }
      lock.lock();
      m_busy = false;
      m_cv.notify_all();
    }
  }

  LimitedBuffer m_memory;
  LimitedBuffer m_table;
  CBuffer* m_buffers[2] = {&m_memory, &m_table};
  std::unique_ptr<CRemIntf> m_manager = std::make_unique<CRemIntf>(&Executed::Callback, m_buffers);
  CIntf* m_sessions[2] = {};  // raw, prompt (owned by the manager)
  Link m_raw;
  Link m_prompt;

  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_busy = false;
  bool m_quit = false;
  Link m_link;
  const std::string* m_stream = nullptr;
  const std::vector<std::size_t>* m_chunks = nullptr;
  std::atomic<std::size_t> m_written{0};
  std::thread m_writer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  Reader in(data, size);
  const std::uint8_t flags = in.byte();
  Stream built = BuildStream(in);
  Bound(built.bytes);
  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  std::vector<std::size_t> chunks = Cuts(static_cast<std::uint8_t>(flags >> 1), built.bytes, seed);
  const std::string final = std::string(static_cast<std::size_t>(kMaxBlock) + 2, '\n') + kFinal + "\n";
  built.bytes += final;
  chunks.push_back(final.size());
  harness.run(built, chunks, (flags & 1) != 0);
  return 0;
}
