// seekpane3.dll: the module's own state, shared by its entry files: the
// environments with their categories and settings, the panes and the
// messages between the search thread and the thread that made them.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/seekpane3/seekpane3.h"

struct TCategory {
  std::wstring Caption, Mask, Folders, Key;
  int32_t CodePage = -1;
  const TSeekProvider* Provider = nullptr;
  uint32_t Flags = 0;
};

// One line of a pane; a found line keeps its file and place for the open
// callback.
struct TPaneLine {
  std::wstring Text, File, Place;
  uint32_t Attribute = 0;
};

struct TPane {
  HWND Window = nullptr;
  HWND List = nullptr;
  void* Env = nullptr;
  SeekOpenProc Open = nullptr;
  COLORREF Colours[4] = {RGB(0, 0, 0), RGB(0, 110, 0), RGB(0, 0, 190), RGB(200, 0, 0)};
  std::vector<TPaneLine> Lines;
};

struct TEnv {
  HWND Parent = nullptr;
  TPane* Results = nullptr;
  std::wstring Text, Folder, AllFolder;
  SeekHelpProc Help = nullptr;
  std::vector<TCategory> Categories;
  // Settings kept between sessions in the block of events 3 and 4.
  std::wstring LastText, LastKey;
  uint32_t LastOptions = kSeekOptionIgnoreCase | kSeekOptionSubfolders;
  // The running find: its thread, and the window on the making thread that
  // runs providers and learns the end.
  HWND Messenger = nullptr;
  HANDLE Thread = nullptr;
  std::atomic<bool> Busy{false};
  std::atomic<bool> Cancel{false};
};

// What a find looks for, where and how.
struct TFindJob {
  TEnv* Env = nullptr;
  TCategory Category;
  std::wstring Pattern;
  std::vector<std::wstring> Folders;
  uint32_t Options = 0;
  HWND PaneWindow = nullptr;
};

HINSTANCE SeekModule();
bool IsLiveEnv(const void* env);
bool IsLivePane(const void* pane);

// Starts the find on its own thread; false while another one runs.
bool StartFind(TEnv& env, TFindJob job);
// Stops a running find and waits for its thread.
void StopFind(TEnv& env);
HWND MakeMessenger(TEnv& env);
// Window classes outlive a module that is unloaded: it takes its own away.
void UnregisterMessengerClass();
void UnregisterPaneClass();

// Panes: lines go in on the thread that made the pane.
void PaneAddLine(TPane& pane, TPaneLine line);
void PaneClear(TPane& pane);
void PaneShow(TPane& pane);
// Messages of a pane's window: a found line (lParam: a TPaneLine to take
// over) and a text line of the find (the same).
inline constexpr UINT kPaneAddLineMessage = WM_APP + 31;

// Runs the interactive dialog; true when a find was started.
bool RunFindDialog(TEnv& env);

// Files as text and the matching of lines (seekpane_text.cpp).
std::wstring DecodeText(const std::string& bytes, int32_t codePage);
std::vector<std::wstring> SplitLines(const std::wstring& text);
bool WildcardMatch(const wchar_t* text, const wchar_t* pattern);
// pattern: already upper-cased when ignoring case.
bool LineMatches(const std::wstring& line, const std::wstring& pattern, uint32_t options);
std::wstring UpperText(std::wstring text);
std::vector<std::wstring> SplitFolders(const std::wstring& list);
bool ReadFileBytes(const std::wstring& file, std::string& bytes);

// The settings block (seekpane_settings.cpp).
std::vector<uint8_t> WriteSettings(const TEnv& env);
bool ReadSettings(TEnv& env, const uint8_t* data, size_t size);
