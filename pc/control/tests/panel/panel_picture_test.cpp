// The drawn panel: the unpressed panel against its golden picture (looked at when it was
// made; ARB_UPDATE_GOLDEN=1 rewrites it), the colours of its parts, every pressed key
// inside its repaint rectangle, the painting order of the overlays and the PNG file.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "pc/control/ArrowMap.h"
#include "pc/control/CLayout.h"
#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/LedRows.h"
#include "pc/control/NotifyCounter.h"
#include "pc/control/tests/panel/BuiltLayout.h"
#include "pc/control/PanelPicture.h"
#include "pc/control/PanelRenderer.h"
#include "platform/file_bytes.h"
#include "platform/guikit/GUI.h"

namespace {

using pc::CLayout;
using pc::KeyRect;
using pc::RgbCanvas;
using pc::RgbColour;

struct Header {
  std::uint32_t width = 0, height = 0;
  int bitDepth = -1, colourType = -1, interlace = -1;
};

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

// The IHDR fields as the file stores them.
Header ReadHeader(const std::vector<std::uint8_t>& png) {
  Header h;
  if (png.size() < 33 || std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return h;
  h.width = Be32(png, 16);
  h.height = Be32(png, 20);
  h.bitDepth = png[24];
  h.colourType = png[25];
  h.interlace = png[28];
  return h;
}

// The pixels of a PNG file as RGB, through libpng's reader; empty when it cannot be read.
std::vector<std::uint8_t> ReadRgb(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> rgb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

std::vector<std::uint8_t> Bytes(const RgbCanvas& c) { return {c.Bytes().begin(), c.Bytes().end()}; }

using pc::paneltest::BuiltLayout;

// Writes the panel as a PNG and compares it with the golden picture `name` (rewritten
// first when ARB_UPDATE_GOLDEN=1).
void ExpectMatchesGolden(const RgbCanvas& panel, const std::string& name) {
  found3::TempTree dir;
  const std::string written = dir.path(name);
  ASSERT_TRUE(pc::WritePanelPng(written, panel));
  const std::string golden = std::string(ARB_PC_GOLDEN_DIR) + "/" + name;
  if (const char* update = std::getenv("ARB_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
    std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
  std::uint32_t w = 0, h = 0;
  const auto goldenPixels = ReadRgb(golden, w, h);
  EXPECT_EQ(w, 1234u);
  EXPECT_EQ(h, 343u);
  EXPECT_TRUE(goldenPixels == Bytes(panel)) << "the panel differs from " << golden;
}

TEST(PanelPictureTest, TheUnpressedPanelMatchesItsGoldenPicture) {
  ExpectMatchesGolden(pc::RenderPanel(pc::DrawPanelPicture(), BuiltLayout()), "panel.png");
}

// The panel as the view kernel paints it while the link starts: the start screen with a
// third of its progress in the LCD rectangle, Standard and Output lit, channel 1 lit.
TEST(PanelPictureTest, TheStartScreenPanelMatchesItsGoldenPicture) {
  pc::CRemCtrlKernel kernel;
  pc::NotifyCounter target;
  pc::PanelDispParams params;
  kernel.Init(&target, &params);
  kernel.DrawStartScreen(true);
  kernel.ResetStartProgress();
  for (int i = 0; i < 33; ++i) kernel.StepStartProgress();
  kernel.HwCallbacks()->set_LED_state(0x201);
  kernel.GuiCtrl().SetChannelLeds(1);
  ExpectMatchesGolden(kernel.PaintPanel(), "start_screen.png");
}

TEST(PanelPictureTest, ColoursOfThePanelsParts) {
  const RgbCanvas p = pc::DrawPanelPicture();
  ASSERT_EQ(p.Width(), 1234);
  ASSERT_EQ(p.Height(), 343);
  struct Spot {
    int x, y;
    RgbColour colour;
  };
  const std::vector<Spot> spots = {
      {0, 0, pc::kPanelColour},          {1233, 342, pc::kPanelColour},    {59, 34, pc::kPanelColour},
      {60, 34, pc::kKeyBorderColour},    {103, 63, pc::kKeyBorderColour},  {62, 36, pc::kKeyColour},
      {786, 205, pc::kKeyBorderColour},  {700, 195, pc::kKeyColour},       {90, 262, pc::kKeyColour},
      {186, 57, pc::kLcdColour},         {506, 297, pc::kLcdColour},       {350, 180, pc::kLcdColour},
      {185, 57, pc::kPanelColour},       {507, 297, pc::kPanelColour},
      {862, 71, pc::kKnobColour},        {862, 23, pc::kKnobColour},       {813, 22, pc::kPanelColour},
      {821, 61, pc::kKeyBorderColour},   {823, 63, pc::kKeyColour},        {903, 84, pc::kKeyColour},
      {863, 140, pc::kKeyColour},        {863, 179, pc::kPanelColour},     {818, 134, pc::kPanelColour},
      {900, 179, pc::kKeyColour},        {855, 135, pc::kPanelColour},     {856, 135, pc::kKeyColour},
  };
  for (const Spot& s : spots) EXPECT_EQ(p.At(s.x, s.y), s.colour) << s.x << "," << s.y;
  // Every pixel of the arrow square: a button's in the key colour but for its arrow in the
  // label colour, the rest the panel's.
  for (int y = pc::kArrowMapTop; y < pc::kArrowMapTop + pc::kArrowMapSize; ++y)
    for (int x = pc::kArrowMapLeft; x < pc::kArrowMapLeft + pc::kArrowMapSize; ++x) {
      const std::uint8_t zone = pc::ArrowMapAt(x, y);
      const bool arrow = zone != 0 && pc::OnKeyGlyph(pc::kFirstArrowIndex + zone - 1, x, y);
      ASSERT_EQ(p.At(x, y), zone == 0 ? pc::kPanelColour : arrow ? pc::kKeyLabelColour : pc::kKeyColour)
          << x << "," << y;
    }
}

// The glyphs of the keys without label: each wholly on its own key and pointing its way
// (the tip's row or column holds one pixel, the base's the widest line); the knob's left
// zone, which steps forward (the next item of a list), points down, the right zone up.
TEST(PanelPictureTest, ArrowsAndKnobZonesCarryTheirDirection) {
  const RgbCanvas p = pc::DrawPanelPicture();
  enum Way { kUp, kRight, kDown, kLeft };
  const struct {
    std::size_t index;
    Way way;
  } keys[] = {{pc::kKnobLeftIndex, kDown}, {pc::kKnobRightIndex, kUp}, {37, kUp}, {38, kRight}, {39, kDown},
              {40, kLeft}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.index);
    const KeyRect r = k.index < pc::kFirstArrowIndex ? pc::kPanelKeys[k.index].rect : KeyRect{818, 134, 908, 224};
    std::map<int, int> rows, columns;  // glyph pixels per row and per column
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) {
        if (!pc::OnKeyGlyph(k.index, x, y)) continue;
        EXPECT_EQ(p.At(x, y), pc::kKeyLabelColour) << x << "," << y;
        EXPECT_TRUE(x > r.left && x < r.right && y > r.top && y < r.bottom) << x << "," << y;  // inside the border
        if (k.index >= pc::kFirstArrowIndex) {
          EXPECT_EQ(pc::ArrowMapAt(x, y), k.index - pc::kFirstArrowIndex + 1) << x << "," << y;
        }
        ++rows[y];
        ++columns[x];
      }
    ASSERT_FALSE(rows.empty());
    const bool vertical = k.way == kUp || k.way == kDown;
    const std::map<int, int>& lines = vertical ? rows : columns;
    const bool tipFirst = k.way == kUp || k.way == kLeft;
    EXPECT_EQ((tipFirst ? lines.begin() : std::prev(lines.end()))->second, 1);
    EXPECT_GT((tipFirst ? std::prev(lines.end()) : lines.begin())->second, 10);
  }
}

// The output LEDs carry their channel numbers beneath them, channel 1 on the right.
TEST(PanelPictureTest, OutputLedsCarryTheirChannelNumbers) {
  const RgbCanvas p = pc::DrawPanelPicture();
  for (std::size_t i = 0; i < pc::kChannelLeds.size(); ++i) {
    SCOPED_TRACE(i);
    const pc::LedPlace led = pc::kChannelLeds[i];
    const std::string text = "CH" + std::to_string(i + 1);
    RgbCanvas expected(40, 20, pc::kPanelColour);
    const int width = RgbCanvas::TextWidth(text, GUI_Font6x9);
    const int x0 = led.left + (pc::kLedWidth - width) / 2 - 10, y0 = led.top + pc::kLedHeight;
    expected.DrawText(10, pc::kChannelLabelGap, text, GUI_Font6x9, pc::kKeyColour);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(p.At(x0 + x, y0 + y), expected.At(x, y)) << x << "," << y;
  }
}

// Labels: black pixels only inside the inner area of each labelled key.
TEST(PanelPictureTest, LabelsStayInsideTheirKeysBorders) {
  const RgbCanvas p = pc::DrawPanelPicture();
  for (std::size_t i = 0; i < pc::kRectangleKeyCount; ++i) {
    const KeyRect r = pc::kPanelKeys[i].rect;
    int black = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) {
        const bool inner = x > r.left && x < r.right && y > r.top && y < r.bottom;
        if (p.At(x, y) == pc::kKeyLabelColour) {
          ++black;
          EXPECT_TRUE(inner) << "key " << i << " at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(black, 0) << "key " << i << " has no label";
  }
}

struct Difference {
  int count = 0;
  bool inside = true;
};

Difference Compare(const RgbCanvas& a, const RgbCanvas& b, const KeyRect& allowed) {
  Difference d;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      ++d.count;
      if (!allowed.Contains(x, y)) d.inside = false;
    }
  }
  return d;
}

TEST(PanelPictureTest, EveryPressedKeyStaysInsideItsRepaintRectangle) {
  const RgbCanvas picture = pc::DrawPanelPicture();
  const RgbCanvas idle = pc::RenderPanel(picture, BuiltLayout());
  // A point of each key: the middle of its rectangle, for the arrows a point of its button.
  const std::array<std::array<int, 2>, 4> arrowPoints{{{863, 140}, {900, 179}, {863, 215}, {825, 179}}};
  for (std::size_t i = 0; i < pc::kPanelKeyCount; ++i) {
    const KeyRect r = pc::kPanelKeys[i].rect;
    const auto [x, y] = i >= pc::kFirstArrowIndex ? arrowPoints[i - pc::kFirstArrowIndex]
                                                  : std::array<int, 2>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    CLayout layout = BuiltLayout();
    layout.HitTest(x, y);
    ASSERT_EQ(layout.KeyIndex(), static_cast<int>(i));
    KeyRect repaint{};
    ASSERT_TRUE(layout.GetKeyRect(layout.KeyIndex(), repaint));
    const Difference d = Compare(idle, pc::RenderPanel(picture, layout), repaint);
    EXPECT_TRUE(d.inside) << "key " << i;
    EXPECT_GT(d.count, 0) << "key " << i;
    if (i == pc::kFirstArrowIndex) {
      // The button's 1115 pixels but its arrow, which stays in the label colour.
      int arrow = 0;
      for (int ay = 134; ay <= 224; ++ay)
        for (int ax = 818; ax <= 908; ++ax) arrow += pc::OnKeyGlyph(i, ax, ay) ? 1 : 0;
      EXPECT_EQ(arrow, 49);
      EXPECT_EQ(d.count, 1115 - arrow);
    }
  }
}

TEST(PanelPictureTest, NoKeyHeldDrawsNothing) {
  const RgbCanvas picture = pc::DrawPanelPicture();
  CLayout layout = BuiltLayout();
  layout.HitTest(863, 179);
  EXPECT_TRUE(Bytes(pc::RenderPanel(picture, layout)) == Bytes(picture));
  layout.HitTest(60, 34);
  layout.ReleaseKey();
  EXPECT_TRUE(Bytes(pc::RenderPanel(picture, layout)) == Bytes(picture));
  const CLayout unbuilt;
  EXPECT_TRUE(Bytes(pc::RenderPanel(picture, unbuilt)) == Bytes(picture));
}

TEST(PanelPictureTest, OverlaysInThePaintingOrder) {
  const RgbCanvas picture = pc::DrawPanelPicture();
  CLayout layout = BuiltLayout();
  layout.HitTest(60, 34);  // TOP, drawn between the LCD and the LEDs
  std::string order;
  const RgbColour lcd{1, 2, 3}, mode{4, 5, 6}, channel{7, 8, 9};
  pc::PanelOverlays overlays;
  overlays.blitLcd = [&](RgbCanvas& c, const KeyRect& r) {
    order += "L";
    EXPECT_EQ(r, (KeyRect{186, 57, 506, 297}));
    c.FillRect({50, 30, 70, 40}, lcd);
  };
  overlays.drawModeLeds = [&](RgbCanvas& c) {
    order += "M";
    c.FillRect({65, 35, 80, 45}, mode);
  };
  overlays.drawChannelLeds = [&](RgbCanvas& c) {
    order += "C";
    c.Set(80, 45, channel);
  };
  const RgbCanvas panel = pc::RenderPanel(picture, layout, overlays);
  EXPECT_EQ(order, "LMC");
  EXPECT_EQ(panel.At(50, 30), lcd);               // outside TOP: the LCD step's
  EXPECT_EQ(panel.At(61, 35), pc::kPressedColour);  // the pressed key over the LCD step
  EXPECT_EQ(panel.At(66, 36), mode);              // the mode LEDs over the pressed key
  EXPECT_EQ(panel.At(80, 45), channel);           // the channel LEDs last
}

TEST(PanelPictureTest, ThePngFileIsEightBitRgbAndAFailedWriteKeepsTheOldFile) {
  found3::TempTree dir;
  const std::string path = dir.path("panel.png");
  const RgbCanvas panel = pc::DrawPanelPicture();
  ASSERT_TRUE(pc::WritePanelPng(path, panel));
  const std::vector<std::uint8_t> bytes = platform::readFileBytes(path).value_or(std::vector<std::uint8_t>{});
  const Header h = ReadHeader(bytes);
  EXPECT_EQ(h.width, 1234u);
  EXPECT_EQ(h.height, 343u);
  EXPECT_EQ(h.bitDepth, 8);
  EXPECT_EQ(h.colourType, 2);
  EXPECT_EQ(h.interlace, 0);
  std::uint32_t w = 0, ht = 0;
  EXPECT_TRUE(ReadRgb(path, w, ht) == Bytes(panel));
  // A picture that cannot be encoded leaves the file as it was.
  EXPECT_FALSE(pc::WritePanelPng(path, RgbCanvas(0, 0)));
  EXPECT_EQ(platform::readFileBytes(path).value_or(std::vector<std::uint8_t>{}), bytes);
  EXPECT_FALSE(pc::WritePanelPng(dir.path("missing/panel.png"), panel));
}

}  // namespace
