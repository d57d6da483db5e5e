// The optional picture of a button: a bitmap or icon file (relative to the
// blank images folder or absolute), loaded through the environment
// plug-in's image services on first use and again whenever the file
// changes; a picture that cannot be loaded is drawn as a crossed frame of
// 16 by 16 pixels (scaled to the screen).
#pragma once

#include <windows.h>

#include <string>

// The plug-in's image entries; the program binds them at start-up. Unbound,
// every picture shows as the placeholder.
struct TPictureServices {
    HANDLE (*Load)(const std::string& path, bool icon, int width, int height) = nullptr;
    void (*Size)(HANDLE image, bool icon, int& width, int& height) = nullptr;
    void (*Draw)(HANDLE image, HDC dc, bool icon, const RECT& rect, int state) = nullptr;
};
extern TPictureServices PictureServices;

class TElementPicture {
public:
    TElementPicture() = default;
    TElementPicture(const TElementPicture&) = delete;
    TElementPicture& operator=(const TElementPicture&) = delete;
    ~TElementPicture();

    // The picture of that file (empty: none); the size as drawn.
    SIZE PictureSize(const std::string& file);
    // The picture clipped to the rectangle, or the placeholder.
    void DrawPicture(const std::string& file, HDC dc, const RECT& rect, int state);

private:
    void Load(const std::string& file);
    void Free();

    std::string loadedFor_;
    bool loaded_ = false, icon_ = false;
    HANDLE handle_ = nullptr;
    int width_ = 0, height_ = 0;
};
