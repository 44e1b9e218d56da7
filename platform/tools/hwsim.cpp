// hwsim: the simulated FPGA from the outside.
//
//   hwsim eeprom [--root DIR | --file PATH] show
//   hwsim eeprom [--root DIR | --file PATH] blank
//   hwsim eeprom [--root DIR | --file PATH] --serial N [--hw-version V] [--memory-option 0|1|2]
//                [--digital-option 0|1] [--device-options N] [--calibration-date D-M-YYYY]
//   hwsim trace FILE [--log] [--events] [--trains] [--tables] [--memory] [--temperature]
//                    [--reloads] [--dump BANK UNIT COUNT]
//   hwsim flash [--root DIR | --file PATH] show | blank | set ID TEXT [ID TEXT ...]
//   hwsim usb [--root DIR] plug stick | unplug
//   hwsim net --root DIR [show | KEY=VALUE ...]
//   hwsim lcd --root DIR [--out FILE]
//   hwsim keys --root DIR KEY...
//   hwsim --help (also after a command)
//
// "eeprom" writes or shows the EEPROM file of an instrument root, so a new instrument
// gets an identity (serial number, board revision, options); a write is refused while an
// instrument holds the file (EepromFileLock), as it would write its own copy over it. "trace" replays a trace
// recorded with ARB_FPGA_TRACE=FILE and prints what the FPGA saw: decoded trains,
// table-port records, written memory ranges with their bursts, the temperature-sensor
// reads, the reloads of the configuration flashes (bank, bytes, checksum) and the write log; "--events" prints the writes one event per line as the
// firmware's unit tests print them (trains and table records decoded, the EEPROM port
// and the temperature readings left out). "flash" shows, blanks or appends records of
// the flash parameter partition (the simulated "/dev/mtd3") with its own reader of the
// record format: the newest text of each field, the spots in use and whether region B
// holds a compaction. "usb" plugs a memory stick into the USB host port (the kernel's
// device files, the system's mount of it at "/media/disk") or unplugs the device (the
// stick's folder and files stay, as a stick keeps them). "net" shows the simulated Ethernet link of a root ("/sim/net.conf":
// mac, cable, dhcp, lease, stations, the packet counters) and the interface's state, or
// changes keys of the file and the board's interface files that follow them; a running
// instrument sees the change at its next look. "lcd" prints where the
// picture of the simulated LCD ("/sim/lcd.png") lies, or copies it. "keys" presses front-
// panel keys: each KEY is a name (enter, std, knob-up, soft1, ...; letter case ignored),
// a character that is a key itself (0-9 . M k m X $) or a code of two or more digits
// (decimal or 0x hexadecimal, up to 255), written into the keypad FIFO ("/sim/keys") of
// the instrument that has it open.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/pod_trains.h"
#include "platform/fpga/serial_trains.h"
#include "platform/fpga/simulated_fpga.h"
#include "platform/fpga/trace_events.h"
#include "platform/fpga/trace_file.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/instrument_paths.h"
#include "platform/net/SimNetwork.h"
#include "platform/nor_flash_sim.h"
#include "platform/panel_keys.h"
#include "platform/sim_frame_buffer.h"
#include "platform/sim_flash_records.h"
#include "platform/usage_exit.h"
#include "platform/usb_port.h"

using namespace platform::fpga;

