// lvplug8.dll: path arithmetic, folder listing, copying and deletion, file
// attributes and sizes, and the command runner. Programs are started
// without a command interpreter: every text reaches the child as exactly
// the argument it is, quoted by the rules the C run time splits by.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/linux_program.h"
#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

// The size, terminator included, that callers must provide for output buffers passed without a
// length.
constexpr size_t kPathUnits = 256;

// Refuses a text that does not fit instead of cutting it, and then leaves out untouched. A buffer
// of 256 units takes at most 255 characters, since the terminator needs one.
bool CopyOut(const std::wstring& text, wchar_t* out, size_t units) {
  if (!out || units == 0 || text.size() >= units) return false;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Drive forms such as "C:x" and rooted ones such as "\x" count as absolute too; no base is put
// before them, and the system completes them from its current drive or folder.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  // For a buffer that is too small the system returns the size it needs, so a large n is a failure
  // just as 0 is. Both give an empty path.
  return n == 0 || n >= MAX_PATH * 2 ? std::wstring() : std::wstring(full, n);
}

// Stops at three characters so that "C:\" stays the root; "C:" alone would mean the current folder
// of that drive.
std::wstring WithoutTrailingSlash(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The program part of a command line as the system splits it: a quoted run
// up to the next quote, otherwise up to the first blank. The rest starts
// after the blanks that follow.
void SplitCommandLine(const std::wstring& line, std::wstring& program, std::wstring& rest) {
  size_t i = 0;
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  const size_t start = i;
  if (i < line.size() && line[i] == L'"') {
    const size_t close = line.find(L'"', i + 1);
    // Without a closing quote the whole remaining line is the program. Text directly behind a
    // closing quote still belongs to the program, up to the next blank.
    i = close == std::wstring::npos ? line.size() : close + 1;
  }
  while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  program = line.substr(start, i - start);
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  rest = line.substr(i);
}

std::wstring Unquoted(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'"') out += c;
  return out;
}

std::wstring Widen(const char* text) {
  if (!text || !*text) return std::wstring();
  // The length -1 makes the count include the terminator, which the resize below takes off again.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

// Goes through the system's ANSI code page; characters it lacks are replaced, so the result may
// not convert back to the same text.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

// Merges into a target that already exists: files of the same name are overwritten and others
// stay. A failed entry makes the result false, but the remaining ones are still copied.
bool CopyFolder(const std::wstring& source, const std::wstring& target) {
  if (!CreateDirectoryW(target.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((source + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring from = source + L"\\" + name, to = target + L"\\" + name;
    // The copy stands before "&& ok" on purpose; the other way round, the first failure would skip
    // all later entries.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyFolder(from, to) && ok;
    else
      ok = CopyFileW(from.c_str(), to.c_str(), FALSE) && ok;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return ok;
}

// Empties the folder depth first, because RemoveDirectoryW removes only empty folders. It carries
// on after a failure, so false can mean that part of the content is already gone.
bool DeleteFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  bool ok = true;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // Windows refuses to delete read-only entries, so the flag is cleared first.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ok = DeleteFolder(path) && ok;
      else
        ok = DeleteFileW(path.c_str()) && ok;
    } while (FindNextFileW(find, &found));
    // The search handle has to be closed before the folder is removed, as an open one keeps the
    // folder in use.
    FindClose(find);
  }
  return RemoveDirectoryW(folder.c_str()) && ok;
}

// A folder listing in progress; handed to the caller as its address.
struct Listing {
  HANDLE Find = INVALID_HANDLE_VALUE;
  std::wstring Mask;
};

// With first set, found already holds the entry from FindFirstFileW, which is examined before the
// search moves on. The entries "." and ".." are passed over.
bool NextName(Listing& listing, WIN32_FIND_DATAW& found, bool first) {
  for (;;) {
    if (!first && !FindNextFileW(listing.Find, &found)) return false;
    first = false;
    if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..") return true;
  }
}

// Gives local time as day.month.year, for example "05.03.2024 14:07:09", or an empty text when the
// time cannot be converted.
std::string FileTimeText(const FILETIME& time) {
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &t)) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Semicolons around both sides make only whole names match: "Size;hidden" becomes ";size;hidden;",
// which contains ";size;" but not ";hid;". Only the selection is lower-cased, so keys must be
// lower case already. An empty selection takes everything.
bool Selected(const std::string& selection, const char* key) {
  if (selection.empty()) return true;
  std::string wanted = ";" + selection + ";";
  for (char& c : wanted) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return wanted.find(std::string(";") + key + ";") != std::string::npos;
}

std::wstring QuoteArgument(const std::wstring& argument) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character shows whether they must be doubled, which
  // is needed only before a quote.
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace

extern "C" {

// The base "C:\data" with "..\x" gives "C:\x". An absolute path ignores the base, and without a
// base the current folder is used. No check is made that the result exists.
BOOL WINAPI envGetAbsPath(const wchar_t* base, const wchar_t* relative, wchar_t* out) {
  NoteCallerFpu();
  if (!relative || !*relative) return FALSE;
  std::wstring path = relative;
  if (!IsAbsolute(path) && base && *base) path = WithoutTrailingSlash(base) + L"\\" + path;
  const std::wstring full = FullPath(path);
  return !full.empty() && CopyOut(full, out, kPathUnits);
}

// Answers only for paths below the base, without producing "..". For "C:\data" and
// "C:\data\sub\x.txt" the result is "sub\x.txt".
BOOL WINAPI envGetRelPath(const wchar_t* base, const wchar_t* path, wchar_t* out) {
  NoteCallerFpu();
  if (!base || !*base || !path || !*path) return FALSE;
  const std::wstring folder = WithoutTrailingSlash(FullPath(base));
  const std::wstring full = FullPath(path);
  // A backslash must follow the base's length, or "C:\database" would pass as lying inside
  // "C:\data".
  if (folder.empty() || full.size() <= folder.size() + 1 || full[folder.size()] != L'\\') return FALSE;
  // Letter case is ignored in the comparison, while the result keeps the case of the given path.
  if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, folder.c_str(), int(folder.size()), full.c_str(),
                     int(folder.size())) != CSTR_EQUAL)
    return FALSE;
  return CopyOut(full.substr(folder.size() + 1), out, kPathUnits);
}

