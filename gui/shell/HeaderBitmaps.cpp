// The header's pictures: symbols, interface icons and their LAN marks, the error notices
// and the lockout texts, and the two-colour title arrow and output-load mark. Drawn with
// gui/shell/tools/panel_art (the words in the kit's fonts).
#include "gui/shell/HeaderBitmaps.h"

#include "gui/shell/BitmapArt.h"

// Rewritten by the header when it draws.
GUI_COLOR gb_aTitleArrowColors[2] = {0x000000, 0xFF8020};
// DT_Draw rewrites entry 1 before each load mark, 0x00FFFF for a 50-ohm load and 0x4080FF
// otherwise; no shown code writes entry 0.
GUI_COLOR ColorsImped_50_ohms[2] = {0x000000, 0x00FFFF};

namespace {
// The palettes hold a pointer to the colour arrays above, not a copy, so the colours DT_Draw
// writes into the arrays are the ones these palettes give; 2 is each palette's entry count.
const GUI_PALETTE kTitleArrowPalette = {2, false, gb_aTitleArrowColors};
// Shared by bmImped50 and bmImpedGreater, so both parts of the greater-than-50 mark take the same
// entry-1 colour.
const GUI_PALETTE kImpedPalette = {2, false, ColorsImped_50_ohms};
}  // namespace

// One text line per pixel row: 19 lines of 14 characters, the sizes given to indexes and again to
// bitmap8.
constexpr auto kAcError_symbolPixels = bitmap_art::indexes<14, 19>(R"(
rrrrrrrrrrrrrr
rrrrrrrrrrrrrr
rrrrrrrrrrrrrr
rrrrrr##rrrrrr
rrrrrr##rrrrrr
rr##rr##rr##rr
rrr##r##r##rrr
rrrr######rrrr
rrrrr####rrrrr
rrrrrr##rrrrrr
rrrrr####rrrrr
rrrr######rrrr
rrr##r##r##rrr
rr##rr##rr##rr
rrrrrr##rrrrrr
rrrrrr##rrrrrr
rrrrrrrrrrrrrr
rrrrrrrrrrrrrr
rrrrrrrrrrrrrr
)");
// extern gives this const definition external linkage, which a namespace-scope const would
// otherwise lack, so other files reach it by name. DT_DrawErrorSymbol places it at (228, 1),
// covering columns 228 to 241 and rows 1 to 19, the same rectangle DT_EraseErrorSymbol refills.
extern const GUI_BITMAP acError_symbol = bitmap_art::bitmap8(14, 19, kAcError_symbolPixels);

constexpr auto kAchourGLSPixels = bitmap_art::indexes<13, 17>(R"(
bbbbbbbbbbbbb
b...........b
bb.#######.bb
bbb.#yyy#.bbb
bbbb.#y#.bbbb
bbbbb.y.bbbbb
bbbbbb.bbbbbb
bbbbbb.bbbbbb
bbbbb.y.bbbbb
bbbb.#y#.bbbb
bbb.##y##.bbb
bb.##yyy##.bb
bb.#yyyyy#.bb
b...........b
bbbbbbbbbbbbb
bbbbbbbbbbbbb
bbbbbbbbbbbbb
)");
// DT_DrawHGSymbol places it at (212, 2): columns 212 to 224 and rows 2 to 18, inside the
// 13-pixel-wide block from row 1 to 19 that DT_EraseHGSymbol refills.
extern const GUI_BITMAP achourGLS = bitmap_art::bitmap8(13, 17, kAchourGLSPixels);

constexpr auto kGb_bmUSBPixels = bitmap_art::indexes<30, 18>(R"(
llllllllllllllllllllllllllllll
llllllllllllllllllllllllllllll
llllllllllllll###lllllllllllll
llllllllllll#######lllllllllll
lllllllllll##lll##llllllllllll
llllllllll##llllllllllllllllll
lllllllll##llllllllll##lllllll
lll###lll#lllllllllll###llllll
ll#####l##lllllllllll####lllll
l#########################llll
ll#####llll##llllllll####lllll
lll###llllll##lllllll###llllll
llllllllllllll##lllll##lllllll
lllllllllllllll##lllllllllllll
llllllllllllllll###lllllllllll
llllllllllllllll###lllllllllll
llllllllllllllllllllllllllllll
llllllllllllllllllllllllllllll
)");
// Drawn at (244, 2) for remote interface type 8: columns 244 to 273, rows 2 to 19; the GPIB
// picture has the same size and position, so either one fully covers the other.
extern const GUI_BITMAP gb_bmUSB = bitmap_art::bitmap8(30, 18, kGb_bmUSBPixels);

