// Draws the front panel's pictures (words in the kit's fonts, the logo, the icons) and
// prints each as the text that the picture sources hold (gui/shell/BitmapArt.h): one
// character per pixel. Run once when a picture changes; its output is pasted into the
// source and checked in.
//     panel_art                 every picture
//     panel_art NAME...         the named ones
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/shell/BitmapArt.h"
#include "platform/guikit/GUI.h"

namespace {

// A w x h grid of palette indices, stored row by row. set drops points outside the grid, so shapes
// and text may run past an edge and are clipped; at reads without checking.
class Canvas {
 public:
  // Every pixel starts as the background index.
  Canvas(int w, int h, std::uint8_t background) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), background) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, std::uint8_t index) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = index;
  }
  std::uint8_t at(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  // Inclusive on both corners, so fill(6, y, 7, y) paints two pixels; an inverted range paints
  // nothing.
  void fill(int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, index);
  }
  // Only the outline; the four corners are set twice, which is harmless.
  void frame(int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int x = x0; x <= x1; ++x) set(x, y0, index), set(x, y1, index);
    for (int y = y0; y <= y1; ++y) set(x0, y, index), set(x1, y, index);
  }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

// The columns of a glyph that hold ink: [first, last], or first > last for none.
std::pair<int, int> inkColumns(const GUI_FONT& font, const GUI_CHARINFO& ch) {
  // Starting first at advance and last at -1 means a glyph with no ink returns first > last. Bit x
  // of a row lies in byte x/8, most significant bit leftmost: x = 10 tests byte 1 with mask 0x20.
  int first = ch.advance, last = -1;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < ch.advance; ++x) {
      if ((ch.rows[y * ch.bytesPerLine + x / 8] & (0x80 >> (x % 8))) != 0) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

// The cast keeps characters above 127 from going negative; characters outside [first, last] give
// null, and every caller skips them.
const GUI_CHARINFO* glyph(const GUI_FONT& font, char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < font.first || code > font.last) return nullptr;
  return &font.chars[code - font.first];
}

// How a line of text is set: in the font's cells with `spacing` more pixels after each,
// or packed (each glyph's ink and one pixel, a blank `blank` pixels wide).
struct Style {
  const GUI_FONT* font = &GUI_Font13B_ASCII;
  bool packed = false;
  int spacing = 0;
  // Only used in packed mode, and only for glyphs without ink such as the space.
  int blank = 3;
  int top = 0;  // cell rows left out at the top
  int rows = 0;  // cell rows drawn (0: all that follow)
};

// Draws (or only measures, with a null canvas) one line; its width.
int text(Canvas* c, const Style& s, std::string_view line, int x, int y, std::uint8_t colour) {
  const GUI_FONT& f = *s.font;
  // With rows 0 the cell is drawn from row top to its bottom: a 13-row font with top 2 draws 11
  // rows.
  const int rows = s.rows != 0 ? s.rows : f.height - s.top;
  int pos = x;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const GUI_CHARINFO* ch = glyph(f, line[i]);
    if (ch == nullptr) continue;
    // In cell mode the whole advance is copied and the pen moves advance + spacing.
    int from = 0, to = ch->advance - 1, step = ch->advance + s.spacing;
    if (s.packed) {
      const auto [first, last] = inkColumns(f, *ch);
      if (first > last) {
        pos += s.blank;
        continue;
      }
      from = first;
      to = last;
      // Packed glyphs keep only their ink plus one blank column: ink in columns 1..4 copies those
      // 4 columns and moves the pen 5.
      step = last - first + 2;
    }
    if (c != nullptr) {
      for (int r = 0; r < rows; ++r) {
        for (int cx = from; cx <= to; ++cx) {
          if ((ch->rows[(r + s.top) * ch->bytesPerLine + cx / 8] & (0x80 >> (cx % 8))) != 0) {
            // Subtracting from shifts the first inked column onto the pen position.
            c->set(pos + cx - from, y + r, colour);
          }
        }
      }
    }
    // The pen moves the same way with or without a canvas, so a measured width matches the drawn
    // one.
    pos += step;
  }
  // The last glyph's gap is not part of the text.
  return pos - x - (s.packed ? 1 : s.spacing);
}

int textWidth(const Style& s, std::string_view line) { return text(nullptr, s, line, 0, 0, 0); }

