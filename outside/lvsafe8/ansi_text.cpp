/*
 * Converts between UTF-16 and code page 1251 with two system calls each way, the first measuring
 * the result and the second filling a string of that size; empty text stays empty.
 */
#include "outside/lvsafe8/ansi_text.h"

#include <windows.h>

std::string Ansi(const std::wstring& text) {
  int size = WideCharToMultiByte(1251, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(1251, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size), L'\0');
  MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), out.data(), size);
  return out;
}
