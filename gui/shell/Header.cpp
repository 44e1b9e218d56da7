/*
 * Keeps the title path, the enable flag and a saved copy of the title area in file-scope state,
 * and paints the header two ways: DT_Draw through the GUI kit's colour, font and string calls,
 * everything else through the hardware table's fill, pixel, block and pixel-read functions. The
 * menu code builds the path with DT_AddMenuLevel, DT_DeleteLastMenuLevel or DT_AddMenuLevelByID,
 * and DT_Draw writes it as arrow-separated titles. A notice saves the title area into draw_area,
 * paints a red strip and its picture, waits, and DT_RestoreOrigTitle puts the saved pixels back.
 * Symbols and erase fills use fixed screen positions that fit together, so an erase repaints the
 * line corner that a fill covers.
 */
#include "gui/shell/Header.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "gui/shell/AttBridge.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/HeaderBitmaps.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/GUI_X.h"

namespace {

// Palette indexes of the hardware-table drawing and the kit colours of the same shades.
constexpr std::uint8_t kIdxRed = 5;
constexpr std::uint8_t kIdxLightGray = 132;
constexpr std::uint8_t kIdxLine = 196;
constexpr std::uint8_t kIdxBackground = 239;
constexpr GUI_COLOR kBackground = 0xFF8020;
constexpr GUI_COLOR kLine = 0xCE6500;
constexpr GUI_COLOR kBlack = 0x000000;
constexpr GUI_COLOR kWhite = 0xFFFFFF;
constexpr GUI_COLOR kYellow = 0x00FFFF;
constexpr GUI_COLOR kOrange = 0x4080FF;

constexpr int kMaxLevels = 5;
constexpr std::uint16_t kIdOutputLoad = 2002;  // the output load, a float
constexpr std::uint32_t kMessageMs = 2000;

// The title area a notice covers: x 0 to 241 of rows 0 to 19.
constexpr int kTitleWidth = 242;
constexpr int kTitleHeight = 20;

// The header's module state; GUI thread only, but for the enable flag, which the
// firmware download's thread also sets.
std::atomic<std::uint8_t> _enabled{0};
// One slot more than kMaxLevels, so _Append can still write the closing null after the fifth item.
std::array<const MENU*, kMaxLevels + 1> _path{};
int _levels = 0;
const MENU* _lastMenuList = nullptr;
// Saved title pixels, row by row at index y * 242 + x; the 242 by 20 area uses 4840 of the 6400
// bytes.
std::array<std::uint8_t, 6400> draw_area{};

bool _On() { return _enabled.load() == 1; }

// Coordinates and sizes are cast to 16 bits for the hardware table; without the table or the
// function nothing is drawn, as in _Pixel and _Block.
void _Fill(int x, int y, int width, int height, std::uint8_t index) {
  const HwCB* hw = GUI_GetHwCB();
  if (hw != nullptr && hw->fill_rect != nullptr) {
    hw->fill_rect(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(height), index);
  }
}

void _Pixel(int x, int y, std::uint8_t index) {
  const HwCB* hw = GUI_GetHwCB();
  if (hw != nullptr && hw->set_pixel != nullptr) hw->set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), index);
}

void _Block(int x, int y, const std::uint8_t* pixels, int width, int height) {
  const HwCB* hw = GUI_GetHwCB();
  if (hw != nullptr && hw->draw_block != nullptr) {
    hw->draw_block(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), pixels,
                   static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  }
}

// The bitmap's data goes to draw_block as it is, at the bitmap's own width and height.
void _Bitmap(const GUI_BITMAP& bitmap, int x, int y) { _Block(x, y, bitmap.data, bitmap.xSize, bitmap.ySize); }

void _SaveTitle() {
  const HwCB* hw = GUI_GetHwCB();
  // Without a pixel-read function draw_area keeps what it held, and the restore after the notice
  // paints that.
  if (hw == nullptr || hw->get_pixel == nullptr) return;
  for (int y = 0; y < kTitleHeight; ++y) {
    for (int x = 0; x < kTitleWidth; ++x) {
      draw_area[static_cast<std::size_t>(y * kTitleWidth + x)] =
          hw->get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    }
  }
}

