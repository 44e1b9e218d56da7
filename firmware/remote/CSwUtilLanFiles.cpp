// The files that carry the instrument's LAN identity: web login, device description, the
// DNS-SD daemon's host-name line and the DNS-SD service files.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/LanFieldRead.h"
#include "platform/atomic_file.h"
#include "platform/host_name_label.h"
#include "platform/instrument_paths.h"
#include "platform/login_file.h"
#include "platform/lxi_service_files.h"
#include "platform/process_titles.h"

namespace {

constexpr const char* kDefaultModel = "RV5730D";
constexpr const char* kDefaultMaker = "Kavor Electronics";

// A field for the service files: "N/A" when empty, unreadable or too long.
std::string serviceField(char id) { return lanfield::text(id, "N/A"); }

// A path-resolution exception becomes an empty path, which every caller treats as a file that
// cannot be opened.
std::string hostPath(const char* instrumentFile, bool forWrite) {
  try {
    return forWrite ? platform::instrumentPathForWrite(instrumentFile) : platform::instrumentPath(instrumentFile);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

namespace CSwUtil {

int defaultLoginReset() {
  if (platform::defaultLoginReset() == 0) return 0;
  const int err = errno;
  LOG_WRN("CSwUtil::%s() (line %d): fopen(\"%s\", \"w\") failed. errno=%d (%s).\n", __func__, __LINE__,
          platform::kLoginFilePath, err, std::strerror(err));
  return -1;
}

int getDevDescription(char* buffer, unsigned long size) {
  std::string description;
  const std::string path = hostPath(kDescriptionFile, false);
  // A missing file is the usual case and is not logged; other open errors are.
  if (std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rt"); f != nullptr) {
    char line[256] = "";
    if (std::fgets(line, sizeof line, f) != nullptr) {
      line[std::strcspn(line, "\r\n")] = '\0';
      description = line;
    }
    std::fclose(f);
  } else if (errno != ENOENT) {
    const int err = errno;
    LOG_WRN("CSwUtil::%s() (line %d): fopen(\"%s\", \"rt\") failed. errno=%d (%s).\n", __func__, __LINE__,
            kDescriptionFile, err, std::strerror(err));
  }
  // A missing file and an empty first line both fall back to maker, model and an optional "
  // (serial)".
  if (description.empty()) {
    const std::string model = lanfield::text('I', kDefaultModel);
    const std::string maker = lanfield::text('D', kDefaultMaker);
    const std::string serial = lanfield::text('S', "");
    description = maker + " " + model;
    if (!serial.empty()) description += " (" + serial + ")";
  }
  // The full length is returned even when the buffer cut the text, so callers detect a cut by
  // comparing it with size.
  if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", description.c_str());
  return static_cast<int>(description.size());
}

int setDefaultDescription() {
  const std::string path = hostPath(kDescriptionFile, true);
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "wt");
  if (f == nullptr) {
    const int err = errno;
    LOG_WRN("CSwUtil::%s() (line %d): fopen(\"%s\", \"wt\") failed. errno=%d (%s).\n", __func__, __LINE__,
            kDescriptionFile, err, std::strerror(err));
    return -1;
  }
  const int n = std::fprintf(f, "KE AWG %s %s", kDefaultModel, lanfield::text('S', "").c_str());
  // The fprintf count is returned only when fclose succeeds, as buffered output is flushed there.
  return std::fclose(f) == 0 ? n : -1;
}

int osReplaceStr(const char* file, const char* pattern, const char* value) {
  // An empty pattern is refused because it would match every line.
  if (file == nullptr || pattern == nullptr || pattern[0] == '\0') return -1;
  const std::string target = hostPath(file, false);
  std::ifstream in(target, std::ios::binary);
  if (target.empty() || !in) {
    LOG_WRN("CSwUtil::%s() (line %d): cannot open \"%s\".\n", __func__, __LINE__, file);
    return -1;
  }
  // Whole lines: a line holding the pattern becomes pattern + value, every other line
  // is copied as it stands.
  std::string text;
  std::string line;
  while (std::getline(in, line)) {
    // This records whether getline stopped at a newline. A last line without one is copied without
    // adding one, while replaced lines always end in "\n".
    const bool ended = !in.eof();
    if (line.find(pattern) != std::string::npos) {
      // Example: pattern "host-name=" with value "lab7" turns "#host-name=old" into
      // "host-name=lab7"; the whole line is replaced, any prefix included.
      text += std::string(pattern) + (value != nullptr ? value : "") + "\n";
    } else {
      text += line;
      if (ended) text += "\n";
    }
  }
  // On a read error the file is not rewritten.
  if (in.bad()) return -1;
  in.close();
  struct stat st {};
  // The file keeps its permission bits, or gets 0644 when stat fails.
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (!platform::replaceFileAtomically(target, text, mode)) {
    const int err = errno;
    LOG_WRN("CSwUtil::%s() (line %d): \"%s\" could not be replaced (errno=%d (%s)); it stays as it was.\n",
            __func__, __LINE__, file, err, std::strerror(err));
    return -1;
  }
  return 0;
}

int getMdnsHostName(char* buffer, int size) {
  if (buffer == nullptr || size < 1) return -1;
  buffer[0] = '\0';
  const auto name = platform::announcedMdnsName(true);
  // No announced name gives -1 with an empty buffer.
  if (!name) return -1;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", name->c_str());
  // Like snprintf, this returns the untruncated length, so callers can detect a cut.
  return static_cast<int>(name->size());
}

int setMdnsHostName() {
  char name[100] = "";
  const int n = getMdnsHostName(name, sizeof name);
  // Empty names, names cut at 100 characters and names that are not host-name labels never reach
  // the configuration.
  if (n < 1 || n >= static_cast<int>(sizeof name) || !platform::isRfc1123Label(name)) {
    LOG_WRN("CSwUtil::%s() (line %d): no valid announced host name; the daemon's host name stays.\n", __func__,
            __LINE__);
    return -1;
  }
  return osReplaceStr(kAvahiConfFile, "host-name=", name);
}

int resetAvahi() {
  const std::string host = lanfield::text('H', "");
  // An empty stored name passes and leaves "host-name=" with no value.
  if (!host.empty() && !platform::isRfc1123Label(host)) {
    LOG_WRN("CSwUtil::%s() (line %d): the stored host name is no valid host name; it is not written.\n", __func__,
            __LINE__);
    return -1;
  }
  return osReplaceStr(kAvahiConfFile, "host-name=", host.c_str());
}

int createLxiServiceFile() {
  platform::LxiServiceInfo info;
  info.serialNumber = serviceField('S');
  info.model = serviceField('I');
  info.manufacturer = serviceField('D');
  info.firmwareVersion = serviceField('F');
  char name[100] = "";
  const int n = getDevDescription(name, sizeof name);
  // An empty description or one cut by the 100-byte buffer becomes "N/A".
  info.name = (n <= 0 || n >= static_cast<int>(sizeof name)) ? "N/A" : name;
  const int written = platform::writeLxiServiceFiles(info);
  // A failure is only logged; the negative result is still returned.
  if (written < 0) {
    const int err = errno;
    LOG_WRN("CSwUtil::%s() (line %d): the DNS-SD service files could not be written. errno=%d (%s).\n", __func__,
            __LINE__, err, std::strerror(err));
  }
  return written;
}

}  // namespace CSwUtil