constexpr auto kGb_bmGPIBPixels = bitmap_art::indexes<30, 18>(R"(
llllllllllllllllllllllllllllll
llllllllllllllllllllllllllllll
ll##########################ll
l#llllllllllllllllllllllllll#l
l#llllllllllllllllllllllllll#l
l#llllllllllllllllllllllllll#l
l#llll##ll###ll###l####lllll#l
l#lll#ll#l#ll#ll#ll#lll#llll#l
l#lll#llll#ll#ll#ll####lllll#l
l#lll#l##l###lll#ll#lll#llll#l
l#lll#ll#l#lllll#ll#lll#llll#l
l#llll##ll#llll###l####lllll#l
l#llllllllllllllllllllllllll#l
l#llllllllllllllllllllllllll#l
l#llllllllllllllllllllllllll#l
ll##########################ll
llllllllllllllllllllllllllllll
llllllllllllllllllllllllllllll
)");
// Drawn at (244, 2) for interface type 16.
extern const GUI_BITMAP gb_bmGPIB = bitmap_art::bitmap8(30, 18, kGb_bmGPIBPixels);

constexpr auto kGb_bmLANPixels = bitmap_art::indexes<30, 19>(R"(
llllllllllllllllllllllllllllll
l###########llllll###########l
l#ccccccccc#llllll#ccccccccc#l
l#ccccccccc#llllll#ccccccccc#l
l#ccccccccc#llllll#ccccccccc#l
l#ccccccccc#llllll#ccccccccc#l
l#ccccccccc#llllll#ccccccccc#l
l###########llllll###########l
llllll#lllllllllllllllll#lllll
llll#####llllllllllll#####llll
llllll#lllllllllllllllll#lllll
llllll#lllllllllllllllll#lllll
llllll#lllllllllllllllll#lllll
llllll###################lllll
llllllllllll###lllllllllllllll
llllllllllll#l#lllllllllllllll
llllllllllll###lllllllllllllll
llllllllllllllllllllllllllllll
llllllllllllllllllllllllllllll
)");
// One row taller than the USB and GPIB pictures and drawn at (244, 1) for interface type 2, so all
// three end on row 19.
extern const GUI_BITMAP gb_bmLAN = bitmap_art::bitmap8(30, 19, kGb_bmLANPixels);

constexpr auto kGb_bmLinkErrorPixels = bitmap_art::indexes<8, 8>(R"(
rrllllrr
rrrllrrr
lrrrrrrl
llrrrrll
llrrrrll
lrrrrrrl
rrrllrrr
rrllllrr
)");
// Drawn at (262, 11) over the LAN picture, columns 262 to 269 and rows 11 to 18.
extern const GUI_BITMAP gb_bmLinkError = bitmap_art::bitmap8(8, 8, kGb_bmLinkErrorPixels);

constexpr auto kGdLAN_warPixels = bitmap_art::indexes<12, 10>(R"(
lllllyylllll
llllyyyyllll
llllyyyyllll
lllyy..yylll
lllyy..yylll
llyyy..yyyll
llyyy..yyyll
lyyyyyyyyyyl
lyyyy..yyyyl
yyyyyyyyyyyy
)");
// Same position, 12 by 10: columns 262 to 273, rows 11 to 20.
extern const GUI_BITMAP gdLAN_war = bitmap_art::bitmap8(12, 10, kGdLAN_warPixels);

