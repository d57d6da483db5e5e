// File names: ANSI text in, UTF-8 to SQLite, UTF-16 to Windows (see paths.h).
#include "outside/bde/engine/paths.h"
#include <vector>

namespace bde {

namespace {
// The first call only measures and the second fills. The length is passed explicitly, so no
// terminator is counted in n. Empty text returns early because the Windows call treats a zero
// length as an error.
std::wstring Widen(const std::string& text, UINT cp) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}
// A character the target code page lacks is replaced without any report, so narrowing to ANSI can
// lose part of a name; narrowing to UTF-8 keeps every valid one.
std::string Narrow(const std::wstring& w, UINT cp) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}
}  // namespace

std::wstring WidePath(const std::string& ansi) { return Widen(ansi, CP_ACP); }
std::string Utf8Path(const std::string& ansi) { return Narrow(WidePath(ansi), CP_UTF8); }
std::string AnsiPathFromUtf8(const std::string& utf8) { return Narrow(Widen(utf8, CP_UTF8), CP_ACP); }

FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
}

DWORD FileAttributes(const std::string& path) { return GetFileAttributesW(WidePath(path).c_str()); }

bool FileExists(const std::string& path) {
  DWORD a = FileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

bool CopyFileTo(const std::string& from, const std::string& to) {
  return CopyFileW(WidePath(from).c_str(), WidePath(to).c_str(), FALSE) != 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so both names must lie on the
  // same one.
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string FullPathOf(const std::string& path) {
  std::wstring w = WidePath(path);
  // Asked with no buffer, the call returns the size including the terminator; once it succeeds,
  // the length without it. For "C:\A.DB" that is 8, then 7.
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<wchar_t> full(n + 1);
  n = GetFullPathNameW(w.c_str(), n + 1, full.data(), nullptr);
  // A result beyond the buffer is a size still needed, not a length: the current folder may have
  // changed between the calls.
  if (n == 0 || n > full.size()) return path;
  std::wstring result(full.data(), n);
  // A short alias ("JOUR~5BC.DB") names the same file as its long name: the
  // file's locks and its place among the connection's tables go by the long
  // one. Only an alias holds a tilde, so other names need no look at the disk.
  if (result.find(L'~') != std::wstring::npos) {
    const DWORD m = GetLongPathNameW(result.c_str(), nullptr, 0);
    std::vector<wchar_t> longer(m + 1);
    // m counts the terminator, so success returns m - 1. For a file that does not exist yet m is
    // 0, and the name stays as it was.
    if (m != 0 && GetLongPathNameW(result.c_str(), longer.data(), m + 1) == m - 1) result.assign(longer.data(), m - 1);
  }
  return Narrow(result, CP_ACP);
}

// Creates the file when absent and leaves existing contents alone. The caller closes the handle.
// It is opened without FILE_FLAG_OVERLAPPED, so a lock request that may wait blocks inside the
// call.
HANDLE OpenShareableFile(const std::string& path, DWORD share) {
  return CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool FlushToDisk(const std::string& path) {
  // FlushFileBuffers needs write access, even though nothing is written here. Data still in a
  // FILE* buffer is not reached, so that stream must be flushed or closed first.
  HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = FlushFileBuffers(h) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace bde
