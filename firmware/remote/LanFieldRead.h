#pragma once
// Reading the flash store's identity and LAN fields for the LAN files.
#include <string>

namespace lanfield {

inline constexpr int kFieldSize = 32;

// The field's text: false (and an empty text) without a store, for an unknown letter or
// for a text of 32 characters or more.
bool read(char id, char (&out)[kFieldSize]);
// The field's text, or the fallback when it is empty or cannot be read.
std::string text(char id, const char* fallback);

}  // namespace lanfield