// Code 1 gives the program with any quotes it has, 2 the arguments, and 3 the whole text without
// quotes. An empty program is a failure, but empty arguments are a valid answer.
BOOL WINAPI envPathExtract(int code, const wchar_t* text, wchar_t* out, int units) {
  NoteCallerFpu();
  if (!text || !out || units <= 0) return FALSE;
  std::wstring program, rest;
  SplitCommandLine(text, program, rest);
  switch (code) {
    case 1:
      return !program.empty() && CopyOut(program, out, size_t(units));
    case 2:
      return CopyOut(rest, out, size_t(units));
    case 3:
      return CopyOut(Unquoted(text), out, size_t(units));
    default:
      return FALSE;
  }
}

// The source must be an existing folder. FALSE after the copying has begun leaves the files
// already copied in place.
BOOL WINAPI envCopyDir(const wchar_t* source, const wchar_t* target) {
  NoteCallerFpu();
  if (!source || !*source || !target || !*target) return FALSE;
  const DWORD kind = GetFileAttributesW(source);
  if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  return CopyFolder(WithoutTrailingSlash(source), WithoutTrailingSlash(target));
}

BOOL WINAPI envDeleteDir(const wchar_t* folder) {
  NoteCallerFpu();
  if (!folder || !*folder) return FALSE;
  const std::wstring path = WithoutTrailingSlash(folder);
  if (path.size() <= 3) return FALSE;  // never a drive's root
  return DeleteFolder(path);
}

