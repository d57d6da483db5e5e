// Small drawing routines the windows share: bitmaps placed in rectangles,
// frames, flicker-free and disabled text, solid fills. All draw on a device
// context the caller owns and leave its selections as they were.
#pragma once

#include <windows.h>

// Width and height; 0 and 0 for nil or a handle that is not a bitmap.
SIZE GetBitmapSize(HBITMAP bitmap);
// Copies size.cx by size.cy pixels of the bitmap to x, y through a memory
// device context; false when that cannot be made.
bool DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, SIZE size, DWORD rasterOp);
// The bitmap centred in the rectangle (cut to the rectangle's size), the
// rest of the rectangle filled with the device context's background colour;
// without a bitmap the whole rectangle is filled.
void DrawBitmapOp(HDC dc, HBITMAP bitmap, const RECT& rect, DWORD rasterOp);
inline void DrawBitmapInRect(HDC dc, HBITMAP bitmap, const RECT& rect) { DrawBitmapOp(dc, bitmap, rect, SRCCOPY); }
// The bitmap centred in the rectangle, pixels of maskColor left transparent.
void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, COLORREF maskColor, const RECT& rect);
// Every pixel of one colour replaced by another; the bitmap is replaced by a
// new one and the old handle deleted.
void ReplaceBitmapColor(HBITMAP& bitmap, COLORREF oldColor, COLORREF newColor);
// A copy scaled by dpi / 96; the bitmap given is deleted.
HBITMAP ScaleBitmap(HBITMAP bitmap, int dpi);
// The text extent; 0 and 0 on failure.
SIZE GetTextSize(HDC dc, const char* text, int length);
// The low and high 16 bits as unsigned x and y.
POINT LParamToPoint(LPARAM value);
// A one-pixel frame inside the rectangle: bottom and right edges with the
// first pen, top and left with the second.
void Draw3DFrame(HDC dc, const RECT& rect, HPEN bottomRightPen, HPEN topLeftPen);
// ExtTextOut into an off-screen bitmap of the rectangle, then copied, so that
// repeated drawing does not flicker.
void DrawTextBuffered(HDC dc, int x, int y, UINT options, const RECT& rect, const char* text, int length);
// The text in the embossed look of disabled controls.
void DrawDisabledText(HDC dc, const char* text, const RECT& rect);
void FillRectColor(HDC dc, const RECT& rect, COLORREF color);
// Two joined line segments, (x1, y1) to (x2, y2) to (x3, y3), with a solid
// one-pixel pen of the colour.
void DrawCorner(HDC dc, COLORREF color, int x1, int y1, int x2, int y2, int x3, int y3);
