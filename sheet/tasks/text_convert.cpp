// Code page conversions through the Windows API.
#include "sheet/tasks/text_convert.h"

#include <windows.h>

namespace tblx {
namespace {

std::wstring WideFromCodePage(UINT codePage, const char* text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring result(n - 1, L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, result.data(), n);
  return result;
}

std::string CodePageFromWide(UINT codePage, const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string result(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), n,
                      nullptr, nullptr);
  return result;
}

}  // namespace

std::wstring WideFromAnsi(const char* text) { return WideFromCodePage(CP_ACP, text); }

std::wstring WideFromWide(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

std::string AnsiFromWide(const std::wstring& text) { return CodePageFromWide(CP_ACP, text); }

std::string Utf8FromWide(const std::wstring& text) {
  // Most texts of an export are ASCII (numbers, words, codes): they are their
  // own UTF-8, and two code page calls per text cost more under Wine than
  // building the whole document.
  std::string ascii(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return CodePageFromWide(CP_UTF8, text);
    ascii[i] = static_cast<char>(text[i]);
  }
  return ascii;
}

std::wstring WideFromUtf8(const char* text) { return WideFromCodePage(CP_UTF8, text); }

}  // namespace tblx
