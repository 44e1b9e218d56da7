#pragma once
// The display driver's entry points the kit draws through. The front panel supplies them
// (its LCD layer) and is linked together with the kit. Coordinates are screen pixels and
// already clipped by the kit; colours are palette indexes; the driver reads the kit's
// colour index and draw mode where it needs them.
#include <cstdint>

void LCD_L0_SetPixelIndex(int x, int y, int index);
unsigned LCD_L0_GetPixelIndex(int x, int y);
void LCD_L0_XorPixel(int x, int y);
void LCD_L0_DrawPixel(int x, int y);
void LCD_L0_DrawHLine(int x0, int y, int x1);
void LCD_L0_DrawVLine(int x, int y0, int y1);
void LCD_L0_FillRect(int x0, int y0, int x1, int y1);
// Rows of packed pixels from `data`, `diff` pixels into the first byte of each row;
// `trans` maps pixel values to colour indexes (null: the value is the index).
void LCD_L0_DrawBitmap(int x0, int y0, int xsize, int ysize, int bitsPerPixel, int bytesPerLine,
                       const std::uint8_t* data, int diff, const std::uint8_t* trans);
void LCD_L0_SetLUTEntry(std::uint8_t index, std::uint32_t colour);
int LCD_L0_Init();
int LCD_L0_CheckInit();
void LCD_L0_ReInit();
void LCD_L0_On();
void LCD_L0_Off();
