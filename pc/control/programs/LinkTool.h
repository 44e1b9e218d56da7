#pragma once
// The command line of orlenta-link:
//
//   orlenta-link [--ip HOST] [--port PORT] [--timeout MS] [-v]... ACTION [--then ACTION]...
//
// One connection per run (127.0.0.1, 5025 and 4000 ms unless given), bound as the
// remote-control manager binds the link. Actions:
//   set ID [VALUE...]                  attribute write; values converted by the id's
//                                      parameter descriptors
//   get ID [PARAM...] [--results N]    attribute read; one "TAG VALUE" line per result
//   raw TEXT                           a query when TEXT holds '?', else a command
//   error                              one error read-back, "ROW MESSAGE"
//   table-write TYPE FILE              the file's bytes as the table's rows
//   table-read TYPE [--size BYTES] [--offset N]
//                                      "rows R rowsize S", then each row's bytes in hex
//                                      (type 7: the chunk at read offset N, one line)
//   flash LETTER | hwversion | mac     the text
//   hwvers                             "RESULT REVISION"
//   gpib [ADDRESS]                     sets the address, or prints it
//   lan                                "dhcp D ip A mask M gateway G status 0xS"
// Exit status: 0 every action answered row 0, 1 one answered another row ("row N:
// MESSAGE" on standard error; an answer of -1 is "no answer (-1)"), 2 bad usage (the
// reason and the usage on standard error; --help prints the usage and the options on
// standard output and exits 0), 3 no connection within the time-out, a query not
// answered within it ("ACTION: no reply from HOST port PORT within MS ms"), the
// connection closed by the instrument before it answered anything ("HOST port PORT: the
// instrument closed the connection before answering: ...", its SCPI sessions may all be
// taken) or lost ("the connection to HOST port PORT was lost"): the run stops there.
// -v prints the error lines, the GUI commands and channel LEDs the link reports; -v -v
// every log line.
#include <ostream>
#include <string>
#include <vector>

namespace pc {

int RunLinkTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pc
