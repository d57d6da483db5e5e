// Drawing a chart control into a memory bitmap and finding what it drew by
// the control's fill colours.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "reports/chart_control.h"

struct ChartBitmap {
    int Width = 0, Height = 0;
    std::vector<COLORREF> Pixels;

    COLORREF At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= Width || y >= Height ? CLR_INVALID : Pixels[std::size_t(y) * Width + x];
    }
    // The bounding box of the pixels of a colour; empty when there are none.
    RECT BoxOf(COLORREF colour) const
    {
        RECT box{Width, Height, -1, -1};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (At(x, y) == colour) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right < 0 ? RECT{} : box;
    }
    // How many pixels of column x have the colour.
    int RunIn(int x, COLORREF colour) const
    {
        int n = 0;
        for (int y = 0; y < Height; ++y)
            n += At(x, y) == colour;
        return n;
    }
};

// ChartPaint into a white bitmap of the given size.
inline ChartBitmap PaintChart(std::uint32_t control, int width, int height)
{
    ChartBitmap out;
    out.Width = width;
    out.Height = height;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ChartPaint(control, dc, 0, 0, width, height);
    GdiFlush();
    out.Pixels.resize(std::size_t(width) * height);
    const auto *raw = static_cast<const std::uint32_t *>(bits);
    for (std::size_t i = 0; i < out.Pixels.size(); ++i)
        out.Pixels[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}