constexpr auto kAclxi_markPixels = bitmap_art::indexes<13, 12>(R"(
llllllllllggl
lllllllllgggl
llllllllggggl
lllllllggggll
llllllgggglll
ggllllgggglll
ggglgggglllll
gggggggglllll
lggggggllllll
llgggglllllll
lllggllllllll
lllllllllllll
)");
// Same position again, shown only with no LAN error and status indicator 3.
extern const GUI_BITMAP aclxi_mark = bitmap_art::bitmap8(13, 12, kAclxi_markPixels);

// Each notice stays inside the red strip (columns 0 to 241, rows 1 to 19) at its position; this
// 125 by 8 one sits at (7, 7), columns 7 to 131 and rows 7 to 14.
constexpr auto kBmError_1Pixels = bitmap_art::indexes<125, 8>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr...rrrr.rrr.....rrr.rrrrrrr...rr.rr.r.....rrrrr...rr....rrrr...rrrr.rrr.rr.rr..rr....rrrr.r.r.rrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr.rr.rr.r.rrrr.rrrr.r.rrrrr.rrr.r.rr.rrr.rrrrrr.rrr.r.rrrrrrr.rr.rr.r.rr..r.r.rr.r.rrrrrrr.r.r.rrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr.rr.r.rrr.rrr.rrr.rrr.rrrr.rrr.r.rr.rrr.rrrrrr.rrr.r...rrrrr.rr.r.rrr.r.r..r.rrrr...rrrrr.r.r.rrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr.rr.r.....rrr.rrr.....rrrr.rrr.r.rr.rrr.rrrrrr.rrr.r.rrrrrrr...rr.....r.rr.r.r..r.rrrrrrr.r.r.rrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr.rr.r.rrr.rrr.rrr.rrr.rrrr.rrr.r.rr.rrr.rrrrrr.rrr.r.rrrrrrr.rr.r.rrr.r.rr.r.rr.r.rrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrr...rr.rrr.rrr.rrr.rrr.rrrrr...rrr..rrrr.rrrrrrr...rr.rrrrrrr.rr.r.rrr.r.rr.rr..rr....rrrr.r.r.rrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// Shown for display class 1 and for message code 123.
extern const GUI_BITMAP bmError_1 = bitmap_art::bitmap8(125, 8, kBmError_1Pixels);

constexpr auto kBmError_2Pixels = bitmap_art::indexes<114, 8>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrr..rr....r.....r.....r...r.rr.rr..rrrrrr..rrr...rr.rr.r....r.rrrr...rr..rr.....rrrr.r.r.rrrrrrrrrrrrr
rrrrrrrrrrrrr.rr.r.rrrrrr.rrrrr.rrrr.rr..r.r.rr.rrrr.rr.r.rrr.r..r.r.rrrr.rrrrr.rr.rr.rrr.rrrrrr.r.r.rrrrrrrrrrrrr
rrrrrrrrrrrrrr.rrr...rrrr.rrrrr.rrrr.rr.r..r.rrrrrrr.rrrr.rrr.r.r..r...rr.rrrrr.rr.rrrrrr.rrrrrr.r.r.rrrrrrrrrrrrr
rrrrrrrrrrrrrrr.rr.rrrrrr.rrrrr.rrrr.rr.rr.r.r..rrrr.rrrr.rrr.r.rr.r.rrrr.rrrrr.rr.rrrrrr.rrrrrr.r.r.rrrrrrrrrrrrr
rrrrrrrrrrrrr.rr.r.rrrrrr.rrrrr.rrrr.rr.rr.r.rr.rrrr.rr.r.rrr.r.rr.r.rrrr.rrrrr.rr.rr.rrr.rrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrr..rr....rrr.rrrrr.rrr...r.rr.rr..rrrrrr..rrr...rr.rr.r.rrrr....r...rr..rrrr.rrrrrr.r.r.rrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// 114 by 8 at (7, 7); shown for display class 2 and message code 16.
extern const GUI_BITMAP bmError_2 = bitmap_art::bitmap8(114, 8, kBmError_2Pixels);