// The red strip over the title area, with the corner of the header's lines kept.
void _RedStrip() {
  // Rows 1 to 19 only, so row 0 keeps its pixels; the fill reaches column 241, so the header
  // lines' corner at columns 238 to 241 is painted again after it.
  _Fill(0, 1, kTitleWidth, 19, kIdxRed);
  _Fill(238, 19, 4, 1, kIdxLine);
  _Pixel(240, 18, kIdxLine);
  _Fill(241, 16, 1, 4, kIdxLine);
}

// A notice in the title area for ms milliseconds (the kit's delay keeps it on the LCD),
// then the title back.
void _ShowNotice(const GUI_BITMAP* bitmap, int x, int y, std::uint32_t ms) {
  // The save comes before any drawing, so the restore brings back the title as it was; with a null
  // bitmap (kind 0) the area is left as it is for the wait, then restored.
  _SaveTitle();
  if (bitmap != nullptr) {
    _RedStrip();
    _Bitmap(*bitmap, x, y);
  }
  // Clamped so the cast stays positive: 4294967295 ms becomes 2147483647. An ms of 0 gives no
  // wait.
  GUI_X_Delay(static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX)));
  DT_RestoreOrigTitle();
}

bool _Append(const MENU* item) {
  // At five levels the item is dropped and false answered; otherwise the slot after the new last
  // item is set null.
  if (_levels >= kMaxLevels) return false;
  _path[static_cast<std::size_t>(_levels++)] = item;
  _path[static_cast<std::size_t>(_levels)] = nullptr;
  return true;
}

// Each list's own items are checked before any sub-menu is searched, so a match nearer the top
// wins. A hit appends the item, and each enclosing item appends itself on the way back: item
// first, ancestors after, and past five levels the items nearest the top are not stored. An item
// found in items[2].pSubMenu leaves _lastMenuList at items[0].pSubMenu.
bool _SearchMenu(const MENU* list, std::uint32_t count, std::uint16_t id) {
  if (list == nullptr) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (list[i].Id == id) {
      _Append(&list[i]);
      _lastMenuList = list;
      return true;
    }
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (list[i].pSubMenu != nullptr && _SearchMenu(list[i].pSubMenu, list[i].NumSubItems, id)) {
      _Append(&list[i]);
      _lastMenuList = list[0].pSubMenu;
      return true;
    }
  }
  return false;
}

// The symbol without the enable check (the lockout picture draws it whatever the flag).
void _RemIntfSymbol() {
  const FwCB* fw = GUI_GetFwCB();
  if (fw == nullptr || fw->GetRemoteIntfType == nullptr) return;
  // Interface type 8 draws the USB picture, 16 the GPIB picture, 2 the LAN picture with its mark;
  // any other type draws nothing.
  switch (fw->GetRemoteIntfType()) {
    case 8:
      _Bitmap(gb_bmUSB, 244, 2);
      return;
    case 16:
      _Bitmap(gb_bmGPIB, 244, 2);
      return;
    case 2:
      break;
    default:
      return;
  }
  _Bitmap(gb_bmLAN, 244, 1);
  const int indicator = GUI_GetActLxiStatusIndicator();
  const int error = GUI_GetActLxiLanError();
  // Indicator 1, or a LAN error other than 0, 2 and 3, gives gb_bmLinkError; error 2 or 3 under
  // another indicator gives gdLAN_war; no error with indicator 3 gives aclxi_mark. E.g. indicator
  // 0 with error 3 draws gdLAN_war, and indicator 2 with no error draws no mark.
  if (indicator == 1 || error != 0) {
    _Bitmap(indicator == 1 || (error != 2 && error != 3) ? gb_bmLinkError : gdLAN_war, 262, 11);
  } else if (indicator == 3) {
    _Bitmap(aclxi_mark, 262, 11);
  }
}

}  // namespace

