// orlenta-render: the PC control's panel layout, key map and panel picture from the
// command line (see RenderTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "pc/control/programs/render/RenderTool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pc::RunRenderTool(args, std::cout, std::cerr);
}
