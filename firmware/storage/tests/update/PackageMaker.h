/*
 * Test helpers that build update packages at run time. makeTar packs TarEntry values into an
 * in-memory pax tar, gzip-compressed unless asked otherwise; the entries can be links, devices or
 * headers whose size disagrees with their data. TestKey makes a fresh P-256 key pair, and
 * makePackage signs payload plus header with it and appends the signature and a fixed trailer.
 * KeyedRootTest makes a temporary instrument root and installs the key's public half there, so
 * packages signed by the same key are accepted.
 */
#pragma once
// Test packages: throwaway P-256 key pairs made at run time, gzip tar archives written
// with libarchive (links, devices and odd names included), and signed packages.
#include <archive.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/storage/UpdatePackage.h"
#include "platform/instrument_paths.h"

namespace update_test {

// One archive entry. Only regular files that are not hard links carry data; every other kind
// carries a header alone.
struct TarEntry {
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO, AE_IFSOCK
  unsigned perm = 0644;
  std::string link;       // the target of a symbolic link
  bool hardlink = false;  // link is the target of a hard link
  // When set (0 or more), the header claims this size and no data is written, so the archive holds
  // a header that disagrees with its content.
  std::int64_t declaredSize = -1;  // a size other than the data's (header only)
};

// Builds an entry of any kind. With hardlink set, link names the hard link's target; for AE_IFLNK
// without hardlink, link is the symlink's target.
inline TarEntry entry(std::string name, unsigned type, unsigned perm, std::string link = "", bool hardlink = false) {
  TarEntry e;
  e.name = std::move(name);
  e.type = type;
  e.perm = perm;
  e.link = std::move(link);
  e.hardlink = hardlink;
  return e;
}
// A regular file holding data, mode 0644 unless given.
inline TarEntry file(std::string name, std::string data, unsigned perm = 0644) {
  TarEntry e = entry(std::move(name), AE_IFREG, perm);
  e.data = std::move(data);
  return e;
}
// A directory entry, always mode 0755.
inline TarEntry dir(std::string name) { return entry(std::move(name), AE_IFDIR, 0755); }

// A gzip tar archive (or a plain one) of the entries, in order.
inline std::string makeTar(const std::vector<TarEntry>& entries, bool gzip = true) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  // The output buffer is sized up front because archive_write_open_memory writes into a fixed
  // buffer: 64 KiB plus 2048 bytes per entry plus its name and data. For example, one entry with a
  // 10-byte name and 100 bytes of data gives 65536 + 2158 bytes.
  std::size_t room = 64 * 1024;
  for (const auto& e : entries) room += 2048 + e.name.size() + e.data.size();
  std::vector<char> out(room);
  std::size_t used = 0;
  // A last block of 1 byte stops the archive being padded to a full tar block, so used ends up as
  // the archive's exact length.
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK) throw std::runtime_error("tar");
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.hardlink) {
      archive_entry_set_hardlink(entry, e.link.c_str());
    } else if (e.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, e.link.c_str());
    }
    // Hard links and non-regular entries get size 0 and no data, whatever data holds.
    const bool hasData = e.type == AE_IFREG && !e.hardlink;
    archive_entry_set_size(entry, e.declaredSize >= 0 ? e.declaredSize
                                                      : static_cast<std::int64_t>(hasData ? e.data.size() : 0));
    archive_write_header(a, entry);
    // With declaredSize set, the data is skipped even for a regular file, leaving the header's
    // size unbacked.
    if (hasData && !e.data.empty() && e.declaredSize < 0) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  // Only the bytes written are returned, not the whole buffer.
  return std::string(out.data(), used);
}

// Owns one freshly generated EC key on the P-256 curve and frees it on destruction; copying is
// deleted because the key pointer is owned.
class TestKey {
 public:
  TestKey() : key_(EVP_EC_gen("P-256")) {
    if (!key_) throw std::runtime_error("key");
  }
  ~TestKey() { EVP_PKEY_free(key_); }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  // The public half only, PEM-encoded through a memory BIO; the string copies the BIO's bytes
  // before the BIO is freed.
  std::string publicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
  }
  // ECDSA over SHA-256 in two passes: the first EVP_DigestSign call, with a null buffer, gives an
  // upper bound on the length, and the second writes the signature. A DER ECDSA signature can come
  // out shorter than that bound, so the string is cut to the length actually written.
  std::string sign(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_);
    std::size_t length = 0;
    EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    std::string signature(length, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signature;
  }

 private:
  EVP_PKEY* key_;
};

// The low bytes of v, least significant first; for example le(0x0102, 4) gives the bytes 02 01 00
// 00.
inline std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// payload | signature | trailer, signed by key.
inline std::string makePackage(const TestKey& key, std::uint32_t kind, const std::string& payload) {
  // head is the 8-character magic, the kind in 4 bytes and the payload size in 8 bytes, all
  // little-endian. The signature covers the payload followed by head, and the package ends with
  // head and the signature length in 4 bytes, so the last 24 bytes (8 + 4 + 8 + 4) are a
  // fixed-size trailer.
  const std::string head = std::string("KEPKGSG1") + le(kind, 4) + le(payload.size(), 8);
  const std::string signature = key.sign(payload + head);
  return payload + signature + head + le(signature.size(), 4);
}

// Creates the parent folders, replaces any earlier content, then sets mode with chmod so the bits
// are exactly the ones given.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

// The key's public half as the instrument's installed key under root.
inline void installKey(const std::filesystem::path& root, const TestKey& key) {
  // The PEM goes to a fixed path below root, where the code under test looks for its update key.
  writeFile(root / "opt/kavor/keys/update-key.pem", key.publicPem());
}

// A fresh instrument root holding the public half of a throwaway key.
class KeyedRootTest : public ::testing::Test {
 protected:
  // mkdtemp gives every test its own root, and setInstrumentRoot points the platform paths at it.
  // The key member is built before SetUp runs, so its public half can be installed straight away.
  void SetUp() override {
    char tmpl[] = "/tmp/arb-update-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    platform::setInstrumentRoot(root);
    installKey(root, key);
  }
  // The whole temporary root goes, including anything the installer unpacked into it.
  void TearDown() override { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  TestKey key;
};

}  // namespace update_test