// The five 11-row notices are drawn at (7, 5), rows 5 to 15; DT_NotifyErr picks them by kind - 4.
constexpr auto kBmError_p01Pixels = bitmap_art::indexes<121, 11>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrr..rrr.rrr.rrrrrrrrrrr.rrrrrrrrr....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrr.r.rrrrrrrrrrrrrr.rrrrrrr.rrrrrrrrrrr.rrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrr.rrr.r..r.rr...rrr.rr..rr...rr.rr.rr...rr..rrrrr...rr.r.rr.r.rrr..rr.r.rrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrr.....r.r.r.r.rr.rr.rrr.rrr.rrr.rr.r.rr.r.r..rrrr.rrrr..r.r..r.r.rr.r..r.rrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrr.rrr.r.r.r.r.rr.rr.rrr.rrr.r.r.rr.r.rr.r..rrrrrr.rrrr.rrrr.rrrr.rr.r.rrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrr.rrr.r.rrr.r...rr...r...rrr.rrr...rr...rr...rrrr....r.rrrr.rrrrr..rr.rrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// Class 4, and message codes whose rest after 100 is 1, such as 101 and 201.
extern const GUI_BITMAP bmError_p01 = bitmap_art::bitmap8(121, 11, kBmError_p01Pixels);

constexpr auto kBmError_p02Pixels = bitmap_art::indexes<70, 11>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrr.....rr.rrrrrrrrr.rrrrrrrrrrrrrrr....rrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrr.rrr..rr..r.rr..rr...rrr..rrrrr...rr.r.rr.r.rrr..rr.r.rrrrrrrr
rrrrrrrr.rrrr.rr.r.r.rr.rr.rr.r.rr.rrrr.rrrr..r.r..r.r.rr.r..r.rrrrrrr
rrrrrrrr.rrrr.rr.r.r.rr.rr.rr.r.rr.rrrr.rrrr.rrrr.rrrr.rr.r.rrrrrrrrrr
rrrrrrrr.rrr...r.rrr.r...r.rr.rr...rrrr....r.rrrr.rrrrr..rr.rrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr..rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// Class 5; message rests 2, 3, 14 and 15, so code 214 shows it.
extern const GUI_BITMAP bmError_p02 = bitmap_art::bitmap8(70, 11, kBmError_p02Pixels);

constexpr auto kBmError_p03Pixels = bitmap_art::indexes<127, 11>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrr.rrrrr.rrrrrrrrrrrrrrrrrrrrrrrrr.....rrrrrrrrrrrrrrrrrrrrrr.rrr.rrrr.rrrrrrrrrrrrrrr....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrr.rrrr..rr...rrr..rrr...r.r.rrrrrrr.rrr.r.rrr...r...rrr...r..rr...rr..rrr..rr...rrrrr...rr.r.rr.r.rrr..rr.r.rrrrrrrrrrr
rrrrrrrrr.rrrrr.rr.rr.r.r..r.rr.r..r.rrrrrr.rrr..r.r.rr.r.rr.r..rrrr.rrr.rrrr.rr.rr.r.rr.rrrr.rrrr..r.r..r.r.rr.r..r.rrrrrrrrrr
rrrrrrrrr.rrrrr.rr.rr.r..rrr.rr.r.rrrrrrrrr.rrr.rrrr.rr.r.rr.rrr..rr.rrr.r.rr.rr.rr.r.rr.rrrr.rrrr.rrrr.rrrr.rr.r.rrrrrrrrrrrrr
rrrrrrrrr....r...r.rr.rr...rr...r.rrrrrrrrr.rrr.rrrrr...r.rr.r...rr...rrr.rr...rr..rr.rr.rrrr....r.rrrr.rrrrr..rr.rrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// The widest notice, 127 pixels, reaching column 133; class 6 and message rests 4 to 9.
extern const GUI_BITMAP bmError_p03 = bitmap_art::bitmap8(127, 11, kBmError_p03Pixels);

