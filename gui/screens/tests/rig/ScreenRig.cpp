/*
 * Implements the rig's fixed attribute lists, a parser that turns the kit's window-tree dump into
 * Widget records, and ScreenRig's stepping and lookup helpers. The firmware holder is the first
 * listed base, so the table exists before the GUI harness is built over it; the constructor then
 * seeds the fake from the instrument's answers. Lookups read the text log or parse the tree again
 * on each call, so they see the state after the last step. Most lookups choose the newest match:
 * the highest handle or the last text drawn.
 */
#include "gui/screens/tests/rig/ScreenRig.h"

#include <cstdlib>
#include <sstream>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"

namespace screen_rig {

// The names become the suffix of each parameterised case, so a failing test shows which backend it
// ran on.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kFake ? "Fake" : "Instrument";
}

// A function-local static is built once, on first use, and the returned reference stays valid for
// the whole program. Each id here is copied from the instrument when the rig is built; an id not
// listed is not seeded.
const std::vector<std::uint16_t>& servedAttributes() {
  // The standard-waveform screen's, the main window's and the status bar's attributes.
  static const std::vector<std::uint16_t> ids = {
      1002, 1004, 1005, 1006, 1007, 1018, 1019, 1022, 1024, 1025, 1027, 1028, 1036, 1038, 1039,
      1045, 1047, 1049, 1051, 1052, 1053, 1054, 1056, 1059, 1060, 1061, 1064, 1066, 1068, 1070,
      1072, 1074, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094, 1119, 1223, 1249,
      2000, 2001, 2002, 2003, 2010, 2020, 4003};
  return ids;
}

// Each of these ids is also in servedAttributes(). seedFrom keeps them as one instrument-wide
// value, so switching channels through 1002 leaves them unchanged.
const std::vector<std::uint16_t>& sharedAttributes() {
  // The channel, the coupling of the channels and of two instruments, the horizontal unit.
  static const std::vector<std::uint16_t> ids = {1002, 1006, 1007, 2003};
  return ids;
}

// ---- the window tree ---------------------------------------------------------------------------

int Widget::field(const std::string& key, int fallback) const {
  const auto it = fields.find(key);
  if (it == fields.end()) return fallback;
  char* end = nullptr;
  // strtol reads an optional sign and digits. If nothing is read, end stays at the start and the
  // fallback is returned. "12px" yields 12, and "-1" yields -1, as a MENU's sel field does.
  const long v = std::strtol(it->second.c_str(), &end, 10);
  return end != it->second.c_str() ? static_cast<int>(v) : fallback;
}

namespace {

// "<handle> parent <p> (<x0>,<y0>)-(<x1>,<y1>) visible|hidden[ focus] <type>[ <description>]"
std::optional<Widget> parseLine(const std::string& line) {
  Widget w;
  w.line = line;
  std::istringstream in(line);
  std::string word;
  char c = 0;
  // Reads the handle, the literal word parent and the parent handle. parseTree drops any line that
  // does not begin this way.
  if (!(in >> w.handle >> word) || word != "parent" || !(in >> w.parent)) return std::nullopt;
  // c takes each punctuation character in turn: for "(0,19)-(79,186)" it reads '(' ',' ')' '-' '('
  // around the first four numbers, then ',' and ')'. A dump with different punctuation would put
  // the wrong values in the fields.
  if (!(in >> c >> w.x0 >> c >> w.y0 >> c >> c >> c >> w.x1 >> c >> w.y1 >> c)) return std::nullopt;
  if (!(in >> word)) return std::nullopt;
  // Any word other than visible, hidden included, counts as not visible.
  w.visible = word == "visible";
  if (!(in >> word)) return std::nullopt;
  // The focus word is optional; when it is present, the type is the word after it.
  if (word == "focus") {
    w.focus = true;
    if (!(in >> word)) return std::nullopt;
  }
  w.type = word;
  std::string rest;
  std::getline(in, rest);
  // Quoted texts may hold blanks: take them out before splitting the words.
  std::string words;
  // Only the first quoted text becomes w.text. Quoted texts are never added to words, so a quoted
  // "a=b" is not read as a field. A quote with no closing partner runs to the end of the line.
  bool firstQuote = true;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '"') {
      words += rest[i];
      continue;
    }
    const std::size_t end = rest.find('"', i + 1);
    const std::string quoted = rest.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    if (firstQuote) w.text = quoted;
    firstQuote = false;
    if (end == std::string::npos) break;
    i = end;
  }
  std::istringstream fields(words);
  while (fields >> word) {
    const std::size_t eq = word.find('=');
    // Words with no '=' or with an empty key are skipped. A repeated key overwrites the earlier
    // value, and "k=" stores an empty value.
    if (eq == std::string::npos || eq == 0) continue;
    w.fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  // Plain windows carry no id= word, so they get -1, the same as Widget's default.
  w.id = w.field("id", -1);
  return w;
}

}  // namespace

