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

class Canvas {
 public:
  Canvas(int w, int h, std::uint8_t background) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), background) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, std::uint8_t index) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = index;
  }
  std::uint8_t at(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  void fill(int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, index);
  }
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
  int blank = 3;
  int top = 0;  // cell rows left out at the top
  int rows = 0;  // cell rows drawn (0: all that follow)
};

// Draws (or only measures, with a null canvas) one line; its width.
int text(Canvas* c, const Style& s, std::string_view line, int x, int y, std::uint8_t colour) {
  const GUI_FONT& f = *s.font;
  const int rows = s.rows != 0 ? s.rows : f.height - s.top;
  int pos = x;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const GUI_CHARINFO* ch = glyph(f, line[i]);
    if (ch == nullptr) continue;
    int from = 0, to = ch->advance - 1, step = ch->advance + s.spacing;
    if (s.packed) {
      const auto [first, last] = inkColumns(f, *ch);
      if (first > last) {
        pos += s.blank;
        continue;
      }
      from = first;
      to = last;
      step = last - first + 2;
    }
    if (c != nullptr) {
      for (int r = 0; r < rows; ++r) {
        for (int cx = from; cx <= to; ++cx) {
          if ((ch->rows[(r + s.top) * ch->bytesPerLine + cx / 8] & (0x80 >> (cx % 8))) != 0) {
            c->set(pos + cx - from, y + r, colour);
          }
        }
      }
    }
    pos += step;
  }
  // The last glyph's gap is not part of the text.
  return pos - x - (s.packed ? 1 : s.spacing);
}

int textWidth(const Style& s, std::string_view line) { return text(nullptr, s, line, 0, 0, 0); }

void centred(Canvas& c, const Style& s, std::string_view line, int y, std::uint8_t colour) {
  text(&c, s, line, (c.width() - textWidth(s, line)) / 2, y, colour);
}

// ---- the pictures ----------------------------------------------------------------------

Canvas makerLogo() {
  Canvas c(102, 41, 0);
  // A rounded blue plate with a white rim, the maker's short name and a sine period.
  c.fill(1, 1, 100, 39, 239);
  c.frame(1, 0, 100, 40, 255);
  c.frame(0, 1, 101, 39, 255);
  for (const auto& [x, y] : {std::pair{0, 0}, {101, 0}, {0, 40}, {101, 40}}) c.set(x, y, 0);
  for (const auto& [x, y] : {std::pair{1, 1}, {100, 1}, {1, 39}, {100, 39}}) c.set(x, y, 255);
  Style big;
  big.font = &GUI_FontFixedsys19B_ASCII;
  big.spacing = 3;
  centred(c, big, "KAVOR", 2, 255);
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
  text(&c, s, words, 0, (h - GUI_Font13B_ASCII.height) / 2, 255);
  return c;
}

Canvas errorUnknown() {
  Canvas c(106, 11, 5);
  Style s;
  s.font = &GUI_Font6x9;
  centred(c, s, "UNKNOWN ERROR!!!", 1, 0);
  return c;
}

Canvas noteLargeSegment() {
  Canvas c(231, 91, 132);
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
    y += 12;
  }
  return c;
}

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
  };
  return all;
}

char symbolOf(std::uint8_t index) {
  for (const bitmap_art::Key& k : bitmap_art::kKeys) {
    if (k.index == index) return k.symbol;
  }
  std::fprintf(stderr, "panel_art: palette index %u has no character\n", index);
  std::exit(1);
}

void print(const std::string& name, const Canvas& c) {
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
    const auto it = pictures().find(argv[i]);
    if (it == pictures().end()) {
      std::fprintf(stderr, "panel_art: no picture '%s'\n", argv[i]);
      return 2;
    }
    print(it->first, it->second());
  }
  return 0;
}
