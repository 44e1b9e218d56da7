#pragma once
// The LCD's frame-buffer driver: maps the frame buffer ("/dev/fb0") and draws pixels,
// rectangles, blocks, palette-translated lines and waveform traces into it, and loads
// the palette. The screen is 320 x 240 bytes, one palette index per pixel, rows of 320
// bytes from the top; every drawing is cut to the screen, and drawing while the driver
// is not initialised does nothing. Colours for the palette are written 0xBBGGRR.
#include <cstdint>

// Results of fbdev_init and fbdev_apply_lookup_table.
inline constexpr std::uint32_t FBDEV_ERR_INIT = 0x80000002;
inline constexpr std::uint32_t FBDEV_ERR_PALETTE = 0x80000004;

extern "C" {

// Opens and maps the frame buffer (closing it first when it is open): 0, or
// FBDEV_ERR_INIT with the reason on standard error.
std::uint32_t fbdev_init();
// Unmaps and closes the frame buffer; the palette stays as it is. 0.
std::uint32_t fbdev_close();

// Sets one entry of the working palette (each component's top 3 bits); it reaches the
// display with the next fbdev_apply_lookup_table. 0.
std::int32_t fbdev_set_color_to_lookup_table(std::uint8_t index, std::uint32_t colour);
// Loads the whole working palette into the display: 0, or FBDEV_ERR_PALETTE (logged).
std::uint32_t fbdev_apply_lookup_table();
// Sets entries 0 to count - 1 (at most 256) from the colours, then applies the palette:
// its result.
std::uint32_t fbdev_set_lookup_table(const std::uint32_t* colours, std::uint32_t count);

void fbdev_set_pixel(std::uint16_t x, std::uint16_t y, std::uint8_t index);
// The pixel's index; 0 outside the screen or while not initialised.
std::uint8_t fbdev_get_pixel(std::uint16_t x, std::uint16_t y);
void fbdev_fill_rect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height, std::uint8_t index);
// Copies height rows of width indexes, packed one after the other.
void fbdev_draw_block(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t width,
                      std::uint16_t height);
// count pixels to the right of (x, y), each trans[source byte]; nothing without a table.
void fbdev_draw_bit_line_8bpp(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t count,
                              const std::uint8_t* trans);
// A waveform trace from column x: each step from ys[i] to ys[i + 1] is a vertical run
// split between columns x + i and x + i + 1; mode bit 0 draws it 2 pixels thick. Fewer
// than 2 values draw nothing.
void fbdev_draw_wfm(std::uint16_t x, const std::uint16_t* ys, std::uint16_t count, std::uint8_t mode,
                    std::uint8_t index);
// Records whether mode is 1; no drawing reads it.
void fbdev_draw_mode(std::uint8_t mode);

}  // extern "C"

// The recorded draw mode (tests).
bool fbdev_draw_mode_is_set();
