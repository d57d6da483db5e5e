/*
 * Gives the find tests real files, real windows and text in the code pages they need. Literals
 * pass through UTF-16 on their way between UTF-8 and 1251, and a scratch folder writes the
 * resulting bytes unchanged and deletes its whole tree when destroyed. Finds are awaited by
 * pumping the calling thread's messages until a condition holds, after which the pane's list box
 * is read with plain window messages.
 */
#include "tests/editors/find_test_support.h"

#include <atomic>
#include <cstdio>

#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"

namespace {

// Empties the folder depth first, since RemoveDirectory refuses one that has content. "." and ".."
// must be skipped, or the recursion would go round in the same folder and climb into its parent.
// The result tells only whether the folder itself went.
bool RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(full);
      else
        DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &found));
    // An open search handle keeps the folder in use, so it is closed before the removal.
    FindClose(h);
  }
  return RemoveDirectoryA(path.c_str()) != FALSE;
}

}  // namespace

TScratchFolder::TScratchFolder() {
  static std::atomic<int> counter{0};
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  char name[64];
  // The process id separates test programs running at once, the counter the folders within one:
  // process 1234 gets lvfind1234_1, then lvfind1234_2.
  std::snprintf(name, sizeof name, "lvfind%lu_%d", GetCurrentProcessId(), ++counter);
  path_ = std::string(temp) + name;
  CreateDirectoryA(path_.c_str(), nullptr);
}

TScratchFolder::~TScratchFolder() { RemoveTree(path_); }

void TScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = File(name);
  const size_t slash = full.rfind('\\');
  // Makes one missing level only: "a\b.txt" works at once, while "a\b\c.txt" needs "a" to exist
  // already. For a plain name the folder exists and the failed call changes nothing.
  CreateDirectoryA(full.substr(0, slash).c_str(), nullptr);
  HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::string Ansi(std::string_view utf8) {
  // UTF-8 never has fewer bytes than the UTF-16 units it decodes to, so this size is enough and is
  // then cut to the real count: "Акт" is 6 bytes, 3 units and 3 bytes in 1251.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size()))));
  return Encoded(wide, 1251);
}

std::string Utf8(std::string_view ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(size_t(MultiByteToWideChar(1251, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size()))));
  return Encoded(wide, CP_UTF8);
}

std::string Encoded(const std::wstring& text, UINT codePage) {
  if (codePage == 0) {
    // Low byte first, so L"A" becomes FF FE 41 00. As 0 is also CP_ACP, the system's default code
    // page cannot be asked for here.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) bytes += char(c & 0xFF), bytes += char(c >> 8);
    return bytes;
  }
  const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  return bytes;
}

void PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // The unsigned difference stays right when the tick count wraps. The condition is tested
    // first, so one that already holds succeeds even with a limit of 0.
    if (GetTickCount() - start > limitMs) return false;
    // Waking at least every 20 ms notices a condition that changes without any message arriving.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpPending();
  }
  return true;
}

HWND PaneList(HWND pane) { return FindWindowExW(pane, nullptr, L"LISTBOX", nullptr); }

std::vector<TShownLine> PaneLines(HWND pane) {
  std::vector<TShownLine> lines;
  HWND list = PaneList(pane);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    // One extra character for the terminator LB_GETTEXT writes; a failed length of -1 counts as 0,
    // and the text is then cut to what was really copied.
    std::wstring text(size_t(length > 0 ? length : 0) + 1, L'\0');
    const LRESULT got = SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
    text.resize(size_t(got > 0 && got <= length ? got : 0));
    lines.push_back({text, SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0)});
  }
  return lines;
}

void PickPaneLine(HWND pane, int index) {
  HWND list = PaneList(pane);
  SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
  // LB_SETCURSEL notifies nobody, so the double-click is sent to the pane by hand. It is sent, not
  // posted, so the pane has handled it on return.
  SendMessageW(pane, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), LPARAM(list));
}

int FindShownLine(const std::vector<TShownLine>& lines, const std::wstring& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].Text.find(text) != std::wstring::npos) return int(i);
  return -1;
}

std::wstring ReadWholeFile(const std::string& path) {
  // Sharing for writing lets a file be read while another handle still has it open for output. A
  // file that cannot be opened reads as empty text.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"";
  std::string bytes(GetFileSize(h, nullptr), '\0');
  DWORD read = 0;
  ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  CloseHandle(h);
  std::wstring text(bytes.size(), L'\0');
  text.resize(size_t(MultiByteToWideChar(1251, 0, bytes.data(), int(bytes.size()), text.data(), int(text.size()))));
  return text;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void LoadOutsideModules() {
  // The static makes the load happen on the first call only, and the handle is never freed, so the
  // module stays for the whole run.
  static HMODULE plugin = LoadLibraryA(LVPLUG8_FILE_NAME);
  (void)plugin;
  if (LocaleModule == nullptr) LocaleModule = LoadLibraryA("lvlocale.dll");
}
