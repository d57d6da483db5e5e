// What the find tools' tests share: a scratch folder, files written in a
// code page, message pumping with a limit and the lines of a pane.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// A UTF-8 literal in the program's ANSI code page (1251).
std::string Ansi(std::string_view utf8);
std::string Utf8(std::string_view ansi);
// The text in a code page (0: UTF-16 with its byte-order mark).
std::string Encoded(const std::wstring& text, UINT codePage);
// Pumps messages until the condition holds; false when the limit passed.
bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 60000);
void PumpPending();

struct TShownLine {
  std::wstring Text;
  LPARAM Attribute;
};
// The lines of a pane window (its list box child).
std::vector<TShownLine> PaneLines(HWND pane);
HWND PaneList(HWND pane);
// Double-clicks line index of the pane.
void PickPaneLine(HWND pane, int index);
// The index of the first line containing the text; -1 when none.
int FindShownLine(const std::vector<TShownLine>& lines, const std::wstring& text);
std::wstring ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Loads lvplug8 (envManageState, the log writer) and lvlocale once.
void LoadOutsideModules();
