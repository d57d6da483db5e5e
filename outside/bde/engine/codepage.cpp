// Code-page conversion between the tables' native character sets (cp866,
// cp1251) and the program's ANSI code page, and to UTF-8 for SQLite storage.
#include "outside/bde/engine/engine.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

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

namespace {

// Byte <-> UTF-16 tables of one single-byte code page, built once from the
// system's own conversion. Only exact round trips enter the reverse table,
// so a character without its own byte is a loss (no "best fit").
struct SingleByteTable {
  wchar_t toWide[256] = {};
  std::vector<uint8_t> fromWide = std::vector<uint8_t>(65536, 0);
  std::vector<bool> mapped = std::vector<bool>(65536, false);
  // The characters below U+0800 (those of one and two UTF-8 bytes: Latin
  // and Cyrillic) in one look each: 0x100 | the byte, or 0 without one.
  uint16_t shortChars[0x800] = {};
  uint8_t Native(uint32_t v) const {
    if (v < 0x800) return shortChars[v] ? static_cast<uint8_t>(shortChars[v]) : '?';
    return mapped[v] ? fromWide[v] : '?';
  }
};

const SingleByteTable* TableOf(int cp) {
  static std::map<int, std::unique_ptr<SingleByteTable>> tables;
  // asked for every text of every record, nearly always for the same page
  static int lastCp = -1;
  static const SingleByteTable* last = nullptr;
  if (cp == lastCp) return last;
  auto it = tables.find(cp);
  if (it != tables.end()) { lastCp = cp; last = it->second.get(); return last; }
  it = tables.find(cp);
  if (it != tables.end()) return it->second.get();
  CPINFO info;
  if (!GetCPInfo(cp, &info) || info.MaxCharSize != 1) return tables[cp] = nullptr, nullptr;
  auto t = std::make_unique<SingleByteTable>();
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    wchar_t w = 0;
    MultiByteToWideChar(cp, 0, &c, 1, &w, 1);
    t->toWide[b] = w;
  }
  for (int b = 255; b >= 0; --b) {
    std::string back = Narrow(std::wstring(1, t->toWide[b]), cp, nullptr);
    if (back.size() == 1 && static_cast<uint8_t>(back[0]) == b) {
      t->fromWide[t->toWide[b]] = static_cast<uint8_t>(b);
      t->mapped[t->toWide[b]] = true;
    }
  }
  for (uint32_t v = 0; v < 0x800; ++v)
    if (t->mapped[v]) t->shortChars[v] = static_cast<uint16_t>(0x100 | t->fromWide[v]);
  return (tables[cp] = std::move(t)).get();
}

void AppendUtf8(std::string& out, uint32_t w) {
  if (w < 0x80) out += static_cast<char>(w);
  else if (w < 0x800) { out += static_cast<char>(0xC0 | (w >> 6)); out += static_cast<char>(0x80 | (w & 0x3F)); }
  else {
    out += static_cast<char>(0xE0 | (w >> 12));
    out += static_cast<char>(0x80 | ((w >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (w & 0x3F));
  }
}

// UTF-16 units of UTF-8 text; false when it holds more than the basic plane
// or is malformed (the caller then takes the system's way).
bool DecodeUtf8(const std::string& s, std::wstring& w) {
  w.clear();
  for (size_t i = 0; i < s.size();) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) { w += static_cast<wchar_t>(c); ++i; continue; }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : -1;
    if (extra < 0 || i + extra >= s.size()) return false;
    uint32_t v = c & (extra == 1 ? 0x1F : 0x0F);
    for (int k = 1; k <= extra; ++k) {
      uint8_t n = static_cast<uint8_t>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      v = (v << 6) | (n & 0x3F);
    }
    w += static_cast<wchar_t>(v);
    i += extra + 1;
  }
  return true;
}

std::string FromWideByTable(const std::wstring& w, const SingleByteTable& t, bool* loss) {
  std::string out(w.size(), '\0');
  bool lost = false;
  for (size_t i = 0; i < w.size(); ++i) {
    uint16_t u = static_cast<uint16_t>(w[i]);
    if (t.mapped[u]) out[i] = static_cast<char>(t.fromWide[u]);
    else { out[i] = '?'; lost = true; }
  }
  if (loss) *loss = lost;
  return out;
}

}  // namespace

bool KnownCodePage(int codePage) { return codePage == 437 || codePage == 866 || codePage == 1251; }

std::string ConvertCodePage(const std::string& text, int from, int to, bool* loss) {
  if (from == to) { if (loss) *loss = false; return text; }
  const SingleByteTable* a = TableOf(from);
  const SingleByteTable* b = TableOf(to);
  if (!a || !b) return Narrow(Widen(text, from), to, loss);
  std::wstring w(text.size(), L'\0');
  for (size_t i = 0; i < text.size(); ++i) w[i] = a->toWide[static_cast<uint8_t>(text[i])];
  return FromWideByTable(w, *b, loss);
}

std::string ToUtf8(const std::string& text, int codePage) {
  const SingleByteTable* t = TableOf(codePage);
  if (!t) return Narrow(Widen(text, codePage), CP_UTF8, nullptr);
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) AppendUtf8(out, static_cast<uint16_t>(t->toWide[static_cast<uint8_t>(c)]));
  return out;
}

size_t FromUtf8Into(const char* text, int codePage, char* out, size_t room) {
  // The same bytes as FromUtf8, cut to room, without building strings: every
  // text of every record read passes here. The text of the basic plane goes
  // through the table; anything else (and a code page without a table) takes
  // the long way. The whole text is looked at, also past room: a fault
  // anywhere in it sends all of it the long way.
  const SingleByteTable* t = TableOf(codePage);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  for (; t;) {
    const uint32_t c = p[0];
    uint32_t v;
    if (c == 0) return std::min(n, room);
    if (c < 0x80) {
      v = c;
      p += 1;
    } else if ((c & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      v = (c & 0x1F) << 6 | (p[1] & 0x3Fu);
      p += 2;
    } else if ((c & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      v = (c & 0x0F) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      p += 3;
    } else {
      break;  // more than the basic plane, or not UTF-8
    }
    if (n < room) out[n] = static_cast<char>(t->Native(v));
    ++n;
  }
  std::string native = FromUtf8(std::string(text), codePage, nullptr);
  n = std::min(native.size(), room);
  memcpy(out, native.data(), n);
  return n;
}

std::string FromUtf8(const std::string& utf8, int codePage, bool* loss) {
  const SingleByteTable* t = TableOf(codePage);
  std::wstring w;
  if (!t || !DecodeUtf8(utf8, w)) return Narrow(Widen(utf8, CP_UTF8), codePage, loss);
  return FromWideByTable(w, *t, loss);
}

}  // namespace bde
