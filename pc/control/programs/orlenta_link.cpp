// orlenta-link: front-panel attribute writes and reads, raw SCPI and the error read-back
// through the PC control's instrument link (see LinkTool.h for the actions).
#include <iostream>
#include <string>
#include <vector>

#include "pc/control/programs/LinkTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pc::RunLinkTool(args, std::cout, std::cerr);
}
