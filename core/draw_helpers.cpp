// Bitmaps in rectangles, frames, buffered and disabled text, solid fills.
#include "core/draw_helpers.h"

#include <algorithm>
#include <vector>

SIZE GetBitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    // GetObject returns the number of bytes it stored, so a failed call, or an object whose
    // description has another size, ends up as 0 by 0. Callers take that as having no bitmap.
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info)
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

bool DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, SIZE size, DWORD rasterOp)
{
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, rasterOp);
    // The bitmap belongs to the caller and can be selected into only one device context at a time,
    // so it is released before the memory context goes.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

namespace {

// Fills what lies in outer but outside inner with the background colour.
void FillAround(HDC dc, const RECT& outer, const RECT& inner)
{
    const COLORREF color = GetBkColor(dc);
    // Top and bottom bands take the full width, left and right bands only the height of inner, so
    // no pixel is filled twice. The area of inner is left alone, which avoids flicker under the
    // bitmap. Bands without width or height are skipped in the loop.
    const RECT parts[4] = {
        {outer.left, outer.top, outer.right, inner.top},
        {outer.left, inner.bottom, outer.right, outer.bottom},
        {outer.left, inner.top, inner.left, inner.bottom},
        {inner.right, inner.top, outer.right, inner.bottom},
    };
    for (const RECT& part : parts)
        if (part.right > part.left && part.bottom > part.top)
            FillRectColor(dc, part, color);
}

// The part of a bitmap of the given size that fits the rectangle, centred.
RECT CentredPart(const RECT& rect, SIZE size)
{
    // The smaller of bitmap and rectangle wins on each axis. In a rectangle 100 wide, a bitmap of
    // 40 starts 30 from the left; one of 140 is cut to 100 and starts at the left edge. Callers
    // copy from the bitmap's 0, 0, so a cut bitmap shows its top left part, not its middle.
    const int w = std::min<int>(size.cx, rect.right - rect.left);
    const int h = std::min<int>(size.cy, rect.bottom - rect.top);
    RECT part;
    part.left = rect.left + (rect.right - rect.left - w) / 2;
    part.top = rect.top + (rect.bottom - rect.top - h) / 2;
    part.right = part.left + std::max(0, w);
    part.bottom = part.top + std::max(0, h);
    return part;
}

}  // namespace

void DrawBitmapOp(HDC dc, HBITMAP bitmap, const RECT& rect, DWORD rasterOp)
{
    const SIZE size = GetBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) {
        FillRectColor(dc, rect, GetBkColor(dc));
        return;
    }
    const RECT part = CentredPart(rect, size);
    DrawBitmapAt(dc, bitmap, part.left, part.top, SIZE{part.right - part.left, part.bottom - part.top}, rasterOp);
    // Filled after the bitmap is drawn, and only around it; a raster operation that reads the
    // destination therefore works on what was there before the call.
    FillAround(dc, rect, part);
}

void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, COLORREF maskColor, const RECT& rect)
{
    const SIZE size = GetBitmapSize(bitmap);
    // Without a bitmap the rectangle stays as it was, unlike in DrawBitmapOp, which fills it.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const RECT part = CentredPart(rect, size);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Source and destination have the same size, so nothing is stretched and no blended colours
    // arise that would miss the mask colour.
    TransparentBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory, 0, 0,
                   part.right - part.left, part.bottom - part.top, maskColor);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void ReplaceBitmapColor(HBITMAP& bitmap, COLORREF oldColor, COLORREF newColor)
{
    const SIZE size = GetBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with a memory context: a new memory context holds a
    // monochrome bitmap, and a bitmap made from it would be monochrome as well.
    HBITMAP copy = CreateCompatibleBitmap(screen, size.cx, size.cy);
    ReleaseDC(nullptr, screen);
    // On failure whatever was made is released and the caller keeps its handle, with the bitmap
    // unchanged.
    if (!source || !target || !copy) {
        if (source) DeleteDC(source);
        if (target) DeleteDC(target);
        if (copy) DeleteObject(copy);
        return;
    }
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldTarget = SelectObject(target, copy);
    BitBlt(target, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
    // The colour as the copy's device holds it, so that the comparison
    // survives the device's colour depth.
    const COLORREF wanted = GetNearestColor(target, oldColor);
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (GetPixel(target, x, y) == wanted)
                SetPixel(target, x, y, newColor);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    // The old bitmap can be deleted only once it is out of the source context. Other copies of its
    // handle are dead from here on; the caller's variable receives the new one.
    DeleteObject(bitmap);
    bitmap = copy;
}

// Takes over the bitmap on success and returns its replacement. When the size, the dpi or a GDI
// object is missing, the same handle comes back undeleted, so the caller can store the result in
// either case.
HBITMAP ScaleBitmap(HBITMAP bitmap, int dpi)
{
    const SIZE size = GetBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0 || dpi <= 0)
        return bitmap;
    // 96 dpi is the unscaled size, and MulDiv rounds to the nearest: 16 pixels at 144 dpi become
    // 24, 15 at 120 dpi become 19 (18.75).
    const int w = MulDiv(size.cx, dpi, 96);
    const int h = MulDiv(size.cy, dpi, 96);
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP scaled = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    if (!source || !target || !scaled) {
        if (source) DeleteDC(source);
        if (target) DeleteDC(target);
        if (scaled) DeleteObject(scaled);
        return bitmap;
    }
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldTarget = SelectObject(target, scaled);
    // COLORONCOLOR drops or repeats whole pixels instead of mixing them, so no new colours appear
    // and a mask colour still matches after scaling.
    SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, 0, 0, w, h, source, 0, 0, size.cx, size.cy, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(bitmap);
    return scaled;
}

