// orlenta-headless: the PC control with its live panel, run without a window system (see
// HeadlessTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "pc/control/programs/headless/HeadlessTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pc::RunHeadless(args, std::cout, std::cerr);
}
