/*
 * Decides whether a signed update package may be used. The fixed trailer at the end of the file is
 * read first and must carry the magic, the expected kind and lengths that add up exactly to the
 * file size; only then is the public key loaded and the ECDSA signature checked over the payload
 * and the signed part of the trailer. Every read goes through preadAll at an explicit offset.
 * CheckUpdatePackage returns a verdict with the reason for a refusal, and CheckStagedUpdatePackage
 * opens a staged file, runs that check and removes the file when it is refused.
 */
#include "firmware/storage/UpdatePackage.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "firmware/foundation/Log.h"
#include "platform/instrument_paths.h"

namespace {

// Caps the key file size; it also keeps the size within the int that BIO_new_mem_buf takes.
constexpr std::size_t kMaxKeyFile = 64 * 1024;
// Read size for verify: one buffer of this size is held however large the payload is.
constexpr std::size_t kChunk = 64 * 1024;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Builds the value least significant byte first, so the result is the same on any host byte order.
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// Reads exactly length bytes at offset; false on an error or a short file.
bool preadAll(int fd, unsigned char* buffer, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, buffer, length, static_cast<off_t>(offset));
    // An interrupted read is retried; a zero result means end of file before length bytes, which
    // counts as a short file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The P-256 public key of the file, or null with the reason.
Pkey loadKey(const std::string& hostPath, std::string& reason) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    reason = "no usable update key '" + hostPath + "': " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  std::vector<unsigned char> text;
  // Only a regular file of 1 byte to 64 KiB is read; any other file, or a failed read (the text is
  // cleared), gives the same "cannot be read" reason.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kMaxKeyFile) {
    text.resize(static_cast<std::size_t>(st.st_size));
    if (!preadAll(fd, text.data(), text.size(), 0)) text.clear();
  }
  ::close(fd);
  if (text.empty()) {
    reason = "the update key '" + hostPath + "' cannot be read";
    return nullptr;
  }
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  Pkey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) {
    reason = "the update key '" + hostPath + "' holds no public key";
    return nullptr;
  }
  char group[64] = "";
  std::size_t groupLength = 0;
  // The key must be an EC key on the group prime256v1; another key type, a group name that cannot
  // be read, or another curve is refused.
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC ||
      EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &groupLength) != 1 ||
      std::strcmp(group, "prime256v1") != 0) {
    reason = "the update key '" + hostPath + "' is not a P-256 key";
    return nullptr;
  }
  return key;
}

bool verify(int fd, EVP_PKEY* key, std::uint64_t payloadLength, const unsigned char* signedTrailer,
            const unsigned char* signature, std::size_t signatureLength) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
  std::vector<unsigned char> chunk(kChunk);
  // The payload is hashed in 64 KiB pieces: 150000 bytes go as 65536, 65536 and 18928. The signed
  // trailer bytes follow, which is the order the signature covers.
  for (std::uint64_t at = 0; at < payloadLength;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, payloadLength - at));
    if (!preadAll(fd, chunk.data(), n, at)) return false;
    if (EVP_DigestVerifyUpdate(ctx.get(), chunk.data(), n) != 1) return false;
    at += n;
  }
  if (EVP_DigestVerifyUpdate(ctx.get(), signedTrailer, UpdatePackageTrailer::kSignedSize) != 1) return false;
  return EVP_DigestVerifyFinal(ctx.get(), signature, signatureLength) == 1;
}

UpdatePackageCheck refuse(std::string reason) {
  UpdatePackageCheck c;
  c.reason = std::move(reason);
  return c;
}

}  // namespace

UpdatePackageCheck CheckUpdatePackage(int fd, UpdatePackageKind expected, const std::string& keyHostPath) {
  using T = UpdatePackageTrailer;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse("the package is not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < T::kSize) return refuse("the package is too short for its trailer");
  std::array<unsigned char, T::kSize> trailer{};
  if (!preadAll(fd, trailer.data(), trailer.size(), size - T::kSize)) return refuse("the trailer cannot be read");
  if (std::memcmp(trailer.data() + T::kMagicOffset, T::kMagic, T::kMagicSize) != 0) {
    return refuse("not an update package (no trailer)");
  }
  const std::uint32_t kind = le32(trailer.data() + T::kKindOffset);
  if (kind != static_cast<std::uint32_t>(expected)) {
    return refuse("a package of kind " + std::to_string(kind) + " where kind " +
                  std::to_string(static_cast<std::uint32_t>(expected)) + " is expected");
  }
  const std::uint64_t payloadLength = le64(trailer.data() + T::kPayloadLengthOffset);
  const std::uint32_t signatureLength = le32(trailer.data() + T::kSignatureLengthOffset);
  // A length of 0 or above kMaxSignature is refused before any read, so the signature fits its
  // 72-byte array below.
  if (signatureLength == 0 || signatureLength > T::kMaxSignature) {
    return refuse("a signature length of " + std::to_string(signatureLength) + " bytes");
  }
  // Comparing payloadLength with size first keeps size - payloadLength from wrapping. A 1000-byte
  // payload with a 71-byte signature needs a file of exactly 1095 bytes.
  if (payloadLength > size || size - payloadLength != signatureLength + T::kSize) {
    return refuse("the lengths of the trailer do not add up to the file size");
  }
  std::string reason;
  std::string keyPath = keyHostPath;
  // An empty path means the installed key; instrumentPath may throw, and its message becomes the
  // reason.
  if (keyPath.empty()) {
    try {
      keyPath = platform::instrumentPath(kUpdateKeyPath);
    } catch (const std::exception& e) {
      return refuse(e.what());
    }
  }
  // The key is loaded only after the trailer checks pass, so a malformed file is refused without
  // reading the key file.
  const Pkey key = loadKey(keyPath, reason);
  if (!key) return refuse(reason);
  std::array<unsigned char, T::kMaxSignature> signature{};
  // The signature lies directly after the payload, at offset payloadLength.
  if (!preadAll(fd, signature.data(), signatureLength, payloadLength)) return refuse("the signature cannot be read");
  if (!verify(fd, key.get(), payloadLength, trailer.data(), signature.data(), signatureLength)) {
    return refuse("the signature does not verify with the installed key");
  }
  UpdatePackageCheck good;
  good.good = true;
  good.payloadLength = payloadLength;
  return good;
}

bool CheckStagedUpdatePackage(const std::string& hostPath, UpdatePackageKind expected) {
  // With O_NOFOLLOW, open fails on a symbolic link; that failure is treated like any other refusal
  // below.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  UpdatePackageCheck check;
  if (fd < 0) {
    check.reason = std::string("the package cannot be opened: ") + std::strerror(errno);
  } else {
    check = CheckUpdatePackage(fd, expected);
    ::close(fd);
  }
  if (check.good) return true;
  LOG_ERR("%s() (line %d): update package '%s' refused: %s.\n", __func__, __LINE__, hostPath.c_str(),
          check.reason.c_str());
  ::unlink(hostPath.c_str());
  return false;
}