// Returns the first name together with a handle for envDirContent2, or 0 when nothing matches. The
// handle is a heap object that is freed when the listing reaches its end, so the caller should go
// on until FALSE and not use the handle afterwards.
DWORD_PTR WINAPI envDirContent1(const wchar_t* folder, const wchar_t* mask, wchar_t* name) {
  NoteCallerFpu();
  if (!folder || !*folder || !name) return 0;
  auto* listing = new Listing;
  listing->Mask = mask && *mask ? mask : L"*";
  WIN32_FIND_DATAW found;
  listing->Find = FindFirstFileW((WithoutTrailingSlash(folder) + L"\\" + listing->Mask).c_str(), &found);
  if (listing->Find == INVALID_HANDLE_VALUE || !NextName(*listing, found, true)) {
    if (listing->Find != INVALID_HANDLE_VALUE) FindClose(listing->Find);
    delete listing;
    return 0;
  }
  // Unlike CopyOut, this cuts a name longer than 255 characters instead of refusing it.
  lstrcpynW(name, found.cFileName, int(kPathUnits));
  return reinterpret_cast<DWORD_PTR>(listing);
}

// FALSE at the end, which also ends the listing and frees its handle.
BOOL WINAPI envDirContent2(DWORD_PTR handle, wchar_t* name) {
  NoteCallerFpu();
  auto* listing = reinterpret_cast<Listing*>(handle);
  if (!listing || !name) return FALSE;
  WIN32_FIND_DATAW found;
  if (NextName(*listing, found, false)) {
    lstrcpynW(name, found.cFileName, int(kPathUnits));
    return TRUE;
  }
  FindClose(listing->Find);
  delete listing;
  return FALSE;
}

// Appends "key=value" lines to the list without clearing it, so a caller reusing a list must empty
// it first. When the path cannot be read, the list stays untouched.
BOOL WINAPI envGetFileAttr(const wchar_t* path, DWORD_PTR list, const wchar_t* selection) {
  NoteCallerFpu();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !*path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return FALSE;
  const std::string wanted = selection ? Narrow(selection) : std::string();
  std::vector<std::string>& lines = StringList(list);
  auto add = [&](const char* key, const std::string& value) {
    if (Selected(wanted, key)) lines.push_back(std::string(key) + "=" + value);
  };
  const DWORD a = data.dwFileAttributes;
  // The high half is widened before the shift, or its bits would be lost: high 1 and low 5 give
  // 4294967301.
  add("size", std::to_string((unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow));
  add("created", FileTimeText(data.ftCreationTime));
  add("modified", FileTimeText(data.ftLastWriteTime));
  add("accessed", FileTimeText(data.ftLastAccessTime));
  add("directory", a & FILE_ATTRIBUTE_DIRECTORY ? "1" : "0");
  add("readonly", a & FILE_ATTRIBUTE_READONLY ? "1" : "0");
  add("hidden", a & FILE_ATTRIBUTE_HIDDEN ? "1" : "0");
  add("system", a & FILE_ATTRIBUTE_SYSTEM ? "1" : "0");
  add("archive", a & FILE_ATTRIBUTE_ARCHIVE ? "1" : "0");
  return TRUE;
}

BOOL WINAPI envFileSize(const wchar_t* path, unsigned long long* size) {
  NoteCallerFpu();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !size || !GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return FALSE;
  *size = (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
  return TRUE;
}

// Starts the program and returns without waiting for it. TRUE says only that the process was
// created, not how it ended.
BOOL WINAPI envCommand(const char* program, const char* first, const char* second, const char* third,
                       const char* folder, DWORD* processId) {
  NoteCallerFpu();
  if (processId) *processId = 0;
  const std::wstring path = Widen(program);
  if (path.empty()) return FALSE;
  std::wstring line = QuoteArgument(path);
  // Empty arguments are left out, so with an empty first the second becomes the child's first
  // argument.
  for (const char* argument : {first, second, third})
    if (argument && *argument) line += L" " + QuoteArgument(Widen(argument));
  const std::wstring workFolder = Widen(folder);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  const bool linuxProcess = linux_program::StartsAsLinuxProcess(path);
  // No separate program name is passed, so the system takes it from the line, which is why the
  // path is quoted too. CreateProcessW may write into the line, hence the modifiable buffer.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workFolder.empty() ? nullptr : workFolder.c_str(), &start, &process))
    return FALSE;
  // (a Linux program has no Windows ID: the caller gets 0)
  if (linuxProcess) return TRUE;
  if (processId) *processId = process.dwProcessId;
  // Closing the handles does not end the child; it only gives up this process's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return TRUE;
}

}  // extern "C"
