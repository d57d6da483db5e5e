// Button pictures: loading through the image services, size and drawing.
#include "blanks/elements/element_picture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "blanks/elements/image_element.h"

TPictureServices PictureServices;

namespace {

// Goes by the text after the last dot, in any case: "go.Ico" is an icon, a name without a dot is
// not.
bool IsIconFile(const std::string& file)
{
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = file.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == "ICO";
}

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The standard icon size nearest to a scaled width.
int NearestStandardSize(int width)
{
    // The strict comparison keeps the smaller size on a tie: a 24 pixel icon at 144 dpi scales to
    // 36, as far from 32 as from 40, and gets 32. Widths above 256 end at 256.
    static const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    int best = sizes[0];
    for (int size : sizes)
        if (std::abs(size - width) < std::abs(best - width))
            best = size;
    return best;
}

bool IsStandardSize(int width, int height)
{
    return width == height && (width == 16 || width == 24 || width == 32 || width == 48 || width == 64);
}

}  // namespace

TElementPicture::~TElementPicture() { Free(); }

// Relies on icon_ still describing the held handle, so Load must call this before it sets icon_
// for the next file.
void TElementPicture::Free()
{
    if (handle_) {
        if (icon_)
            DestroyIcon(static_cast<HICON>(handle_));
        else
            DeleteObject(handle_);
    }
    handle_ = nullptr;
    loaded_ = false;
    width_ = height_ = 0;
}

void TElementPicture::Load(const std::string& file)
{
    if (loaded_ && loadedFor_ == file)
        return;
    Free();
    loadedFor_ = file;
    // Set before the outcome is known, so a picture that fails to load is not tried again at each
    // paint, only after another name has come in between.
    loaded_ = true;
    if (file.empty())
        return;
    const auto load = PictureServices.Load;
    const auto size = PictureServices.Size;
    const std::string path = ImageFullPath(file);
    icon_ = IsIconFile(file);
    const int dpi = ScreenDpi();
    handle_ = load && size ? load(path, icon_, 0, 0) : nullptr;
    if (!handle_) {
        // The placeholder's size, for example 24 by 24 at 144 dpi.
        width_ = height_ = MulDiv(16, dpi, 96);
        return;
    }
    size(handle_, icon_, width_, height_);
    // On a scaled screen the first image only serves to learn the natural size. It is released and
    // the file is loaded again at the target size.
    if (dpi != 96) {
        HANDLE first = handle_;
        handle_ = nullptr;
        if (icon_)
            DestroyIcon(static_cast<HICON>(first));
        else
            DeleteObject(first);
        if (icon_ && IsStandardSize(width_, height_))
            width_ = height_ = NearestStandardSize(MulDiv(width_, dpi, 96));
        else {
            width_ = MulDiv(width_, dpi, 96);
            height_ = MulDiv(height_, dpi, 96);
        }
        // If this second load fails, the scaled size stays and DrawPicture falls back to the
        // crossed frame.
        handle_ = load(path, icon_, width_, height_);
        if (handle_)
            size(handle_, icon_, width_, height_);
    }
}

SIZE TElementPicture::PictureSize(const std::string& file)
{
    Load(file);
    return SIZE{width_, height_};
}

void TElementPicture::DrawPicture(const std::string& file, HDC dc, const RECT& rect, int state)
{
    Load(file);
    if (!handle_) {
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
        MoveToEx(dc, rect.left, rect.top, nullptr);
        // Rectangle leaves out the right and bottom edges, so the visible corner is one pixel
        // inside them.
        LineTo(dc, rect.right - 1, rect.bottom - 1);
        MoveToEx(dc, rect.right - 1, rect.top, nullptr);
        LineTo(dc, rect.left, rect.bottom - 1);
        SelectObject(dc, brush);
        SelectObject(dc, pen);
        return;
    }
    // Clipping can only be narrowed by IntersectClipRect; restoring the saved state gives the
    // caller its old clip region back.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    if (PictureServices.Draw)
        PictureServices.Draw(handle_, dc, icon_, rect, state);
    RestoreDC(dc, saved);
}
