// libFuzzer target: a short run of datagrams through the UDP request handler, with an
// in-memory field store, a recording sender and a download file in a temporary folder, so
// one input can walk a whole firmware download.
//
// Input: records of [length byte][control byte][datagram]. The length byte L gives the
// datagram's size: L below 200 as it is, else 200 + (L - 200) * 16 (up to 1080 bytes). The
// control byte's bit 0 chooses one of two source ports; its upper bits advance the clock
// by that many seconds before the datagram (download time-outs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firmware/remote/CUdpRequestHandler.h"
#include "firmware/remote/tests/udp/UdpFakeEnv.h"

namespace {

const std::string& folder() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/arb-udp-fuzz-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  udp_test::FakeUdpEnv env(folder());
  env.fields = {{'I', "RV5730D"}, {'E', "024B00:123456"}, {'S', "0000001234"}};
  env.acceptFirmware = size % 2 == 0;
  CUdpRequestHandler handler(env);
  handler.setOwnMac({0x02, 0x4b, 0x00, 0x12, 0x34, 0x56});
  size_t at = 0;
  while (at + 2 <= size) {
    const unsigned code = data[at];
    const size_t length = code < 200 ? code : 200 + (code - 200) * 16;
    const uint8_t control = data[at + 1];
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    env.now += static_cast<uint64_t>(control >> 1) * 1000;
    handler.checkTimeout();
    handler.handle(data + at, take, udp_test::source((control & 1) != 0 ? 4001 : 4000));
    at += take;
    env.sent.clear();
  }
  handler.abortDownload();
  return 0;
}
