// Test helper: the program keeps 8-bit text in code page 1251, the test
// sources are UTF-8.
#pragma once

#include <windows.h>

#include <string>

inline std::string Cp1251(const char* utf8)
{
    wchar_t wide[1024];
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 1024);
    char out[1024];
    const int m = WideCharToMultiByte(1251, 0, wide, n, out, sizeof out, nullptr, nullptr);
    return std::string(out, m > 0 ? static_cast<size_t>(m - 1) : 0);
}

#include <ostream>

#include "core/short_str.h"

// Failure messages show ShortStr texts as the bytes they hold.
inline void PrintTo(const ShortStr& text, std::ostream* os) { *os << '"' << text.View() << '"'; }
