// The memory share of a process read from captured process lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "firmware/instrument/TopMemShare.h"

namespace {

// A captured top output whose last header line names the columns; each case appends process lines,
// so for PID 4242 the tenth field, 2.5 in the first case, sits under %MEM.
const char* const kHeader =
    "top - 10:00:00 up 1 day,  2 users,  load average: 0.10, 0.20, 0.30\n"
    "Tasks: 2 total,   1 running,   1 sleeping,   0 stopped,   0 zombie\n"
    "MiB Mem :  15941.2 total,   1000.0 free,   2000.0 used,   3000.0 buff/cache\n"
    "\n"
    "    PID USER      PR  NI    VIRT    RES    SHR S  %CPU  %MEM     TIME+ COMMAND\n";

// TopMemShare(output, 4242) must give the number under the header's %MEM column on the line whose
// first field is exactly 4242, and nullopt when the header, the line, the column or a number there
// is absent.
TEST(TopMemShare, ReadsTheColumnTheHeaderNames) {
  struct Case {
    const char* what;
    std::string output;
    // nullopt marks the cases where no share may be reported.
    std::optional<double> share;
  };
  const Case cases[] = {
      {"the process's line", std::string(kHeader) + "   4242 root      20   0  812345  51200   9000 S   0.0   2.5   0:01.00 arbmain\n"
                                                    "     42 root      20   0  100000   1000    900 S   0.0   0.1   0:00.10 init\n",
       2.5},
      {"a share of 0", std::string(kHeader) + "   4242 root      20   0  812345  51200   9000 S   0.0   0.0   0:01.00 arbmain\n", 0.0},
      {"a longer id is another process", std::string(kHeader) + "  42420 root      20   0  1 1 1 S 0.0 9.9 0:00.00 x\n",
       std::nullopt},
      {"no such line", std::string(kHeader) + "     42 root      20   0  100000   1000    900 S   0.0   0.1   0:00.10 init\n",
       std::nullopt},
      {"no header", "   4242 root      20   0  812345  51200   9000 S   0.0   2.5   0:01.00 arbmain\n", std::nullopt},
      {"the line ends before the column", std::string(kHeader) + "   4242 root\n", std::nullopt},
      {"no number in the column", std::string(kHeader) + "   4242 root 20 0 1 1 1 S 0.0 n/a 0:00.00 x\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  // Each case is checked against the same PID, 4242.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared as optionals, so a reported 0.0 share is told apart from no share.
    EXPECT_EQ(TopMemShare(c.output, 4242), c.share);
  }
}

}  // namespace
