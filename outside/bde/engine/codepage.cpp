// Code-page conversion between the tables' native character sets (cp866,
// cp1251) and the program's ANSI code page, and to UTF-8 for SQLite storage.
#include "outside/bde/engine/engine.h"
#include <windows.h>

namespace bde {

static std::wstring Widen(const std::string& text, int cp) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

static std::string Narrow(const std::wstring& w, int cp, bool* loss) {
  if (w.empty()) { if (loss) *loss = false; return {}; }
  BOOL usedDefault = FALSE;
  bool utf8 = cp == CP_UTF8;
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0,
                              nullptr, utf8 ? nullptr : &usedDefault);
  std::string s(n, '\0');
  WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      utf8 ? nullptr : &usedDefault);
  if (loss) *loss = usedDefault != FALSE;
  return s;
}

std::string ConvertCodePage(const std::string& text, int from, int to, bool* loss) {
  if (from == to) { if (loss) *loss = false; return text; }
  std::string out = Narrow(Widen(text, from), to, loss);
  return out;
}

std::string ToUtf8(const std::string& text, int codePage) {
  return Narrow(Widen(text, codePage), CP_UTF8, nullptr);
}

std::string FromUtf8(const std::string& utf8, int codePage, bool* loss) {
  return Narrow(Widen(utf8, CP_UTF8), codePage, loss);
}

}  // namespace bde
