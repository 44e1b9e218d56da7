#pragma once
// The actions of orlenta-link: each parses its words before the connection is made (bad
// usage ends the run with status 2 before anything is sent) and then runs on the bound
// link, printing its result.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pc/control/Core.h"

namespace pc {

// What an action answers: 0, an error row, or kActionFailed for a result of -1.
inline constexpr int kActionFailed = -1;
using Action = std::function<int(Core& core, std::ostream& out)>;
using Words = std::vector<std::string>;
using ActionParser = std::optional<Action> (*)(const Words& words, std::string& why);

// A decimal or "0x" number that fills the whole text.
std::optional<long long> integerText(const std::string& text);

// Attribute actions: set, get, raw, error.
std::optional<Action> parseSet(const Words& words, std::string& why);
std::optional<Action> parseGet(const Words& words, std::string& why);
std::optional<Action> parseRaw(const Words& words, std::string& why);
std::optional<Action> parseError(const Words& words, std::string& why);

// Instrument actions: table-write, table-read, flash, hwversion, hwvers, mac, gpib, lan.
std::optional<Action> parseTableWrite(const Words& words, std::string& why);
std::optional<Action> parseTableRead(const Words& words, std::string& why);
std::optional<Action> parseFlash(const Words& words, std::string& why);
std::optional<Action> parseHwVersion(const Words& words, std::string& why);
std::optional<Action> parseHwVers(const Words& words, std::string& why);
std::optional<Action> parseMac(const Words& words, std::string& why);
std::optional<Action> parseGpib(const Words& words, std::string& why);
std::optional<Action> parseLan(const Words& words, std::string& why);

}  // namespace pc