namespace {

constexpr const char* kUsage =
    "usage: hwsim eeprom [--root DIR | --file PATH] show | blank |\n"
    "                    --serial N [--hw-version V] [--memory-option 0|1|2] [--digital-option 0|1]\n"
    "                    [--device-options N] [--calibration-date D-M-YYYY]\n"
    "       hwsim trace FILE [--log] [--events] [--trains] [--tables] [--memory] [--temperature] [--reloads]\n"
    "                        [--dump BANK UNIT COUNT]...\n"
    "       hwsim flash [--root DIR | --file PATH] show | blank | set ID TEXT [ID TEXT ...]\n"
    "       hwsim usb [--root DIR] plug stick | unplug\n"
    "       hwsim net --root DIR [show | mac=XX:XX:XX:XX:XX:XX | cable=0|1 | dhcp=ADDR/MASK|none |\n"
    "                             lease=SECONDS | stations=ADDR,... | rx_packets=N | rx_errors=N |\n"
    "                             multicast=N | tx_packets=N | tx_errors=N]...\n"
    "       hwsim lcd --root DIR [--out FILE]\n"
    "       hwsim keys --root DIR KEY...   (KEY: a name such as enter, std, knob-up, soft1; one of\n"
    "                                       0-9 . M k m X $; or a code 10-255 or 0x00-0xFF)\n"
    "       hwsim --help\n";

constexpr const char* kHelp =
    "The simulated instrument's devices from the outside. --root DIR is the instrument's root\n"
    "(default: $ARB_ROOT or the build's state folder); --file PATH names the file itself.\n"
    "  eeprom   shows the EEPROM image (/sim/eeprom.bin), writes a blank one or one with an identity:\n"
    "           --serial N (0-4294967294), --hw-version V (one or two letters or digits, default C),\n"
    "           --memory-option 0|1|2 (16M, 32M, 64M points), --digital-option 0|1, --device-options N\n"
    "           (the option bits, 0-65535), --calibration-date D-M-YYYY. A write is refused while an\n"
    "           arbmain runs on the root (it keeps the EEPROM in memory and would write its own content\n"
    "           over the file at its next change): stop it first.\n"
    "  trace    replays a trace recorded with ARB_FPGA_TRACE=FILE: the register write log, the writes\n"
    "           one event per line, decoded serial trains, table-port records, memory ranges and\n"
    "           bursts, temperature readings, configuration flash reloads (all but --log and\n"
    "           --events when none is named), and --dump BANK(0-2) UNIT COUNT(1-4096) memory units.\n"
    "  flash    shows, blanks or appends records (ID a field letter, TEXT at most 30 characters) of\n"
    "           the flash parameter partition (/sim/mtd3.bin).\n"
    "  usb      plugs a memory stick into the USB host port (its folder /media/disk) or unplugs it.\n"
    "  net      shows the simulated Ethernet link (/sim/net.conf) and interface, or changes keys.\n"
    "  lcd      prints where the LCD picture (/sim/lcd.png) lies, or copies it to FILE.\n"
    "  keys     presses front-panel keys through the keypad FIFO (/sim/keys) of a running arbmain.\n"
    "Exit status: 0, 1 when a file cannot be read or written (or the EEPROM is in use), 2 for bad\n"
    "usage.\n";

int usage(const std::string& why) { return platform::usageExit("hwsim", why, kUsage); }

int help() { return platform::helpExit({kUsage, kHelp}); }

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

bool parseNumber(const char* text, unsigned long long limit, unsigned long long* out) {
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0' || v > limit) return false;
  *out = v;
  return true;
}

void showEeprom(const EepromWords& w) {
  const std::uint32_t serial = w[0] | (static_cast<std::uint32_t>(w[1]) << 16);
  if (serial == 0xFFFFFFFFu) {
    std::printf("serial number:   N/A\n");
  } else {
    std::printf("serial number:   %010" PRIu32 "\n", serial);
  }
  const auto ch = [](unsigned c) { return (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?'; };
  std::printf("hardware:        word 2 = 0x%04X ('%c', 0x%02X)\n", w[2], ch(w[2] & 0xFF), w[2] >> 8);
  std::printf("memory option:   0x%02X ('%c')\n", w[4] & 0xFF, ch(w[4] & 0xFF));
  std::printf("digital option:  0x%02X ('%c')\n", w[4] >> 8, ch(w[4] >> 8));
  std::printf("device options:  0x%04X\n", static_cast<unsigned>(static_cast<std::uint16_t>(~w[6])));
  if (w[8] == 0xFFFF && w[9] == 0xFFFF) {
    std::printf("calibration:     TBD\n");
  } else {
    std::printf("calibration:     %u-%u-%u\n", w[9] >> 8, w[9] & 0xFF, w[8]);
  }
  for (std::size_t i = 0; i < w.size(); i += 8) {
    std::printf("%3zu:", i);
    for (std::size_t j = i; j < i + 8; ++j) std::printf(" %04X", w[j]);
    std::printf("\n");
  }
}

int eepromCommand(int argc, char** argv) {
  std::string file;
  FactoryIdentity id;
  bool haveSerial = false;
  std::string action;
  bool identity = false;  // an identity option was given
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelp(a)) return help();
    if (a == "show" || a == "blank") {
      if (!action.empty()) return usage("eeprom: give one of show, blank or an identity");
      action = a;
      continue;
    }
    if (!a.starts_with("--")) return usage("eeprom: unknown word \"" + a + "\"");
    if (i + 1 >= argc) return usage("eeprom: " + a + " needs a value");
    const char* v = argv[++i];
    const auto bad = [&](const char* what) { return usage("eeprom: " + a + " needs " + what + ", not \"" + v + "\""); };
    unsigned long long n = 0;
    identity = identity || (a != "--root" && a != "--file");
    if (a == "--root") {
      platform::setInstrumentRoot(v);
    } else if (a == "--file") {
      file = v;
    } else if (a == "--serial") {
      if (!parseNumber(v, 0xFFFFFFFEull, &n)) return bad("a number from 0 to 4294967294");
      id.serialNumber = static_cast<std::uint32_t>(n);
      haveSerial = true;
    } else if (a == "--hw-version") {
      id.hwVersion = v;
    } else if (a == "--memory-option") {
      if (std::strlen(v) != 1) return bad("0, 1 or 2");
      id.memoryOption = v[0];
    } else if (a == "--digital-option") {
      if (std::strlen(v) != 1) return bad("0 or 1");
      id.digitalOption = v[0];
    } else if (a == "--device-options") {
      if (!parseNumber(v, 0xFFFF, &n)) return bad("a number from 0 to 65535");
      id.deviceOptions = static_cast<std::uint16_t>(n);
    } else if (a == "--calibration-date") {
      unsigned d = 0, m = 0, y = 0;
      char tail = 0;
      // Checked before narrowing: a day of 65537 must not pass as day 1.
      if (std::sscanf(v, "%u-%u-%u%c", &d, &m, &y, &tail) != 3 || d > 31 || m > 12 || y > 0xFFFF)
        return bad("a date D-M-YYYY");
      id.calibrationDate = std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(d),
                                                         static_cast<std::uint16_t>(m),
                                                         static_cast<std::uint16_t>(y)};
    } else {
      return usage("eeprom: unknown option \"" + a + "\"");
    }
  }
  if (!action.empty() && identity) return usage("eeprom: give one of show, blank or an identity");
  if (action.empty() && !haveSerial) {
    return usage(identity ? "eeprom: an identity needs --serial" : "eeprom: nothing to do (show, blank or --serial N)");
  }
  if (file.empty()) file = platform::instrumentPathForWrite(kEepromInstrumentPath);
  if (action == "show") {
    const auto w = loadEepromFile(file);
    if (!w) {
      std::fprintf(stderr, "hwsim: no EEPROM image in %s\n", file.c_str());
      return 1;
    }
    showEeprom(*w);
    return 0;
  }
  EepromWords words;
  if (action == "blank") {
    words = blankEeprom();
  } else {
    try {
      words = factoryEeprom(id);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hwsim: %s\n", e.what());
      return 2;
    }
  }
  // A running instrument keeps the EEPROM in memory and writes all of it back at its next
  // change: what is written here would be lost then, the calibration block with it.
  const EepromFileLock lock(file, EepromFileLock::Kind::Writer);
  if (!lock.held()) {
    if (lock.error() == EWOULDBLOCK) {
      std::fprintf(stderr, "hwsim: %s is in use by a running arbmain: stop it first (nothing was written)\n",
                   file.c_str());
    } else {
      std::fprintf(stderr, "hwsim: cannot lock %s: %s\n", EepromFileLock::lockPath(file).c_str(),
                   std::strerror(lock.error()));
    }
    return 1;
  }
  if (!saveEepromFile(file, words)) {
    std::fprintf(stderr, "hwsim: cannot write %s\n", file.c_str());
    return 1;
  }
  std::printf("wrote %s\n", file.c_str());
  showEeprom(words);
  return 0;
}

