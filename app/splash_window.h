// The splash window shown while the program starts: the bitmap named by
// [Customize] Splash of "dealer.ini" in the current folder, else the
// program's bitmap resource "SPLASH"; without a bitmap there is none. It
// stays at least two seconds unless something closes it by force.
#pragma once

#include <cstdint>

#include <windows.h>

inline constexpr uint32_t kSplashMinimumMs = 2000;
inline constexpr const char* kSplashClass = "LvSplWin32";

void ShowSplash();
// Without force the splash stays until its minimum time has passed.
void CloseSplash(bool force);
bool IsSplashShown();
HWND SplashHandle();