constexpr auto kBmError_p04Pixels = bitmap_art::indexes<64, 11>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrr...rrrrrrr..rrrrrrrrrrrrrrr....rrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrr.rr.rrrrrrr.rrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrr.rr.rr..rrr.rrr...r.rr.rrrr...rr.r.rr.r.rrr..rr.r.rrrrrrrr
rrrrrr.rr.r.r..rr.rr.rr.r.rr.rrrr.rrrr..r.r..r.r.rr.r..r.rrrrrrr
rrrrrr.rr.r..rrrr.rr.rr.r.rr.rrrr.rrrr.rrrr.rrrr.rr.r.rrrrrrrrrr
rrrrrr...rrr...r...rr...rr...rrrr....r.rrrr.rrrrr..rr.rrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrr.rr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrr..rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// Class 7; message rests 10 to 13.
extern const GUI_BITMAP bmError_p04 = bitmap_art::bitmap8(64, 11, kBmError_p04Pixels);

constexpr auto kBmError_p05Pixels = bitmap_art::indexes<109, 11>(R"(
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrr..rrrrrrrrrrrrrrrrrrrrrrrrrrr..rrrrr...rrrrrrr..rrrrrrrrrrrrrrr....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrr.rr.rrrrrrrrrrrrrrrrrrrrrrrrrrr.rrrrr.rr.rrrrrrr.rrrrrrrrrrrrrrr.rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrr.rrrrr..rr...rrr..rr.r.rrr...rr.rrrrr.rr.r.rr.rr.rrr...rr..rrrrr...rr.r.rr.r.rrr..rr.r.rrrrrrrrrrrr
rrrrrrrrrr.r..r.r..r.rr.r.r..r..r.r.rr.rr.rrrrr...rr.rr.rr.rr..rrr.r..rrrr.rrrr..r.r..r.r.rr.r..r.rrrrrrrrrrr
rrrrrrrrrr.rr.r..rrr.rr.r..rrr.rrrr.rr.rr.rrrrr.rrrr.rr.rr.rrrr..r..rrrrrr.rrrr.rrrr.rrrr.rr.r.rrrrrrrrrrrrrr
rrrrrrrrrrr..rrr...r.rr.rr...r.rrrrr...r...rrrr.rrrrr...r...r...rrr...rrrr....r.rrrr.rrrrr..rr.rrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr
)");
// Class 8; message rests 16 and 17.
extern const GUI_BITMAP bmError_p05 = bitmap_art::bitmap8(109, 11, kBmError_p05Pixels);

constexpr auto kAcRemLockoutTitlePixels = bitmap_art::indexes<98, 8>(R"(
--------------------------------------------------------------------------------------------------
------------rrr--rrrr-r---r--rrr--rrrrr-rrrr----r-----rrr---rr--r--r--rrr--r--r-rrrrr-------------
------------r--r-r----rr-rr-r---r---r---r-------r----r---r-r--r-r-r--r---r-r--r---r---------------
------------r--r-rrr--r-r-r-r---r---r---rrr-----r----r---r-r----rr---r---r-r--r---r---------------
------------rrr--r----r-r-r-r---r---r---r-------r----r---r-r----r-r--r---r-r--r---r---------------
------------r--r-r----r---r-r---r---r---r-------r----r---r-r--r-r--r-r---r-r--r---r---------------
------------r--r-rrrr-r---r--rrr----r---rrrr----rrrr--rrr---rr--r--r--rrr---rr----r---------------
--------------------------------------------------------------------------------------------------
)");
// draw_rem_lockout_message places it at (111, 90): columns 111 to 208 and rows 90 to 97, inside
// the red frame's inner area from (107, 86) to (211, 101).
extern const GUI_BITMAP acRemLockoutTitle = bitmap_art::bitmap8(98, 8, kAcRemLockoutTitlePixels);

