#pragma once
// A channel that answers the link's queries from a script, in turn, and keeps every byte
// the link sends: for the link's own sequences (error drains, table lines, LAN reads)
// without a socket.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/control/CCommunicator.h"

namespace pctest {

// A scripted reply that never comes: the query answers as after its deadline.
inline const std::string kNoReply = "\x01no reply";

class ScriptedChannel : public pc::CCommunicator {
 public:
  // The replies to a query, in turn; the last one repeats.
  void script(const std::string& query, std::vector<std::string> replies) {
    m_replies[query] = std::deque<std::string>(replies.begin(), replies.end());
  }

  std::int32_t OpenSession() override { return 0; }
  std::int32_t WriteBlock(const void* data, std::uint32_t length) override {
    if (closed) return -1;
    wire.append(static_cast<const char*>(data), length);
    return 0;
  }
  std::int32_t Write(const char* text, std::uint32_t length, std::uint32_t* sent) override {
    if (closed) return -1;
    wire.append(text, length).append("\n");
    if (sent != nullptr) *sent = length + 1;
    return 0;
  }
  std::int32_t Read(char*, std::uint32_t, std::uint32_t*) override { return -1; }
  std::int32_t Query(const char* text, std::uint32_t length, char* reply, std::uint32_t* replyLength,
                     std::uint32_t size) override {
    if (size != 0) reply[0] = '\0';
    if (closed) return -1;
    const std::string q(text, length);
    wire.append(q).append("\n");
    queries.push_back(q);
    if (onQuery) onQuery(q);
    auto it = m_replies.find(q);
    if (it == m_replies.end() || it->second.empty()) return pc::kQueryNoReply;
    const std::string r = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    if (r == kNoReply) return pc::kQueryNoReply;
    const std::size_t n = size != 0 ? std::min(r.size(), static_cast<std::size_t>(size - 1)) : 0;
    if (size != 0) {
      r.copy(reply, n);
      reply[n] = '\0';
    }
    if (replyLength != nullptr) *replyLength = static_cast<std::uint32_t>(n);
    return 0;
  }
  std::int32_t GetIntfType() override { return intfType; }
  std::int32_t IsClosed() override { return closed ? 1 : 0; }
  std::int32_t Close() override {
    closed = true;
    return 1;
  }

  std::string wire;
  std::vector<std::string> queries;
  std::function<void(const std::string&)> onQuery;  // runs inside the link's operation
  std::int32_t intfType = pc::kIntfTypeLan;
  bool closed = false;

 private:
  std::map<std::string, std::deque<std::string>> m_replies;
};

}  // namespace pctest
