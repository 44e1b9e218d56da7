#pragma once
// A whole file read in one go (a few system calls, whatever its size).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The bytes of hostPath; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& hostPath);

}  // namespace platform
