// seekpane3.dll: files as text in their code page and the matching of their
// lines. Any byte sequence decodes to some text: a file never stops a find.
#include <algorithm>
#include <cstring>

#include "outside/seekpane3/seekpane_state.h"

namespace {

// Files above this size are skipped: a find reads each file whole.
constexpr LONGLONG kLargestFile = 64LL * 1024 * 1024;

// Calls MultiByteToWideChar twice: first with no buffer to learn the length, then to fill a string
// of that size. An empty result stands for empty input or for a failed conversion, which is what
// MB_ERR_INVALID_CHARS makes of bad bytes.
std::wstring FromCodePage(const char* data, size_t size, UINT codePage, DWORD flags = 0) {
  if (size == 0) return {};
  const int count = MultiByteToWideChar(codePage, flags, data, int(size), nullptr, 0);
  if (count <= 0) return {};
  std::wstring text(size_t(count), L'\0');
  MultiByteToWideChar(codePage, flags, data, int(size), text.data(), count);
  return text;
}

// Builds each character from two bytes by hand, so the data needs no alignment. An odd last byte
// is dropped by size / 2.
std::wstring FromUtf16(const char* data, size_t size, bool bigEndian) {
  std::wstring text(size / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto a = uint8_t(data[2 * i]), b = uint8_t(data[2 * i + 1]);
    text[i] = wchar_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return text;
}

bool HasHighBytes(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) >= 0x80; });
}

}  // namespace

// A byte order mark wins over the asked code page, so the marks are tested first and are cut from
// the text. For example, FF FE 41 00 gives "A" even when codePage is 1.
std::wstring DecodeText(const std::string& bytes, int32_t codePage) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  if (size >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xFE) return FromUtf16(data + 2, size - 2, false);
  if (size >= 2 && uint8_t(data[0]) == 0xFE && uint8_t(data[1]) == 0xFF) return FromUtf16(data + 2, size - 2, true);
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) return FromCodePage(data + 3, size - 3, CP_UTF8);
  if (codePage == 1) return FromCodePage(data, size, CP_ACP);
  if (codePage == 2) return FromCodePage(data, size, CP_OEMCP);
  // Not fixed: UTF-8 when the bytes read as such, else the Windows code page.
  if (HasHighBytes(bytes)) {
    // The input holds at least one high byte here, so an empty text can only mean that the strict
    // conversion refused it.
    std::wstring text = FromCodePage(data, size, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (!text.empty()) return text;
  }
  return FromCodePage(data, size, CP_ACP);
}

// Ends a line at CR, LF or CR LF, and keeps empty lines between breaks. A break at the very end
// opens no further line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\r' && text[i] != L'\n') continue;
    lines.emplace_back(text, start, i - start);
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
  return lines;
}

// The pattern must cover the whole text: "*" takes any run, also an empty one, and "?" exactly one
// character.
bool WildcardMatch(const wchar_t* text, const wchar_t* pattern) {
  // Iterative, with one back-track point: no recursion depth to exhaust.
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*text) {
    if (*pattern == L'*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == L'?' || (*pattern && *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star) {
      // Mismatch after a star: let the star take one more character and retry the rest of the
      // pattern. With "aab" against "*ab", the first try fails at the second "a", resume moves on
      // by one, and "ab" then fits.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

std::wstring UpperText(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), DWORD(text.size()));
  return text;
}

// Only the line is upper-cased here. With wildcards the pattern must fit the whole line, so
// finding "abc" inside it takes "*abc*"; without them any place in the line counts.
bool LineMatches(const std::wstring& line, const std::wstring& pattern, uint32_t options) {
  if (pattern.empty()) return false;
  const std::wstring subject = (options & kSeekOptionIgnoreCase) ? UpperText(line) : line;
  if (options & kSeekOptionWildcards) return WildcardMatch(subject.c_str(), pattern.c_str());
  return subject.find(pattern) != std::wstring::npos;
}

std::vector<std::wstring> SplitFolders(const std::wstring& list) {
  std::vector<std::wstring> folders;
  size_t start = 0;
  // The test is <= so that start may equal the size after a final ";"; that empty item is dropped
  // below. The last round sets start to size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring item = list.substr(start, end - start);
    while (!item.empty() && (item.back() == L' ' || item.back() == L'\\' || item.back() == L'/')) item.pop_back();
    while (!item.empty() && item.front() == L' ') item.erase(0, 1);
    if (!item.empty()) folders.push_back(item);
    start = end + 1;
  }
  return folders;
}

// Sharing for writing lets files open that another program holds open for writing. False covers a
// failed open, a file above the limit and a short read; an empty file succeeds without a read.
bool ReadFileBytes(const std::wstring& file, std::string& bytes) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart <= kLargestFile;
  if (ok) {
    bytes.assign(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    // The size limit keeps the length well inside a DWORD, so one ReadFile call can ask for the
    // whole file.
    ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
  }
  CloseHandle(h);
  return ok;
}
