// Texts of the tests written in UTF-8, in the program's code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/utf8_text_stream.h"

inline std::string A(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// The same in code page 866, as the program's data files keep texts (the
// system's conversion, not the program's own).
inline std::string Oem(std::string_view utf8) {
  std::string text = Utf8ToAnsi(utf8);
  CharToOemBuffA(text.data(), text.data(), DWORD(text.size()));
  return text;
}