SIZE GetTextSize(HDC dc, const char* text, int length)
{
    SIZE size{};
    if (!text || !GetTextExtentPoint32A(dc, text, length, &size))
        return SIZE{0, 0};
    return size;
}

POINT LParamToPoint(LPARAM value)
{
    return POINT{LONG(LOWORD(value)), LONG(HIWORD(value))};
}

void Draw3DFrame(HDC dc, const RECT& rect, HPEN bottomRightPen, HPEN topLeftPen)
{
    HGDIOBJ old = SelectObject(dc, bottomRightPen);
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    // LineTo leaves out its end point, so the line aims one pixel above the rectangle to include
    // the top right corner.
    LineTo(dc, rect.right - 1, rect.top - 1);
    SelectObject(dc, topLeftPen);
    // Starts one pixel in from the right and stops short of the bottom row, so the top right and
    // bottom left corners keep the first pen's colour.
    MoveToEx(dc, rect.right - 2, rect.top, nullptr);
    LineTo(dc, rect.left, rect.top);
    LineTo(dc, rect.left, rect.bottom - 1);
    SelectObject(dc, old);
}

void DrawTextBuffered(HDC dc, int x, int y, UINT options, const RECT& rect, const char* text, int length)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP buffer = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!buffer) {
        if (memory)
            DeleteDC(memory);
        // Without a buffer the text is drawn straight to the target: it may flicker, but it does
        // appear.
        ExtTextOutA(dc, x, y, options, &rect, text, UINT(length), nullptr);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, buffer);
    // A new memory context starts with default settings, so font, colours, background mode and
    // alignment are copied from the target for the text to look the same.
    HGDIOBJ oldFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
    SetTextColor(memory, GetTextColor(dc));
    SetBkColor(memory, GetBkColor(dc));
    SetBkMode(memory, GetBkMode(dc));
    SetTextAlign(memory, GetTextAlign(dc));
    const RECT local{0, 0, w, h};
    // The buffer's origin is the rectangle's top left corner, hence the shifted position. A new
    // bitmap has undefined contents, so ETO_OPAQUE is added to paint all of it before it is copied
    // out.
    ExtTextOutA(memory, x - rect.left, y - rect.top, options | ETO_OPAQUE, &local, text, UINT(length), nullptr);
    BitBlt(dc, rect.left, rect.top, w, h, memory, 0, 0, SRCCOPY);
    // Font and bitmap are deselected first: the font is still the caller's, and a bitmap cannot be
    // deleted while it is selected.
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(buffer);
    DeleteDC(memory);
}

void DrawDisabledText(HDC dc, const char* text, const RECT& rect)
{
    RECT r = rect;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    // The highlight copy goes down first, one pixel right and below; the grey text then covers
    // most of it and leaves a light edge. The transparent mode set above keeps the second pass
    // from wiping out the first.
    OffsetRect(&r, 1, 1);
    DrawTextA(dc, text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    r = rect;
    DrawTextA(dc, text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

void FillRectColor(HDC dc, const RECT& rect, COLORREF color)
{
    const COLORREF old = SetBkColor(dc, color);
    // With no text, ETO_OPAQUE just paints the rectangle in the background colour, so no brush has
    // to be made and deleted.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void DrawCorner(HDC dc, COLORREF color, int x1, int y1, int x2, int y2, int x3, int y3)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The end point x3, y3 itself is not drawn, as LineTo stops before it; the joint at x2, y2 is.
    LineTo(dc, x3, y3);
    SelectObject(dc, old);
    DeleteObject(pen);
}
