/*
 * Writes and reads the binary access trace. TraceWriter opens the file, writes the header and
 * flushes it. append, under a mutex, writes each access as five bytes and flushes unless
 * isControllerAccess marks it. A run of controller accesses therefore waits in the 64 KiB stdio
 * buffer until a later flush or the fclose in the destructor. readTrace loads a whole file, checks
 * the header and decodes the records, numbering them from 1. replay feeds them to a SimulatedFpga.
 */
#include "platform/fpga/trace_file.h"

#include "platform/fpga/spi_config_flash.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::fpga {

namespace {
constexpr char kMagic[8] = {'A', 'R', 'B', 'F', 'P', 'G', 'A', '1'};
}

TraceWriter::TraceWriter(const std::string& hostPath) {
  file_ = std::fopen(hostPath.c_str(), "wb");
  // On failure file_ stays null: ok() is false and append writes nothing.
  if (file_ == nullptr) return;
  // Written through: whoever reads the file (a test that cuts it at message boundaries)
  // sees every access the moment it happened. Only a run of configuration-flash controller
  // accesses (millions during an FPGA update) is buffered until the next other access or
  // the end of the program.
  std::setvbuf(file_, nullptr, _IOFBF, 1u << 16);
  // The header is flushed at once, so even an empty trace is readable.
  std::fwrite(kMagic, 1, sizeof kMagic, file_);
  std::fflush(file_);
}

// A read select counts only as a write of exactly the select value. Any access whose offset from
// the bank 0 or bank 1 base is a flash controller register also counts; an address below a base is
// skipped by the first test.
bool TraceWriter::isControllerAccess(const Access& a) {
  if (a.kind == Access::Kind::Write && a.address == SpiConfigFlash::kReadSelectRegister &&
      a.value == SpiConfigFlash::kReadSelectValue) {
    return true;
  }
  for (const std::uint16_t base : {kBankBase[0], kBankBase[1]}) {
    if (a.address >= base && SpiConfigFlash::isRegister(static_cast<std::uint16_t>(a.address - base))) return true;
  }
  return false;
}

TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TraceWriter::append(const Access& a) {
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  const unsigned char rec[5] = {static_cast<unsigned char>(a.kind),
                                static_cast<unsigned char>(a.address & 0xFF),
                                static_cast<unsigned char>(a.address >> 8),
                                static_cast<unsigned char>(a.value & 0xFF),
                                static_cast<unsigned char>(a.value >> 8)};
  std::fwrite(rec, 1, sizeof rec, file_);
  // Flushing at any other access also writes out the controller accesses buffered before it, which
  // keeps the file in order.
  if (!isControllerAccess(a)) std::fflush(file_);
  ++count_;
}

std::optional<std::vector<Access>> readTrace(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  // A file shorter than the header, or with another header, is not a trace.
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::vector<Access> out;
  out.reserve((bytes.size() - sizeof kMagic) / 5);
  std::uint64_t seq = 0;
  // A trailing record shorter than five bytes, such as one cut off while it was written, is
  // ignored.
  for (std::size_t i = sizeof kMagic; i + 5 <= bytes.size(); i += 5) {
    // A kind byte above 1 rejects the whole trace rather than just that record.
    if (bytes[i] > 1) return std::nullopt;
    Access a;
    // The first access gets 1, so a wait with afterSeq 0 comes before it in formatEvents.
    a.seq = ++seq;
    a.kind = static_cast<Access::Kind>(bytes[i]);
    a.address = static_cast<std::uint16_t>(bytes[i + 1] | (bytes[i + 2] << 8));
    a.value = static_cast<std::uint16_t>(bytes[i + 3] | (bytes[i + 4] << 8));
    out.push_back(a);
  }
  return out;
}

void replay(SimulatedFpga& fpga, const std::vector<Access>& accesses) {
  for (const auto& a : accesses) {
    if (a.kind == Access::Kind::Write) {
      fpga.write(a.address, a.value);
    } else {
      // The value read is thrown away; the read is made only for its effect on the device models.
      fpga.read(a.address);
    }
  }
}

}  // namespace platform::fpga
