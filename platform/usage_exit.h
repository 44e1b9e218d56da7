// How the command-line programs answer --help and a bad argument.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

namespace platform {

// --help: the texts (the usage first) on standard output; exit status 0.
inline int helpExit(std::initializer_list<const char*> texts) {
  for (const char* text : texts) std::fputs(text, stdout);
  return 0;
}

// A bad argument: "PROGRAM: REASON", then the usage, on standard error; exit status 2.
inline int usageExit(const char* program, const std::string& why, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage);
  return 2;
}

}  // namespace platform