void centred(Canvas& c, const Style& s, std::string_view line, int y, std::uint8_t colour) {
  // Integer division rounds to the left: text 19 wide in a 30-wide canvas starts at x 5. Text
  // wider than the canvas gets a negative x and is clipped on both sides.
  text(&c, s, line, (c.width() - textWidth(s, line)) / 2, y, colour);
}

// The rows of the font's cells that hold ink for the line: [first, last].
std::pair<int, int> inkRows(const GUI_FONT& font, std::string_view line) {
  // The union over all glyphs of the line; no inked glyph leaves first > last.
  int first = font.height, last = -1;
  for (char c : line) {
    const GUI_CHARINFO* ch = glyph(font, c);
    if (ch == nullptr) continue;
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < ch->advance; ++x) {
        if ((ch->rows[y * ch->bytesPerLine + x / 8] & (0x80 >> (x % 8))) != 0) {
          first = std::min(first, y);
          last = std::max(last, y);
        }
      }
    }
  }
  return {first, last};
}

// Lines of packed text centred in a picture of their own, each line `pitch` rows below
// the last; the whole block centred on its ink. Stops the tool when the words do not fit.
Canvas words(int w, int h, std::uint8_t background, std::uint8_t colour, std::vector<std::string_view> lines,
             int pitch = 0, const GUI_FONT* font = &GUI_Font6x9) {
  Canvas c(w, h, background);
  Style s;
  s.font = font;
  s.packed = true;
  // Ink rows are merged over all lines so that every line shares one vertical offset.
  int first = font->height, last = -1;
  for (std::string_view l : lines) {
    const auto [f, e] = inkRows(*font, l);
    first = std::min(first, f);
    last = std::max(last, e);
    if (textWidth(s, l) > w) {
      std::fprintf(stderr, "panel_art: '%.*s' is %d pixels wide, more than %d\n", static_cast<int>(l.size()), l.data(),
                   textWidth(s, l), w);
      std::exit(1);
    }
  }
  // Ink height plus one pitch per extra line: ink in rows 1..6, two lines, pitch 12 gives 6 + 12 =
  // 18 rows.
  const int block = (last - first + 1) + pitch * static_cast<int>(lines.size() - 1);
  if (block > h) {
    std::fprintf(stderr, "panel_art: %d rows of words in a picture of %d\n", block, h);
    std::exit(1);
  }
  // Puts the first ink row at the top of the centred block: h 24, block 18, first 1 gives y 2, so
  // ink starts at row 3 = (24 - 18) / 2.
  int y = (h - block) / 2 - first;
  for (std::string_view l : lines) {
    centred(c, s, l, y, colour);
    y += pitch;
  }
  return c;
}