// A field text with bytes outside printable ASCII as \xNN.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

int flashCommand(int argc, char** argv) {
  std::string file;
  std::string action;
  std::vector<std::pair<char, std::string>> records;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelp(a)) return help();
    if ((a == "--root" || a == "--file") && i + 1 >= argc) return usage("flash: " + a + " needs a value");
    if (a == "--root") {
      platform::setInstrumentRoot(argv[++i]);
    } else if (a == "--file") {
      file = argv[++i];
    } else if ((a == "show" || a == "blank" || a == "set") && !action.empty()) {
      return usage("flash: give one of show, blank or set");
    } else if (a == "show" || a == "blank") {
      action = a;
    } else if (a == "set") {
      action = a;
      // ID TEXT pairs up to the end or the next option.
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        if (std::strlen(argv[i + 1]) != 1) {
          return usage("flash: set needs a field letter as ID, not \"" + std::string(argv[i + 1]) + "\"");
        }
        if (i + 2 >= argc) return usage("flash: set " + std::string(argv[i + 1]) + " needs a TEXT");
        records.emplace_back(argv[i + 1][0], argv[i + 2]);
        i += 2;
      }
      if (records.empty()) return usage("flash: set needs ID TEXT");
    } else {
      return usage("flash: unknown word \"" + a + "\"");
    }
  }
  if (action.empty()) return usage("flash: nothing to do (show, blank or set)");
  if (file.empty()) file = platform::instrumentPathForWrite(platform::NorFlashSim::kInstrumentPath);
  if (action == "blank" || (action == "set" && !platform::readFlashFile(file))) {
    if (!platform::blankFlashFile(file, platform::NorFlashSim::kSize)) {
      std::fprintf(stderr, "hwsim: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  if (action == "set" && !platform::appendFlashRecords(file, records)) {
    std::fprintf(stderr, "hwsim: cannot append the records to %s (field letter, text of at most 30 characters, "
                         "room in the region)\n", file.c_str());
    return 1;
  }
  const auto view = platform::readFlashFile(file);
  if (!view) {
    std::fprintf(stderr, "hwsim: no flash partition in %s\n", file.c_str());
    return 1;
  }
  std::printf("file: %s\n", file.c_str());
  for (const char* f = platform::kFlashFieldLetters; *f != '\0'; ++f) {
    const auto it = view->fields.find(*f);
    if (it != view->fields.end()) std::printf("%c: %s\n", *f, printable(it->second).c_str());
  }
  std::printf("spots in use: %u of %u\n", view->spotsInUse, platform::kFlashRegionSize / platform::kFlashSpotSize);
  if (view->regionBSpots == 0) {
    std::printf("region B: empty\n");
  } else {
    std::printf("region B: %u records, %s\n", view->regionBSpots,
                view->regionBCommitted ? "a committed compaction" : "an unfinished compaction");
  }
  return 0;
}

int traceCommand(int argc, char** argv) {
  if (argc >= 1 && isHelp(argv[0])) return help();
  if (argc < 1) return usage("trace: needs the trace FILE");
  bool log = false, events = false, trains = false, tables = false, memory = false, temperature = false,
       reloads = false;
  struct Dump {
    int bank;
    std::uint32_t unit, count;
  };
  std::vector<Dump> dumps;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    unsigned long long bank = 0, unit = 0, count = 0;
    if (isHelp(a)) return help();
    if (a == "--dump") {
      if (i + 3 >= argc || !parseNumber(argv[i + 1], 2, &bank) || !parseNumber(argv[i + 2], kUnitCount - 1, &unit) ||
          !parseNumber(argv[i + 3], 4096, &count) || count == 0) {
        return usage("trace: --dump needs BANK (0-2), UNIT (0-" + std::to_string(kUnitCount - 1) +
                     ") and COUNT (1-4096)");
      }
      dumps.push_back({static_cast<int>(bank), static_cast<std::uint32_t>(unit), static_cast<std::uint32_t>(count)});
      i += 3;
    }
    else if (a == "--log") log = true;
    else if (a == "--events") events = true;
    else if (a == "--trains") trains = true;
    else if (a == "--tables") tables = true;
    else if (a == "--memory") memory = true;
    else if (a == "--temperature") temperature = true;
    else if (a == "--reloads") reloads = true;
    else return usage("trace: unknown option \"" + a + "\"");
  }
  if (!log && !events && !trains && !tables && !memory && !temperature && !reloads && dumps.empty()) {
    trains = tables = memory = temperature = reloads = true;
  }
  const auto accesses = readTrace(argv[0]);
  if (!accesses) {
    std::fprintf(stderr, "hwsim: %s is not an FPGA trace\n", argv[0]);
    return 1;
  }
  SimulatedFpgaConfig cfg;
  // The report reads the trace itself and the device models; the replay's own access log
  // is never looked at.
  cfg.logCapacity = 1024;
  SimulatedFpga fpga(cfg);
  replay(fpga, *accesses);

  if (log) {
    std::printf("== access log (%zu)\n", accesses->size());
    for (const auto& a : *accesses) {
      std::printf("%8" PRIu64 " %s 0x%04X = 0x%04X\n", a.seq, a.kind == Access::Kind::Write ? "W" : "R",
                  a.address, a.value);
    }
  }
  if (events) {
    for (const auto& line : formatEvents(*accesses)) std::printf("%s\n", line.c_str());
  }
  if (trains) {
    const auto list = fpga.trains();
    std::printf("== serial trains (%zu)\n", list.size());
    for (const auto& t : list) {
      std::printf("%8" PRIu64 " data 0x%03X strobe %s0x%04X bits %3zu: ", t.seq, t.dataRegister,
                  t.strobed ? "" : "(none) ", t.strobe, t.bits.size());
      for (auto b : t.bits) std::putchar(b ? '1' : '0');
      std::putchar('\n');
      if (t.strobe == 0x1000 || t.strobe == 0x1004) {
        std::printf("         part %d train words:", t.strobe == 0x1000 ? 0 : 1);
        for (auto w : partTrainWords(t.bits)) std::printf(" %04X", w);
        std::putchar('\n');
      }
      if (const auto pod = describePodTrain(t)) std::printf("         %s\n", pod->c_str());
    }
  }
  if (tables) {
    for (int bank = 0; bank < 3; ++bank) {
      const auto recs = fpga.tableRecords(bank);
      if (recs.empty()) continue;
      std::printf("== table port of bank %d (0x%04X): %zu records\n", bank, kBankBase[bank], recs.size());
      for (const auto& r : recs) std::printf("%8" PRIu64 " %s\n", r.seq, r.describe().c_str());
    }
  }
  if (memory) {
    for (int bank = 0; bank < 3; ++bank) {
      const auto ranges = fpga.memoryRanges(bank);
      const auto bursts = fpga.bursts(bank);
      if (ranges.empty() && bursts.empty()) continue;
      std::printf("== memory of bank %d: %u words per unit\n", bank, SimulatedFpga::wordsPerUnit(bank));
      for (const auto& [first, last] : ranges) std::printf("   units %u .. %u\n", first, last);
      for (const auto& b : bursts) {
        std::printf("   burst at %" PRIu64 ": units from %u (stop %u), %" PRIu64 " words, overrun %u\n", b.seq,
                    b.startUnit, b.stopUnit, b.wordsStored, b.overrun);
      }
    }
  }
  if (temperature) {
    // A reading: the select falls (0x1064 bit 2 cleared), then 16 reads of 0x1068.
    std::printf("== temperature sensor readings\n");
    bool selected = false;
    int bits = -1;
    std::uint16_t raw = 0;
    for (const auto& a : *accesses) {
      if (a.kind == Access::Kind::Write && a.address == kTemperatureSelectRegister) {
        const bool now = (a.value & 0x4) == 0;
        if (now && !selected) {
          bits = 0;
          raw = 0;
        }
        selected = now;
      } else if (a.kind == Access::Kind::Read && a.address == kTemperatureDataRegister && bits >= 0 && bits < 16) {
        if (a.value & 1u) raw = static_cast<std::uint16_t>(raw | (1u << (15 - bits)));
        if (++bits == 16) {
          std::printf("%8" PRIu64 " raw 0x%04X = %.2f C\n", a.seq, raw, (static_cast<std::int16_t>(raw) >> 5) * 0.25);
        }
      }
    }
  }
  if (reloads) {
    // A reload names what the FPGA configured itself from: the flash content up to its
    // last programmed byte, and its FNV-1a checksum.
    const auto list = fpga.configReloads();
    std::printf("== configuration flash reloads (%zu)\n", list.size());
    for (const auto& r : list) {
      std::printf("%8" PRIu64 " bank %d (0x%04X): %u bytes, checksum 0x%08X\n", r.seq, r.bank, kBankBase[r.bank],
                  r.bytes, r.checksum);
    }
    std::printf("   controller reads without the read select: %" PRIu64 "\n", fpga.configUnselectedReads());
  }
  for (const auto& d : dumps) {
    const std::uint32_t per = SimulatedFpga::wordsPerUnit(d.bank);
    const auto words = fpga.memoryUnits(d.bank, d.unit, d.count);
    std::printf("== bank %d units %u .. %u\n", d.bank, d.unit, d.unit + d.count - 1);
    for (std::uint32_t u = 0; u < d.count; ++u) {
      std::printf("%8u:", d.unit + u);
      for (std::uint32_t w = 0; w < per; ++w) std::printf(" %04X", words[u * per + w]);
      std::putchar('\n');
    }
  }
  return 0;
}