// Lines that fail to parse are skipped without an error, so the result keeps tree order but can be
// shorter than the line count. The leading blanks of child lines are skipped by >>.
std::vector<Widget> parseTree(const std::string& tree) {
  std::vector<Widget> out;
  std::istringstream in(tree);
  std::string line;
  while (std::getline(in, line)) {
    if (auto w = parseLine(line)) out.push_back(std::move(*w));
  }
  return out;
}

// ---- the rig -----------------------------------------------------------------------------------

detail::FirmwareHolder::FirmwareHolder(Backend b)
    : backend(b), firmware(std::make_unique<FakeFirmware>(b == Backend::kFake ? nullptr : dev_GetFwApi())) {}

// The holder base is built first, so firmware->table() is valid when GuiHarness receives it.
// Seeding reads the instrument's table on both backends.
ScreenRig::ScreenRig(const std::string& root, Backend b) : FirmwareHolder(b), GuiHarness(root, firmware->table()) {
  // The fake starts as the fresh instrument answers; the recorder keeps the tags only.
  firmware->seedFrom(*dev_GetFwApi(), servedAttributes(), sharedAttributes());
}

ScreenRig::~ScreenRig() = default;

void ScreenRig::start() {
  // The log is cleared before startup, so calls() holds only what start-up issued.
  firmware->clearCalls();
  startup();
  runUntilIdle();
}

void ScreenRig::startWithHeader() {
  start();
  // After the mode command, the desktop is invalidated so the following steps repaint the whole
  // LCD, header included.
  gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  runUntilIdle();
}

void ScreenRig::keys(std::initializer_list<int> codes) { press(codes); }

void ScreenRig::type(std::string_view text) {
  for (const char c : text) {
    // The character is passed through unsigned char, so codes above 127 are not negative; '2' goes
    // in as 50.
    key(static_cast<unsigned char>(c));
    step();
  }
}

// The first step is always taken, so the result is at least 1, and a GUI that is already idle
// answers 1.
int ScreenRig::runUntilIdle(int maxTurns) {
  int turns = 0;
  for (;;) {
    step();
    ++turns;
    // A pass of the kit with nothing to do answers 0: the last step left nothing behind.
    if (turns >= maxTurns || GUI_Exec() == 0) return turns;
  }
}

std::optional<GuiText> ScreenRig::textAt(int x, int y, int slack) const {
  const std::vector<GuiText>& all = texts();
  // Searching from the end of the log lets a later draw at the same place win. slack is checked on
  // each axis separately: with slack 4, (86,151) matches a text at (87,152).
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (std::abs(it->x - x) <= slack && std::abs(it->y - y) <= slack) return *it;
  }
  return std::nullopt;
}

std::optional<GuiText> ScreenRig::findText(std::string_view text, bool prefix) const {
  const std::vector<GuiText>& all = texts();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // substr clips to the entry's length, so a shorter entry compares unequal. "Squ" matches
    // "Square" only with prefix set.
    if (prefix ? std::string_view(it->text).substr(0, text.size()) == text : it->text == text) return *it;
  }
  return std::nullopt;
}

std::vector<GuiText> ScreenRig::shownTexts() {
  // Clear, invalidate, run must come in this order: clearing after the run would drop the
  // repaint's texts.
  clearTexts();
  WM_InvalidateWindow(WM_GetDesktopWindow());
  runUntilIdle();
  return texts();
}

std::optional<Widget> ScreenRig::widget(int id, std::string_view frame) const {
  // all is a local copy, so the pointers in byHandle stay valid for the whole call.
  const std::vector<Widget> all = widgets();
  std::map<int, const Widget*> byHandle;
  for (const Widget& w : all) byHandle[w.handle] = &w;
  auto inside = [&](const Widget& w) {
    if (frame.empty()) return true;
    // Walks up the parent chain and stops at a handle the dump lacks. A matching frame at any
    // level above the widget counts, not only the direct parent.
    for (auto it = byHandle.find(w.parent); it != byHandle.end(); it = byHandle.find(it->second->parent)) {
      if (it->second->type == "FRAMEWIN" && it->second->text == frame) return true;
    }
    return false;
  };
  const Widget* found = nullptr;
  for (const Widget& w : all)
    if (w.id == id && inside(w) && (found == nullptr || w.handle > found->handle)) found = &w;
  return found != nullptr ? std::optional<Widget>(*found) : std::nullopt;
}

std::optional<Widget> ScreenRig::widgetOfType(std::string_view type) const {
  std::optional<Widget> found;
  // widgets() returns a fresh vector, so moving out of its elements affects nothing else.
  for (Widget& w : widgets())
    if (w.type == type && (!found || w.handle > found->handle)) found = std::move(w);
  return found;
}

std::optional<Widget> ScreenRig::focused() const {
  // Answers the first window in tree order that is marked focus.
  for (Widget& w : widgets())
    if (w.focus) return std::move(w);
  return std::nullopt;
}

}  // namespace screen_rig