// A picture drawn from text art rows: each character's colour from the art keys.
Canvas art(std::vector<std::string_view> rows) {
  // Every row must be as wide as the first; the canvas width is taken from it.
  for (std::string_view r : rows) {
    if (r.size() != rows.front().size()) {
      std::fprintf(stderr, "panel_art: art row '%.*s' is not %zu wide\n", static_cast<int>(r.size()), r.data(),
                   rows.front().size());
      std::exit(1);
    }
  }
  Canvas c(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), 0);
  for (int y = 0; y < c.height(); ++y) {
    // Each character becomes the palette index bitmap_art::indexOf gives it, so art may use only
    // characters the keys know.
    for (int x = 0; x < c.width(); ++x) c.set(x, y, bitmap_art::indexOf(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
  }
  return c;
}

// ---- the pictures ----------------------------------------------------------------------

Canvas makerLogo() {
  Canvas c(102, 41, 0);
  // A rounded blue plate with a white rim, the maker's short name and a sine period.
  c.fill(1, 1, 100, 39, 239);
  // Two frames, one a row shorter and one a column narrower, form a white rim whose corner pixels
  // then get trimmed below.
  c.frame(1, 0, 100, 40, 255);
  c.frame(0, 1, 101, 39, 255);
  // The outer corners go back to index 0 and the inner corners turn white, rounding the plate.
  for (const auto& [x, y] : {std::pair{0, 0}, {101, 0}, {0, 40}, {101, 40}}) c.set(x, y, 0);
  for (const auto& [x, y] : {std::pair{1, 1}, {100, 1}, {1, 39}, {100, 39}}) c.set(x, y, 255);
  Style big;
  big.font = &GUI_FontFixedsys19B_ASCII;
  big.spacing = 3;
  centred(c, big, "KAVOR", 2, 255);
  // One sine period over 85 columns, two pixels thick: y = 30 - round(6 sin phase) stays in
  // 24..36, and x 8 (phase 0) lands on row 30.
  for (int x = 8; x <= 93; ++x) {
    const double phase = (x - 8) / 85.0 * 2.0 * M_PI;
    const int y = 30 - static_cast<int>(std::lround(6.0 * std::sin(phase)));
    c.set(x, y, 35);
    c.set(x, y + 1, 35);
  }
  return c;
}

Canvas makerName() {
  Canvas c(180, 14, 0);
  Style s;
  s.spacing = 4;
  centred(c, s, "Kavor Electronics", 0, 255);
  return c;
}

Canvas makerSlogan() {
  Canvas c(198, 51, 0);
  Style s;
  // The second line sits 17 rows below the first.
  centred(c, s, "Arbitrary waveforms", 2, 132);
  centred(c, s, "on four channels", 19, 132);
  Style wide;
  wide.spacing = 2;
  centred(c, wide, "RV5730D", 36, 30);
  return c;
}

Canvas message(int w, int h, std::string_view words) {
  Canvas c(w, h, 0);
  Style s;
  // Set from x 0, not centred; the font cell is centred vertically by (h - cell height) / 2.
  text(&c, s, words, 0, (h - GUI_Font13B_ASCII.height) / 2, 255);
  return c;
}

Canvas errorUnknown() {
  // Black (index 0) words on the red index 5 used by the other error pictures.
  Canvas c(106, 11, 5);
  Style s;
  s.font = &GUI_Font6x9;
  centred(c, s, "UNKNOWN ERROR!!!", 1, 0);
  return c;
}

Canvas noteLargeSegment() {
  Canvas c(231, 91, 132);
  // An outer black frame and an inner one two pixels inside, in index 125.
  c.frame(0, 0, 230, 90, 0);
  c.frame(2, 2, 228, 88, 125);
  Style title;
  text(&c, title, "Note:", 8, 6, 0);
  Style body;
  body.font = &GUI_Font6x9;
  const char* lines[] = {"A waveform segment larger than 1M", "was detected and is now being",
                         "stored internally. The power down", "sequence will require longer time",
                         "to complete."};
  int y = 25;
  for (const char* l : lines) {
    text(&c, body, l, 8, y, 0);
    // Body lines are set 12 rows apart from row 25.
    y += 12;
  }
  return c;
}

// ---- the header's symbols, icons and notices ----

Canvas errorSymbol() {
  // A white asterisk on red.
  Canvas c(14, 19, 5);
  // A two-pixel bar down columns 6..7, rows 3..15.
  for (int y = 3; y <= 15; ++y) c.fill(6, y, 7, y, 255);
  // Two diagonals, each two pixels wide: i = 0 paints (2..3, 5) and (10..11, 5), i = 8 paints
  // (10..11, 13) and (2..3, 13); they cross at i = 4 on columns 6..7, row 9, on the bar.
  for (int i = 0; i <= 8; ++i) {
    c.fill(2 + i, 5 + i, 3 + i, 5 + i, 255);
    c.fill(10 - i, 5 + i, 11 - i, 5 + i, 255);
  }
  return c;
}

Canvas hourglass() {
  // Black frame and glass on the header's background, yellow sand running down.
  return art({
      "bbbbbbbbbbbbb",
      "b...........b",
      "bb.#######.bb",
      "bbb.#yyy#.bbb",
      "bbbb.#y#.bbbb",
      "bbbbb.y.bbbbb",
      "bbbbbb.bbbbbb",
      "bbbbbb.bbbbbb",
      "bbbbb.y.bbbbb",
      "bbbb.#y#.bbbb",
      "bbb.##y##.bbb",
      "bb.##yyy##.bb",
      "bb.#yyyyy#.bb",
      "b...........b",
      "bbbbbbbbbbbbb",
      "bbbbbbbbbbbbb",
      "bbbbbbbbbbbbb",
  });
}

Canvas usbIcon() {
  return art({
      "llllllllllllllllllllllllllllll",
      "llllllllllllllllllllllllllllll",
      "llllllllllllll###lllllllllllll",
      "llllllllllll#######lllllllllll",
      "lllllllllll##lll##llllllllllll",
      "llllllllll##llllllllllllllllll",
      "lllllllll##llllllllll##lllllll",
      "lll###lll#lllllllllll###llllll",
      "ll#####l##lllllllllll####lllll",
      "l#########################llll",
      "ll#####llll##llllllll####lllll",
      "lll###llllll##lllllll###llllll",
      "llllllllllllll##lllll##lllllll",
      "lllllllllllllll##lllllllllllll",
      "llllllllllllllll###lllllllllll",
      "llllllllllllllll###lllllllllll",
      "llllllllllllllllllllllllllllll",
      "llllllllllllllllllllllllllllll",
  });
}

Canvas gpibIcon() {
  Canvas c = words(30, 18, 196, 255, {"GPIB"});
  c.frame(1, 2, 28, 15, 255);
  // Resetting the frame's four corners to the background rounds it.
  for (const auto& [x, y] : {std::pair{1, 2}, {28, 2}, {1, 15}, {28, 15}}) c.set(x, y, 196);
  return c;
}

Canvas lanIcon() {
  return art({
      "llllllllllllllllllllllllllllll",
      "l###########llllll###########l",
      "l#ccccccccc#llllll#ccccccccc#l",
      "l#ccccccccc#llllll#ccccccccc#l",
      "l#ccccccccc#llllll#ccccccccc#l",
      "l#ccccccccc#llllll#ccccccccc#l",
      "l#ccccccccc#llllll#ccccccccc#l",
      "l###########llllll###########l",
      "llllll#lllllllllllllllll#lllll",
      "llll#####llllllllllll#####llll",
      "llllll#lllllllllllllllll#lllll",
      "llllll#lllllllllllllllll#lllll",
      "llllll#lllllllllllllllll#lllll",
      "llllll###################lllll",
      "llllllllllll###lllllllllllllll",
      "llllllllllll#l#lllllllllllllll",
      "llllllllllll###lllllllllllllll",
      "llllllllllllllllllllllllllllll",
      "llllllllllllllllllllllllllllll",
  });
}

Canvas linkError() {
  return art({
      "rrllllrr",
      "rrrllrrr",
      "lrrrrrrl",
      "llrrrrll",
      "llrrrrll",
      "lrrrrrrl",
      "rrrllrrr",
      "rrllllrr",
  });
}

Canvas lanWarning() {
  return art({
      "lllllyylllll",
      "llllyyyyllll",
      "llllyyyyllll",
      "lllyy..yylll",
      "lllyy..yylll",
      "llyyy..yyyll",
      "llyyy..yyyll",
      "lyyyyyyyyyyl",
      "lyyyy..yyyyl",
      "yyyyyyyyyyyy",
  });
}

Canvas lxiMark() {
  return art({
      "llllllllllggl",
      "lllllllllgggl",
      "llllllllggggl",
      "lllllllggggll",
      "llllllgggglll",
      "ggllllgggglll",
      "ggglgggglllll",
      "gggggggglllll",
      "lggggggllllll",
      "llgggglllllll",
      "lllggllllllll",
      "lllllllllllll",
  });
}

// The two-colour bitmaps: '.' is colour 0 of their palette; '#' (the load mark) and 'b'
// (the title arrow) are colour 1.
Canvas titleArrow() {
  Canvas c(8, 9, 239);
  // A right-pointing triangle in index 0: row y runs from column 1 to 5 - |y - 4|, so row 0 is one
  // pixel and row 4 reaches column 5.
  for (int y = 0; y < 9; ++y) c.fill(1, y, 1 + 4 - std::abs(y - 4), y, 0);
  return c;
}

Canvas imped50() {
  Canvas c(21, 7, 0);
  Style s;
  s.font = &GUI_Font6x9;
  s.packed = true;
  // Rows of "50" that hold ink; the picture needs them to fit its 7 rows, or the tool stops.
  const auto [first, last] = inkRows(GUI_Font6x9, "50");
  if (last - first + 1 > 7) std::exit(1);
  // A y of -first lifts the first ink row to row 0; width is the drawn width, the gap between the
  // digits included.
  const int width = text(&c, s, "50", 0, -first, 255);
  const Canvas ohm = art({
      "..###..",
      ".#...#.",
      "#.....#",
      "#.....#",
      ".#...#.",
      "..#.#..",
      "##...##",
  });
  // The ohm sign starts two columns after the digits; its '.' pixels are copied too, and anything
  // past column 20 is clipped.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) c.set(width + 2 + x, y, ohm.at(x, y));
  return c;
}

Canvas impedGreater() {
  return art({
      "#...",
      ".#..",
      "..#.",
      "...#",
      "..#.",
      ".#..",
      "#...",
  });
}

// Built on first call; std::map keeps names sorted, so a run with no names prints in that order.
const std::map<std::string, std::function<Canvas()>>& pictures() {
  static const std::map<std::string, std::function<Canvas()>> all = {
      {"bmMakerLogo", makerLogo},
      {"bmMakerName", makerName},
      {"bmMakerSlogan", makerSlogan},
      {"bmsumsg", [] { return message(114, 15, "Starting up..."); }},
      {"bmMsg_1", [] { return message(167, 13, "Receiving firmware..."); }},
      {"bmMsg_2", [] { return message(174, 13, "Installing firmware..."); }},
      {"bmError_unknown", errorUnknown},
      {"bmNote1M", noteLargeSegment},
      {"acError_symbol", errorSymbol},
      {"achourGLS", hourglass},
      {"bmTitleArrow", titleArrow},
      {"bmImped50", imped50},
      {"bmImpedGreater", impedGreater},
      {"gb_bmUSB", usbIcon},
      {"gb_bmGPIB", gpibIcon},
      {"gb_bmLAN", lanIcon},
      {"gb_bmLinkError", linkError},
      {"gdLAN_war", lanWarning},
      {"aclxi_mark", lxiMark},
      {"bmError_1", [] { return words(125, 8, 5, 0, {"DATA OUT OF RANGE !!!"}); }},
      {"bmError_2", [] { return words(114, 8, 5, 0, {"SETTING CONFLICT !!!"}); }},
      {"bmError_p01", [] { return words(121, 11, 5, 0, {"Amplitude Error"}); }},
      {"bmError_p02", [] { return words(70, 11, 5, 0, {"Timing Error"}); }},
      {"bmError_p03", [] { return words(127, 11, 5, 0, {"Linear Transition Error"}); }},
      {"bmError_p04", [] { return words(64, 11, 5, 0, {"Delay Error"}); }},
      {"bmError_p05", [] { return words(109, 11, 5, 0, {"General Pulse Error"}); }},
      {"acRemLockoutTitle", [] { return words(98, 8, 132, 5, {"REMOTE LOCKOUT"}); }},
      {"acRemLockoutHint", [] {
         // The second line is set 12 rows below the first.
         return words(260, 24, 132, 0,
                      {"Press \"LOCAL\" to disengage the remote", "interface and to restore front panel operation."}, 12);
       }},
      {"acCoupleLockoutMsg", [] {
         return words(255, 26, 132, 0,
                      {"Deactivation of the couple lockout is possible", "from the MASTER instrument only!"}, 13);
       }},
  };
  return all;
}

// Reverse of the art keys: the first key holding the index gives its character; an index without
// one stops the tool.
char symbolOf(std::uint8_t index) {
  for (const bitmap_art::Key& k : bitmap_art::kKeys) {
    if (k.index == index) return k.symbol;
  }
  std::fprintf(stderr, "panel_art: palette index %u has no character\n", index);
  std::exit(1);
}

void print(const std::string& name, const Canvas& c) {
  // Each picture prints as a comment with its size, then one raw-string row per canvas row, ready
  // to paste.
  std::printf("// %s: %d x %d\nR\"(\n", name.c_str(), c.width(), c.height());
  for (int y = 0; y < c.height(); ++y) {
    std::string row;
    for (int x = 0; x < c.width(); ++x) row += symbolOf(c.at(x, y));
    std::printf("%s\n", row.c_str());
  }
  std::printf(")\"\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    for (const auto& [name, make] : pictures()) print(name, make());
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    // Names are handled in the order given, so a repeated name prints twice; an unknown name exits
    // with 2 after printing the pictures before it.
    const auto it = pictures().find(argv[i]);
    if (it == pictures().end()) {
      std::fprintf(stderr, "panel_art: no picture '%s'\n", argv[i]);
      return 2;
    }
    print(it->first, it->second());
  }
  return 0;
}
