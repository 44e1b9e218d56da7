// The package check: trailer, lengths, kind, signature and the installed key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "firmware/storage/UpdatePackage.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "platform/instrument_paths.h"

namespace update_test {
namespace {

class PackageTest : public KeyedRootTest {
 protected:
  // Writes the bytes to pkg.bin under the keyed root and checks them through an open descriptor.
  // The kind defaults to Firmware.
  UpdatePackageCheck check(const std::string& bytes, UpdatePackageKind kind = UpdatePackageKind::Firmware) {
    const auto path = root / "pkg.bin";
    writeFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const UpdatePackageCheck c = CheckUpdatePackage(fd, kind);
    ::close(fd);
    return c;
  }

  // A small valid tar used as the payload of most packages below.
  const std::string payload = makeTar({dir("firmware/"), file("firmware/install.sh", "exit 0\n", 0755)});
};

// Flips the lowest bit of one byte in a copy. That is enough to break a magic value, a length or a
// signed byte.
std::string flipped(std::string s, std::size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x01);
  return s;
}

TEST_F(PackageTest, GoodPackageGivesItsPayloadLength) {
  const UpdatePackageCheck c = check(makePackage(key, 1, payload));
  EXPECT_TRUE(c.good) << c.reason;
  EXPECT_EQ(c.payloadLength, payload.size());
  // The same payload under kind 2 passes when FpgaImages is asked for. The kind in the package has
  // to match the kind requested.
  const UpdatePackageCheck fpga = check(makePackage(key, 2, payload), UpdatePackageKind::FpgaImages);
  EXPECT_TRUE(fpga.good) << fpga.reason;
  // An empty payload passes the check: the unpacking refuses it.
  EXPECT_TRUE(check(makePackage(key, 1, "")).good);
}

TEST_F(PackageTest, RefusedPackages) {
  const std::string good = makePackage(key, 1, payload);
  // The trailer is the last 24 bytes. As the cases below use it, byte 0 begins the magic, bytes
  // 12..19 hold the payload length and bytes 20..23 the signature length, both written
  // little-endian by le().
  const std::size_t trailer = good.size() - 24;
  // The signature starts right after the payload, so signature + 10 falls inside the signature
  // bytes.
  const std::size_t signature = payload.size();
  TestKey other;
  std::string sigZero = good;
  // A signature length of 0 and one of 200 are both refused, with the length named in the reason.
  sigZero.replace(trailer + 20, 4, le(0, 4));
  std::string sigLong = good;
  sigLong.replace(trailer + 20, 4, le(200, 4));
  std::string wrongLength = good;
  // Declaring one byte less than the real payload makes payload, signature and trailer no longer
  // sum to the file size.
  wrongLength.replace(trailer + 12, 8, le(payload.size() - 1, 8));
  struct Case {
    const char* what;
    std::string bytes;
    UpdatePackageKind kind;
    const char* reason;
  };
  // "cut short" drops the last byte, so the 24 bytes read as the trailer start one byte early and
  // the magic fails. Flipping trailer byte 15 hits the payload-length field, so the length sum
  // fails before the signature is checked.
  const Case cases[] = {
      {"wrong magic", flipped(good, trailer), UpdatePackageKind::Firmware, "not an update package"},
      {"kind 1 where 2 is expected", good, UpdatePackageKind::FpgaImages, "kind 1 where kind 2"},
      {"kind 2 where 1 is expected", makePackage(key, 2, payload), UpdatePackageKind::Firmware, "kind 2 where kind 1"},
      {"lengths that do not add up", wrongLength, UpdatePackageKind::Firmware, "do not add up"},
      {"signature length 0", sigZero, UpdatePackageKind::Firmware, "signature length of 0"},
      {"signature length 200", sigLong, UpdatePackageKind::Firmware, "signature length of 200"},
      {"cut short", good.substr(0, good.size() - 1), UpdatePackageKind::Firmware, "not an update package"},
      {"shorter than a trailer", good.substr(0, 10), UpdatePackageKind::Firmware, "too short"},
      {"payload byte flipped", flipped(good, payload.size() / 2), UpdatePackageKind::Firmware, "does not verify"},
      {"signature byte flipped", flipped(good, signature + 10), UpdatePackageKind::Firmware, "does not verify"},
      {"signed trailer byte flipped", flipped(good, trailer + 15), UpdatePackageKind::Firmware, "do not add up"},
      {"another key", makePackage(other, 1, payload), UpdatePackageKind::Firmware, "does not verify"},
  };
  for (const Case& c : cases) {
    const UpdatePackageCheck r = check(c.bytes, c.kind);
    EXPECT_FALSE(r.good) << c.what;
    // Each case must fail for its own reason, matched as a substring, and not just fail.
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
  }
}

TEST_F(PackageTest, KeyProblemsRefuseEveryPackage) {
  const std::string good = makePackage(key, 1, payload);
  // The key is looked up at this fixed path under the root. Each problem with it must refuse even
  // a correctly signed package.
  const auto keyFile = root / "opt/kavor/keys/update-key.pem";
  const std::string pem = key.publicPem();

  std::filesystem::remove(keyFile);
  EXPECT_NE(check(good).reason.find("no usable update key"), std::string::npos);

  // A link planted at the key's name is not followed.
  writeFile(root / "elsewhere.pem", pem);
  // The link points at a file holding the correct key, yet the refusal is the same as with no file
  // at all.
  std::filesystem::create_symlink(root / "elsewhere.pem", keyFile);
  EXPECT_NE(check(good).reason.find("no usable update key"), std::string::npos);
  std::filesystem::remove(keyFile);

  writeFile(keyFile, "not a key\n");
  EXPECT_NE(check(good).reason.find("holds no public key"), std::string::npos);

  // A key of another kind (an RSA key).
  EVP_PKEY* rsa = EVP_RSA_gen(1024);
  // A 1024-bit RSA public key is written as PEM into an OpenSSL memory BIO. It is a valid key of
  // the wrong type. The data pointer refers to the BIO's own storage, so it is copied into the
  // file before BIO_free.
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, rsa);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  writeFile(keyFile, std::string(data, static_cast<std::size_t>(n)));
  BIO_free(bio);
  EVP_PKEY_free(rsa);
  EXPECT_NE(check(good).reason.find("not a P-256 key"), std::string::npos);

  // Putting the correct PEM back makes the same package pass, so every earlier refusal came from
  // the key alone.
  writeFile(keyFile, pem);
  EXPECT_TRUE(check(good).good);
}

TEST_F(PackageTest, StagedPackageRefusedIsDeleted) {
  const auto staged = root / "tmp/firmware.bin";
  // Byte 3 lies in the payload, so the signature check fails.
  writeFile(staged, flipped(makePackage(key, 1, payload), 3));
  // The refusal reason goes to standard error, so it is captured to be checked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CheckStagedUpdatePackage(staged, UpdatePackageKind::Firmware));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused: the signature does not verify"), std::string::npos) << log;
  // A refused staged package is deleted; the valid one below is kept in place.
  EXPECT_FALSE(std::filesystem::exists(staged));
  writeFile(staged, makePackage(key, 1, payload));
  EXPECT_TRUE(CheckStagedUpdatePackage(staged, UpdatePackageKind::Firmware));
  EXPECT_TRUE(std::filesystem::exists(staged));
}

}  // namespace
}  // namespace update_test
