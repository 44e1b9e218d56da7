#pragma once
// Update packages for the firmware and the FPGA images: the gzip tar as it is (the
// payload), then a detached signature, then a 24-byte trailer:
//
//   offset  0  8 bytes  "KEPKGSG1"
//   offset  8  uint32   kind, little-endian (1 firmware, 2 FPGA images)
//   offset 12  uint64   payload length, little-endian
//   offset 20  uint32   signature length, little-endian
//
// The signature is ECDSA P-256 with SHA-256 over the payload followed by the first 20
// bytes of the trailer, DER-encoded (as `openssl dgst -sha256 -sign` writes it). The
// public key is "/opt/kavor/keys/update-key.pem" under the instrument root; without a
// usable key every package is refused.
#include <cstdint>
#include <string>

enum class UpdatePackageKind : std::uint32_t { Firmware = 1, FpgaImages = 2 };

struct UpdatePackageTrailer {
  static constexpr std::size_t kSize = 24;
  static constexpr std::size_t kSignedSize = 20;  // magic, kind, payload length
  static constexpr std::size_t kMagicOffset = 0;
  static constexpr std::size_t kKindOffset = 8;
  static constexpr std::size_t kPayloadLengthOffset = 12;
  static constexpr std::size_t kSignatureLengthOffset = 20;
  static constexpr const char* kMagic = "KEPKGSG1";
  static constexpr std::size_t kMagicSize = 8;
  static constexpr std::uint32_t kMaxSignature = 72;
};
static_assert(UpdatePackageTrailer::kSignatureLengthOffset + 4 == UpdatePackageTrailer::kSize);
static_assert(UpdatePackageTrailer::kPayloadLengthOffset + 8 == UpdatePackageTrailer::kSignedSize);

// The verdict on one package: good, with the payload's length (it starts at offset 0),
// or refused with the reason.
struct UpdatePackageCheck {
  bool good = false;
  std::uint64_t payloadLength = 0;
  std::string reason;
};

// The installed public key of the instrument, under the root.
inline constexpr const char* kUpdateKeyPath = "/opt/kavor/keys/update-key.pem";

// Checks the package behind an open descriptor (read with pread: the file offset stays)
// against the key at keyHostPath (empty: the installed key).
UpdatePackageCheck CheckUpdatePackage(int fd, UpdatePackageKind expected, const std::string& keyHostPath = "");

// Checks a staged package file (opened without following links). A refused package is
// deleted and the reason logged once; true for a good one.
bool CheckStagedUpdatePackage(const std::string& hostPath, UpdatePackageKind expected);
