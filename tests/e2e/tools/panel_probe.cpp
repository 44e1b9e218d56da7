// panel_probe: the panel drivers in a process of their own, for the end-to-end tests of
// the LCD picture and the key FIFO.
//
//   panel_probe draw ROOT     draws the drivers' edge cases and closes the frame buffer
//   panel_probe keys ROOT N   opens the keypad, says "ready", then reads N keys through
//                             keypad_poll / keypad_read and prints "key <code>" for each
//   panel_probe rgb FILE      writes a 64 x 48 RGB picture: pixel (x, y) is
//                             (4x, 5y, xy mod 256)
//   panel_probe text ROOT     draws texts through the GUI kit in the panel's two small
//                             fonts and closes the frame buffer (the texts: kTexts)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/fbdev.h"
#include "gui/shell/panel/keypad.h"
#include "gui/shell/panel/tests/EdgeScene.h"
#include "platform/guikit/GUI.h"
#include "platform/instrument_paths.h"
#include "platform/png_writer.h"

namespace {

int usage() {
  std::fputs("usage: panel_probe draw ROOT | keys ROOT N | rgb FILE | text ROOT\n", stderr);
  return 2;
}

// The texts of "text": font, colours (0xBBGGRR), position; test_glyph_reader.py reads
// them back.
struct ProbeText {
  const char* text;
  bool bold;  // GUI_Font13B_ASCII, else GUI_Font6x9
  GUI_COLOR colour, bk;
  int x, y;
};
constexpr ProbeText kTexts[] = {
    {"FREQ:", false, 0x4AB539, 0x000000, 87, 152},
    {"250.000 000kHz", false, 0xFFFFFF, 0x000000, 119, 152},
    {"SCLK:", false, 0x999999, 0x000000, 87, 168},
    {"Wave", true, 0xFFFFFF, 0xCE6500, 3, 24},
    {"DCYCLE:", false, 0x4AB539, 0x000000, 227, 47},
    {"#Cycles", true, 0x000000, 0x7DFC, 200, 100},
};

int text() {
  CGUICtrl* gui = CGUICtrl::init();
  if (gui == nullptr) return 1;
  GUI_SetBkColor(0x000000);
  GUI_ClearRect(0, 0, 319, 239);
  for (const ProbeText& t : kTexts) {
    GUI_SetFont(t.bold ? &GUI_Font13B_ASCII : &GUI_Font6x9);
    GUI_SetColor(t.colour);
    GUI_SetBkColor(t.bk);
    GUI_DispStringAt(t.text, t.x, t.y);
  }
  CGUICtrl::close();
  return 0;
}

int draw() {
  if (fbdev_init() != 0) return 1;
  edge_scene::draw();
  return fbdev_close() == 0 ? 0 : 1;
}

int keys(int count) {
  if (keypad_init() != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int got = 0;
  while (got < count && std::chrono::steady_clock::now() < deadline) {
    std::uint8_t key = 0;
    if (keypad_poll() == 1 && keypad_read(&key) == 1) {
      std::printf("key %d\n", key);
      std::fflush(stdout);
      ++got;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  keypad_close();
  return got == count ? 0 : 1;
}

int rgb(const std::string& file) {
  constexpr std::uint32_t w = 64, h = 48;
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      pixels.push_back(static_cast<std::uint8_t>(4 * x));
      pixels.push_back(static_cast<std::uint8_t>(5 * y));
      pixels.push_back(static_cast<std::uint8_t>(x * y));
    }
  }
  return platform::writeRgbPng(file, w, h, pixels) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  if (cmd == "rgb" && argc == 3) return rgb(argv[2]);
  platform::setInstrumentRoot(argv[2]);
  if (cmd == "draw" && argc == 3) return draw();
  if (cmd == "text" && argc == 3) return text();
  if (cmd == "keys" && argc == 4) return keys(std::atoi(argv[3]));
  return usage();
}