// Stored as 0 or 1 so _On's test for 1 holds for any non-zero flag; atomic because another thread
// also sets it.
void DT_SetEnable(std::uint8_t flag) { _enabled.store(flag != 0 ? 1 : 0); }
std::uint8_t DT_IsEnabled() { return _enabled.load(); }

const MENU* DT_GetMenuLevelInfo(int level) {
  return level >= 1 && level <= _levels ? _path[static_cast<std::size_t>(level - 1)] : nullptr;
}

int DT_GetLevel() { return _levels; }

void DT_RemoveAll() {
  _path.fill(nullptr);
  _levels = 0;
}

void DT_ResetState() {
  DT_RemoveAll();
  _lastMenuList = nullptr;
  draw_area.fill(0);
}

// A full path drops the item, so the answer then equals the level count after the call.
int DT_AddMenuLevel(const MENU* item) {
  const int before = _levels;
  _Append(item);
  return before;
}

int DT_DeleteLastMenuLevel() {
  const int before = _levels;
  if (_levels > 0) _path[static_cast<std::size_t>(--_levels)] = nullptr;
  return before;
}

const MENU* DT_AddMenuLevelByID(const MENU* items, std::uint32_t count, std::uint16_t id) {
  DT_RemoveAll();
  _lastMenuList = nullptr;
  if (!_SearchMenu(items, count, id)) {
    DT_RemoveAll();
    return nullptr;
  }
  // The search appended the item first and its ancestors after it.
  std::reverse(_path.begin(), _path.begin() + _levels);
  return _lastMenuList;
}

void DT_Draw(int flags) {
  if (_enabled.load() == 0) return;
  const bool channelBox = (flags & 1) != 0;
  const bool remoteArea = (flags & 2) != 0;
  // The kit's colour, background colour and font are saved here and put back at the end, leaving
  // the caller's drawing state as before.
  const GUI_COLOR colour = GUI_GetColor();
  const GUI_COLOR bkColour = GUI_GetBkColor();
  const GUI_FONT* font = GUI_GetFont();
  // Flags 3 give 274 - 32 = 242, flags 2 give 288, flags 1 give 274, flags 0 give 320.
  const int right = (channelBox ? 274 : 320) - (remoteArea ? 32 : 0);

  GUI_SetColor(kBackground);
  GUI_FillRect(0, 0, right, 20);
  GUI_SetColor(kLine);
  GUI_DrawHLine(19, 0, right);
  GUI_DrawHLine(20, 0, right);
  if (channelBox) GUI_FillRect(274, 0, 276, 20);

  // The arrow bitmap's palette points at this array, so it is set before the arrows are drawn.
  gb_aTitleArrowColors[0] = kBlack;
  gb_aTitleArrowColors[1] = kBackground;
  GUI_SetColor(kBlack);
  GUI_SetBkColor(kBackground);
  GUI_SetFont(&GUI_Font13B_ASCII);
  int x = 6;
  for (int level = 0; level < _levels; ++level) {
    const MENU& item = *_path[static_cast<std::size_t>(level)];
    GUI_DrawBitmap(&bmTitleArrow, x, 6);
    x += 10;
    // One byte more than the Text field, so a full field still ends with a terminating zero.
    char text[sizeof item.Text + 1] = "";
    if (item.Id == 5) {
      std::snprintf(text, sizeof text, "Aux Func");
    } else if (item.Id == 84) {
      std::snprintf(text, sizeof text, "Pattern");
    } else {
      std::memcpy(text, item.Text, sizeof item.Text);
      // Line breaks in a menu label become spaces so the title stays on one row.
      std::replace(text, text + sizeof item.Text, '\n', ' ');
    }
    GUI_DispStringAt(text, x, 3);
    // Each level takes the 10-pixel arrow step, its text and a 3-pixel gap; the text is not cut at
    // the right edge.
    x += GUI_GetStringWidth(text) + 3;
  }

  if (remoteArea) {
    GUI_SetColor(kLine);
    // From column 242 to right + 32: 242 to 274 with the channel box, 242 to 320 without. The
    // lines and pixel after it shape the corner where the title strip meets it.
    GUI_FillRect(242, 0, right + 32, 20);
    GUI_DrawHLine(18, 238, 242);
    GUI_DrawVLine(241, 15, 17);
    GUI_DrawPixel(240, 17);
    if (channelBox) {
      GUI_SetColor(kBlack);
      GUI_DrawHLine(20, 273, 275);
      GUI_DrawVLine(275, 18, 19);
    }
    DT_RedrawRemIntfSymbol();
  }

  if (channelBox) {
    GUI_SetColor(kBlack);
    GUI_FillRect(276, 0, 320, 20);
    char box[16];
    std::snprintf(box, sizeof box, " CH %u ", static_cast<unsigned>(HW_GetActChannel()));
    GUI_SetColor(kWhite);
    GUI_SetBkColor(kBlack);
    GUI_DispStringAt(box, 283, 0);
  }

  const FwCB* fw = GUI_GetFwCB();
  // The error symbol follows the firmware status each time the header is painted; without the
  // table or the function it is erased.
  if (fw != nullptr && fw->GetFwStatus != nullptr && fw->GetFwStatus() != 0) {
    DT_DrawErrorSymbol();
  } else {
    DT_EraseErrorSymbol();
  }

  if (channelBox) {
    S_GenAtt load;
    // Only a value of exactly 50.0f counts as a 50-ohm load; any other value draws the greater
    // sign at 284 and the 50 at 290 in orange.
    load.Clear();
    _GetAttribute(kIdOutputLoad, &load);
    if (load.Value<float>() == 50.0f) {
      ColorsImped_50_ohms[1] = kYellow;
      GUI_DrawBitmap(&bmImped50, 287, 14);
    } else {
      ColorsImped_50_ohms[1] = kOrange;
      GUI_DrawBitmap(&bmImpedGreater, 284, 14);
      GUI_DrawBitmap(&bmImped50, 290, 14);
    }
  }

  GUI_SetColor(colour);
  GUI_SetBkColor(bkColour);
  GUI_SetFont(font);
}