constexpr auto kAcRemLockoutHintPixels = bitmap_art::indexes<260, 24>(R"(
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
-------------------------------------------...-------------------------.-.-.-----...---..----.---.----.-.-----.--------------.--.-----------------------------------------.---.----------------------------------.--------------------------------------------------
-------------------------------------------.--.------------------------.-.-.----.---.-.--.--.-.--.----.-.-----.--------------.--------------------------------------------.---.----------------------------------.--------------------------------------------------
-------------------------------------------.--.-.-.---..---...--...----.-.-.----.---.-.----.---.-.----.-.----...---..------...-..---...--..--...---..---...--..---..-----...--...---..-----.-.---..--..-.---..--...---..--------------------------------------------
-------------------------------------------...--..-.-.-..-..---..----------.----.---.-.----.....-.------------.---.--.----.--.--.--..---.-..-.--.-.--.-.--.-.--.-.-..-----.---.--.-.-..----..-.-.-..-.-.-.-.--.--.---.-..-------------------------------------------
-------------------------------------------.----.----..-----..---..--------.----.---.-.--.-.---.-.------------.-.-.--.----.--.--.----..-..---.--.-.--.-.--.-.--.-..-------.-.-.--.-..------.----..---.-.-.-.--.--.-.-..---------------------------------------------
-------------------------------------------.----.-----...-...--...---------....--...---..--.---.-....----------.---..------...-...-...---...-.--.--...--...--...--...------.--.--.--...----.-----...-.---.--..----.---...-------------------------------------------
-----------------------------------------------------------------------------------------------------------------------------------------------------.---------.----------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------..--------..-----------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
----------------------.--------.---------------.---------------------------------.-----.---------------------------.-----------------------.------------------.--------------------------..-------------------------------.----.------------------------------------
-------------------------------.--------------.-.--------------------------------.-----.---------------------------.----------------------.-.-----------------.---------------------------.-------------------------------.-----------------------------------------
---------------------..--...--...---..--.-.---.----...--...--..------...-...---...----...---..-----.-.---..---...-...---..--.-.---..------.---.-.---..--...--...-----...---...-...---..---.------..--...---..--.-.---...-...--..---..--...--------------------------
----------------------.--.--.--.---.-..-..-.-...--.--.-.----.-..----.--.-.--.-.--.-----.---.--.----..-.-.-..-..----.---.--.-..-.-.-..----...--..-.-.--.-.--.--.------.--.-.--.-.--.-.-..--.-----.--.-.--.-.-..-..-.-.--.--.----.--.--.-.--.-------------------------
----------------------.--.--.--.-.-..---.-----.---.--.-.----..------.--.-.--.-.--.-----.-.-.--.----.----..-----..--.-.-.--.-.----..-------.---.----.--.-.--.--.-.----.--.-.--.-.--.-..----.-----.--.-.--.-..---.----.--.--.-.--.--.--.-.--.-..----------------------
---------------------...-.--.---.---...-.-----.----...--...--...-----...-.--.--...------.---..-----.-----...-...----.---..--.-----...-----.---.-----..--.--.---.-----...---...-.--.--...-...-----..--...---...-.-----...---.--...--..--.--.-..----------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------.-------------------------------.--------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------.-------------------------------.--------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
--------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
)");
// Drawn at (30, 140): columns 30 to 289 and rows 140 to 163, within the line border from column 13
// to 307 and row 34 to 172.
extern const GUI_BITMAP acRemLockoutHint = bitmap_art::bitmap8(260, 24, kAcRemLockoutHintPixels);

