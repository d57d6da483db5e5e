// A white 32-bit bitmap selected into a memory device context, for the
// tests that paint elements and look at the pixels.
#pragma once

#include <windows.h>

#include <cstdint>

// GDI draws into a DIB section and the checks read the same memory through bits_, with no copy
// between them. The constructor creates the context and bitmap, selects the bitmap and fills it
// white, and the destructor takes this down. Readers call GdiFlush first because GDI may still
// hold batched drawing, and they mask off the unused top byte. Coordinates are not checked, so
// they must lie within W and H.
template <int Width, int Height>
class TWhiteCanvas {
public:
    static constexpr int W = Width, H = Height;
    TWhiteCanvas()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = W;
        // A negative height makes the rows run top-down, so pixel (x, y) is bits_[y * W + x].
        info.bmiHeader.biHeight = -H;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < W * H; ++i)
            bits_[i] = 0xFFFFFF;
    }
    ~TWhiteCanvas()
    {
        // A bitmap cannot be deleted while it is selected, so the old one goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    std::uint32_t Pixel(int x, int y) const
    {
        GdiFlush();
        return bits_[y * W + x] & 0xFFFFFF;
    }
    bool Black(int x, int y) const
    {
        GdiFlush();
        return (bits_[y * W + x] & 0xFFFFFF) == 0;
    }
    int BlackCount() const
    {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < W * H; ++i)
            n += (bits_[i] & 0xFFFFFF) == 0;
        return n;
    }
    // How many pixels have the colour.
    int Count(COLORREF colour) const
    {
        GdiFlush();
        // A COLORREF keeps red in the low byte, a DIB pixel keeps blue there: RGB(255, 0, 0) is
        // 0x0000FF and becomes 0xFF0000.
        const std::uint32_t bits = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        int n = 0;
        for (int i = 0; i < W * H; ++i)
            n += (bits_[i] & 0xFFFFFF) == bits;
        return n;
    }
    // The rightmost black pixel of a row, -1 when none.
    int RightmostBlack(int y) const
    {
        for (int x = W - 1; x >= 0; --x)
            if (Black(x, y))
                return x;
        return -1;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};