void DT_DrawErrorSymbol() {
  if (!_On()) return;
  _Bitmap(acError_symbol, 228, 1);
  // The red pixels at columns 224 to 227 join the symbol to the strip's corner shape.
  _Fill(224, 19, 4, 1, kIdxRed);
  _Pixel(226, 18, kIdxRed);
  _Fill(227, 16, 1, 4, kIdxRed);
}

void DT_EraseErrorSymbol() {
  if (!_On()) return;
  // Columns 228 to 241 also hold the header lines' corner at 238 to 241, so that corner is drawn
  // again after the fill.
  _Fill(228, 1, 14, 19, kIdxBackground);
  _Fill(224, 16, 4, 4, kIdxBackground);
  _Fill(238, 19, 4, 1, kIdxLine);
  _Pixel(240, 18, kIdxLine);
  _Fill(241, 16, 1, 4, kIdxLine);
}

void DT_DrawHGSymbol() {
  if (!_On()) return;
  _Bitmap(achourGLS, 212, 2);
}

void DT_EraseHGSymbol() {
  if (!_On()) return;
  _Fill(212, 1, 13, 19, kIdxBackground);
  _Fill(208, 16, 4, 4, kIdxBackground);
}

// Draws whatever the enable flag says; before any notice, or after DT_ResetState, draw_area holds
// only index 0.
void DT_RestoreOrigTitle() { _Block(0, 0, draw_area.data(), kTitleWidth, kTitleHeight); }

void DT_NotifyErr(int kind, std::uint32_t ms, std::uint8_t drawSymbol) {
  if (!_On()) return;
  struct Notice {
    const GUI_BITMAP* bitmap;
    int x, y;
  };
  // Kind 3, kinds above 8 and negative kinds keep the unknown-error picture at (3, 7).
  Notice notice{&bmError_unknown, 3, 7};
  if (kind == 0) {
    notice = {nullptr, 0, 0};
  } else if (kind == 1) {
    notice = {&bmError_1, 7, 7};
  } else if (kind == 2) {
    notice = {&bmError_2, 7, 7};
  } else if (kind >= 4 && kind <= 8) {
    static const GUI_BITMAP* const pulse[] = {&bmError_p01, &bmError_p02, &bmError_p03, &bmError_p04, &bmError_p05};
    // kind - 4 picks the picture: kind 4 the first, kind 8 the fifth.
    notice = {pulse[kind - 4], 7, 5};
  }
  _ShowNotice(notice.bitmap, notice.x, notice.y, ms);
  // Drawn after the restore, so it stands on the returned title.
  if (drawSymbol != 0) DT_DrawErrorSymbol();
}