int netCommand(int argc, char** argv) {
  std::string root;
  std::vector<std::pair<std::string, std::string>> settings;
  bool show = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (isHelp(arg)) return help();
    if (arg == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (arg == "show") {
      show = true;
    } else if (const auto eq = arg.find('='); eq != std::string::npos) {
      settings.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    } else {
      return usage(arg == "--root" ? "net: --root needs a value" : "net: unknown word \"" + arg + "\"");
    }
  }
  if (root.empty()) return usage("net: needs --root DIR");
  platform::setInstrumentRoot(root);
  if (!settings.empty()) {
    if (const auto error = platform::SimNetwork::writeSettings(settings)) {
      std::fprintf(stderr, "hwsim net: %s\n", error->c_str());
      return 1;
    }
  }
  if (show || settings.empty()) std::fputs(platform::SimNetwork::instance().describe().c_str(), stdout);
  return 0;
}

}  // namespace

int usbCommand(int argc, char** argv) {
  std::string action;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelp(a)) return help();
    if (a == "--root" && i + 1 < argc) {
      platform::setInstrumentRoot(argv[++i]);
    } else if (a == "plug" && action.empty() && i + 1 < argc && std::string(argv[i + 1]) == "stick") {
      action = a;
      ++i;
    } else if (a == "unplug" && action.empty()) {
      action = a;
    } else {
      return usage(a == "plug" ? "usb: plug needs the device: stick" : "usb: unexpected \"" + a + "\"");
    }
  }
  if (action.empty()) return usage("usb: nothing to do (plug stick or unplug)");
  std::string error;
  const bool ok = action == "plug" ? platform::usb_port::plugUsbStick(&error) : platform::usb_port::unplugUsbDevice(&error);
  if (!ok) {
    std::fprintf(stderr, "hwsim: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int lcdCommand(int argc, char** argv) {
  std::string root, out;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelp(a)) return help();
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      return usage(a == "--root" || a == "--out" ? "lcd: " + a + " needs a value" : "lcd: unknown word \"" + a + "\"");
    }
  }
  if (root.empty()) return usage("lcd: needs --root DIR");
  platform::setInstrumentRoot(root);
  const std::string picture = platform::instrumentPath(platform::SimFrameBuffer::kPicturePath);
  // One read of the file: the picture is replaced whole, never rewritten in place.
  const auto bytes = platform::readFileBytes(picture);
  if (!bytes) {
    std::fprintf(stderr, "hwsim lcd: no LCD picture yet (%s)\n", picture.c_str());
    return 1;
  }
  if (out.empty()) {
    std::printf("%s\n", picture.c_str());
    return 0;
  }
  if (!platform::replaceFileAtomically(out, std::string(bytes->begin(), bytes->end()), 0644)) {
    std::fprintf(stderr, "hwsim lcd: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int keysCommand(int argc, char** argv) {
  std::string root;
  std::vector<std::uint8_t> codes;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (isHelp(a)) return help();
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (const auto code = platform::parsePanelKey(a)) {
      codes.push_back(*code);
    } else {
      return usage("keys: no such key: '" + a + "'");
    }
  }
  if (root.empty()) return usage("keys: needs --root DIR");
  if (codes.empty()) return usage("keys: needs a KEY");
  platform::setInstrumentRoot(root);
  std::string error;
  if (!platform::sendPanelKeys(codes, &error)) {
    std::fprintf(stderr, "hwsim keys: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage("needs a command");
  const std::string cmd = argv[1];
  if (isHelp(cmd) || cmd == "help") return help();
  if (cmd == "eeprom") return eepromCommand(argc - 2, argv + 2);
  if (cmd == "flash") return flashCommand(argc - 2, argv + 2);
  if (cmd == "trace") return traceCommand(argc - 2, argv + 2);
  if (cmd == "usb") return usbCommand(argc - 2, argv + 2);
  if (cmd == "net") return netCommand(argc - 2, argv + 2);
  if (cmd == "lcd") return lcdCommand(argc - 2, argv + 2);
  if (cmd == "keys") return keysCommand(argc - 2, argv + 2);
  return usage("unknown command \"" + cmd + "\"");
}