constexpr auto kAcCoupleLockoutMsgPixels = bitmap_art::indexes<255, 26>(R"(
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
----------------------...------------------.----.-------------.----.----------------------.------.---.--------------------------------..----------..------------.---------------.-------.-------------------------------.--.----..-----------------------------
----------------------.--.-----------------.------------------.--------------------------.-.-----.---.---------------------------------.-----------.------------.---------------.------------------------------------------.-----.-----------------------------
----------------------.--.--..---...--...-...--..--.--.--...-...--..---..--...------..---.------...--...---..------...--..--.--.-...---.---..------.---..---...-.-.---..--.--.-...-----..---...----...---..---...--...-..--...---.---..------------------------
----------------------.--.-.-..-.--.-.-----.----.--.--.-.--.--.----.--.--.-.--.----.--.-...------.---.--.-.-..----.----.--.-.--.-.--.--.--.-..-----.--.--.-.----..---.--.-.--.--.-------.--..------.--.-.--.-..---..----.--.--.--.--.-..-----------------------
----------------------.--.-..---.--.-.-----.-.--.---..--.--.--.-.--.--.--.-.--.----.--.--.-------.-.-.--.-..------.----.--.-.--.-.--.--.--..-------.--.--.-.----.-.--.--.-.--.--.-.-----.----..----.--.-.--.---..---..--.--.--.--.--..-------------------------
----------------------...---...--...--...---.--...--..---...---.--...--..--.--.-----..---.--------.--.--.--...-----...--..---...-...--...--...----...--..---...-.--.--..---...---.-----...-...-----...---..--...--...--...-...--...--...-----------------------
---------------------------------------------------------------------------------------------------------------------------------.-----------------------------------------------------------------.-----------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------.-----------------------------------------------------------------.-----------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
------------------------------------------------------.----------------------.---.------------.---.---.----..--.....-....-...------.-------------.------------------------------.----------------..-------.----------------------------------------------------
-----------------------------------------------------.-.---------------------.---.------------..-..--.-.--.--.---.---.----.--.-------------------.------------------------------.-----------------.-------.----------------------------------------------------
-----------------------------------------------------.---.-.---..--..-.-----...--...---..-----.-.-.-.---.--.-----.---...--.--.----..--...---...-...--.-.--.--.-..-.---..--...--...------..--...---.--.--.-.----------------------------------------------------
----------------------------------------------------...--..-.-.--.-.-.-.-----.---.--.-.-..----.-.-.-.....---.----.---.----...------.--.--.-..----.---..-.-.--.-.-.-.-.-..-.--.--.------.--.-.--.--.--.--.-.----------------------------------------------------
-----------------------------------------------------.---.----.--.-.-.-.-----.-.-.--.-..------.---.-.---.-.--.---.---.----.--.-----.--.--.---..--.-.-.----.--.-.-.-.-..---.--.--.-.----.--.-.--.--.--.--.------------------------------------------------------
-----------------------------------------------------.---.-----..--.---.------.--.--.--...----.---.-.---.--..----.---....-.--.----...-.--.-...----.--.-----...-.---.--...-.--.---.------..--.--.-...--...-.----------------------------------------------------
-----------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------.--.------------------------------------------------------
------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------..-------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
---------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------------
)");
// Drawn at (33, 42): columns 33 to 287 and rows 42 to 67, on whatever the screen shows.
extern const GUI_BITMAP acCoupleLockoutMsg = bitmap_art::bitmap8(255, 26, kAcCoupleLockoutMsgPixels);

// One bit per pixel through bits, with 'b' passed as the marking character; the two colours come
// from gb_aTitleArrowColors through kTitleArrowPalette.
constexpr auto kBmTitleArrowPixels = bitmap_art::bits<8, 9>(R"(
b.bbbbbb
b..bbbbb
b...bbbb
b....bbb
b.....bb
b....bbb
b...bbbb
b..bbbbb
b.bbbbbb
)", 'b');
// 8 by 9, 1 byte per row at 1 bit per pixel. DT_Draw draws it through the kit at (x, 6) in window
// coordinates and then moves x by 10, leaving 2 columns before the title text.
extern const GUI_BITMAP bmTitleArrow = {8, 9, 1, 1, kBmTitleArrowPixels.data(), &kTitleArrowPalette};

constexpr auto kBmImped50Pixels = bitmap_art::bits<21, 7>(R"(
####..##.....###.....
#....#..#...#...#....
###..#..#..#.....#...
...#.#..#..#.....#...
...#.#..#...#...#....
###...##.....#.#.....
...........##...##...
)", '#');
// 3 bytes per row, because 21 one-bit pixels need 21 / 8 rounded up. Drawn alone at (287, 14) for
// a 50-ohm load, at (290, 14) after the greater sign otherwise.
extern const GUI_BITMAP bmImped50 = {21, 7, 3, 1, kBmImped50Pixels.data(), &kImpedPalette};

constexpr auto kBmImpedGreaterPixels = bitmap_art::bits<4, 7>(R"(
#...
.#..
..#.
...#
..#.
.#..
#...
)", '#');
// 4 pixels wide, still 1 byte per row. Drawn at (284, 14), columns 284 to 287, leaving columns 288
// and 289 empty before the 50 at 290.
extern const GUI_BITMAP bmImpedGreater = {4, 7, 1, 1, kBmImpedGreaterPixels.data(), &kImpedPalette};