void DT_DispErrMessage(int row) {
  const FwCB* fw = GUI_GetFwCB();
  std::int32_t kind = 3;
  std::uint32_t ms = 2000;
  std::uint8_t symbol = 0;
  // Without the table, the function or a true answer from it, no notice is shown.
  if (fw == nullptr || fw->GetErrDispParams == nullptr ||
      !fw->GetErrDispParams(static_cast<std::uint32_t>(row), &kind, &ms, &symbol)) {
    return;
  }
  DT_NotifyErr(kind, ms, symbol);
}

void DT_DrawMessage(int code) {
  if (!_On()) return;
  const GUI_BITMAP* bitmap = nullptr;
  int x = 3, y = 5;
  // 16 and 123 show fixed notices at (7, 7). For 100 to 299, code % 100 picks the picture: 215
  // gives 15 and bmError_p02, and an unlisted rest such as 100 or 250 shows the unknown picture at
  // (7, 5).
  if (code == 16 || code == 123) {
    bitmap = code == 16 ? &bmError_2 : &bmError_1;
    x = y = 7;
  } else if (code >= 100 && code <= 299) {
    switch (code % 100) {
      case 1: bitmap = &bmError_p01; break;
      case 2: case 3: case 14: case 15: bitmap = &bmError_p02; break;
      case 4: case 5: case 6: case 7: case 8: case 9: bitmap = &bmError_p03; break;
      case 10: case 11: case 12: case 13: bitmap = &bmError_p04; break;
      case 16: case 17: bitmap = &bmError_p05; break;
      default:
        bitmap = &bmError_unknown;
        x = 7;
        break;
    }
  } else {
    return;
  }
  _ShowNotice(bitmap, x, y, kMessageMs);
  // Code 123 brings the title back without the error symbol.
  if (code != 123) DT_DrawErrorSymbol();
}

void DT_RedrawRemIntfSymbol() {
  if (_On()) _RemIntfSymbol();
}

void draw_rem_lockout_message() {
  // Paints the lockout screen with fixed fills: the title strip and its lines, a light-gray body
  // from row 22 to 185, a two-pixel red frame around the title text, and a line border with
  // one-pixel corner steps around the hint.
  _Fill(0, 1, 237, 19, kIdxBackground);
  _Fill(0, 20, 320, 2, kIdxLine);
  _Fill(273, 1, 47, 19, kIdxLine);
  _Fill(0, 22, 320, 164, kIdxLightGray);
  _Fill(107, 84, 105, 2, kIdxRed);
  _Fill(107, 102, 105, 2, kIdxRed);
  _Fill(105, 84, 2, 20, kIdxRed);
  _Fill(212, 84, 2, 20, kIdxRed);
  // Drawn without the enable check, so the symbol shows even with the header off.
  _RemIntfSymbol();
  _Bitmap(acRemLockoutTitle, 111, 90);
  _Bitmap(acRemLockoutHint, 30, 140);
  _Fill(15, 34, 291, 1, kIdxLine);
  _Fill(15, 172, 291, 1, kIdxLine);
  _Fill(13, 36, 1, 135, kIdxLine);
  _Fill(307, 36, 1, 135, kIdxLine);
  _Pixel(14, 35, kIdxLine);
  _Pixel(14, 171, kIdxLine);
  _Pixel(306, 35, kIdxLine);
  _Pixel(306, 171, kIdxLine);
}

// Draws the notice only, over whatever the screen already shows.
void draw_slave_lockout_message() { _Bitmap(acCoupleLockoutMsg, 33, 42); }
