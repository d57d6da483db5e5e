// The find tools' program-wide state over seekpane3: environment, panes,
// their rectangles and the control's settings file.
#include "editors/find_tools.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/app_ini.h"
#include "core/res_text.h"
#include "editors/found_file_entries.h"
#include "editors/seekpane_binding.h"
#include "ui/application_base.h"

// Holds the control's library, the find environment and the two panes in Tools and routes work to
// them. StartFindTools loads the library and makes the environment; MakePane makes a pane when it
// is first asked for. StopFindTools reads the panes' window rectangles and the control's settings,
// so it must run before FreeFindTools drops the objects. Rectangles are kept in the INI file, the
// settings as one block of bytes in a file of their own.
const char* SeekPaneFileName = SEEKPANE3_FILE_NAME;

namespace {

// The settings block is the control's; a file larger than this is not its.
constexpr DWORD kLargestSettings = 1 << 20;

struct TPaneKind {
  const char* Section;
  uint16_t Caption;
  RECT Default;
};
// The default rectangle is given by its edges, so this pane is 600 wide and 200 high; the INI text
// holds width and height instead.
constexpr TPaneKind kResultsPane{"FileFindOutput", kTextResultsPaneCaption, {50, 50, 650, 250}};
constexpr TPaneKind kDebugPane{"DebugOutput", kTextDebugPaneCaption, {100, 100, 700, 300}};

// The library is declared first and so destroyed last, after the environment and panes that were
// created from it.
struct TFindTools {
  std::unique_ptr<TSeekPaneLib> Library;
  std::unique_ptr<TFindEnv> Env;
  std::unique_ptr<TFindOutput> Results, Debug;
} Tools;

// The pane's open callback: the picked file and place in the ANSI code page.
int WINAPI OpenPicked(void*, const TSeekFoundPlace* place) {
  if (place == nullptr) return 0;
  OpenFoundFile(ShortStr(WideToAnsi(place->File)), ShortStr(WideToAnsi(place->Place)));
  return 0;
}
// The control reads the callback from this cell.
SeekOpenProc OpenCallbackCell = &OpenPicked;

// Returns the pane in the slot or makes it. A failed creation leaves the slot empty, so the next
// call tries again. The environment's handle is taken at creation only, so the environment must
// exist before the results pane is first asked for.
TFindOutput* MakePane(std::unique_ptr<TFindOutput>& slot, const TPaneKind& kind, bool withEnv) {
  if (slot) return slot.get();
  if (!Tools.Library) return nullptr;
  const RECT rect = ReadPaneCoords(ShortStr(kind.Section), kind.Default);
  const std::wstring caption = AnsiToWide(LoadResString(kind.Caption).View());
  TSeekPaneRecord record{MainWindowHandle(), &rect, caption.c_str(), 0,
                         withEnv && Tools.Env ? Tools.Env->Handle() : nullptr};
  slot = TFindOutput::Create(*Tools.Library, record);
  // The control gets the address of the cell, not of the function, so the cell must outlive the
  // pane.
  if (slot) slot->SetProp(kSeekPaneOpenCallback, &OpenCallbackCell);
  return slot.get();
}

// A missing pane and one that gives no window both come back as null, which lets the callers do
// with one test.
HWND PaneWindow(const TFindOutput* pane) {
  HWND window = nullptr;
  if (pane == nullptr || !pane->GetProp(kSeekPaneWindow, &window)) return nullptr;
  return window;
}

void ShowPane(const TFindOutput* pane) {
  HWND window = PaneWindow(pane);
  RECT rect{}, area{};
  if (window == nullptr || !GetWindowRect(window, &rect)) return;
  // Remembered coordinates may lie outside the present work area. If the area cannot be read, the
  // window stays where it is.
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) rect = ClampToWorkArea(rect, area);
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOW);
}

// Writes the form ReadPaneCoords reads: a window with edges 50, 50, 650, 250 is stored as
// "50,50,600,200". A pane that was never made leaves its earlier entry untouched.
void SavePaneCoords(const TFindOutput* pane, const TPaneKind& kind) {
  HWND window = PaneWindow(pane);
  RECT rect{};
  if (window == nullptr || !GetWindowRect(window, &rect)) return;
  // Four 32-bit numbers of at most 11 characters, three commas and the end zero come to 48, so the
  // text always fits.
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(rect.left), int(rect.top), int(rect.right - rect.left),
                int(rect.bottom - rect.top));
  AppIniWriteString(ShortStr(kind.Section), ShortStr("Coords"), ShortStr(text));
}

// Closes the handle on every way out of LoadFindSettings. Keep one object per handle, as a copy
// would close it a second time.
class TFileHandle {
 public:
  explicit TFileHandle(HANDLE h) : h_(h) {}
  ~TFileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

void AddPaneLine(std::string_view text, uint32_t attribute) {
  if (TFindOutput* pane = DebugOutputPane()) pane->OutputText(AnsiToWide(text), attribute);
}

}  // namespace

// A repeated call does not load the settings again and only tells whether the environment exists.
// A false first answer may mean just that there is no settings file; the environment can be usable
// all the same.
bool StartFindTools() {
  if (Tools.Library) return Tools.Env != nullptr;
  Tools.Library = TSeekPaneLib::Create(SeekPaneFileName);
  if (!Tools.Library) return false;
  Tools.Env = TFindEnv::Create(*Tools.Library);
  return Tools.Env && LoadFindSettings();
}

TSaveResult StopFindTools() {
  // The control is told to prepare before its settings are asked for below.
  if (Tools.Env) Tools.Env->Event(kSeekPrepareClose, nullptr, nullptr);
  SavePaneCoords(Tools.Results.get(), kResultsPane);
  SavePaneCoords(Tools.Debug.get(), kDebugPane);
  return SaveFindSettings();
}

void FreeFindTools() {
  Tools.Env.reset();
  Tools.Results.reset();
  Tools.Debug.reset();
  Tools.Library.reset();
}

bool FindToolsLoaded() { return Tools.Library != nullptr; }
TSeekPaneLib* FindToolsLibrary() { return Tools.Library.get(); }
TFindEnv* FindEnv() { return Tools.Env.get(); }
TFindOutput* FileFindOutputPane() { return MakePane(Tools.Results, kResultsPane, true); }
TFindOutput* DebugOutputPane() { return MakePane(Tools.Debug, kDebugPane, false); }
void ShowFileFindOutput() { ShowPane(FileFindOutputPane()); }
void ShowDebugOutput() { ShowPane(DebugOutputPane()); }

// Only the first character is looked at: "!!x" shows "!x" with attribute 3. An empty text still
// adds a line, unlike in DebugOutputText.
void DebugOutputLine(std::string_view text) {
  uint32_t attribute = 0;
  if (!text.empty()) {
    if (text[0] == '!') attribute = 3;
    if (text[0] == '?') attribute = 2;
    if (text[0] == '@') attribute = 1;
    if (attribute != 0) text.remove_prefix(1);
  }
  AddPaneLine(text, attribute);
}

void DebugOutputText(std::string_view text) {
  if (!text.empty()) AddPaneLine(text, 0);
}

// "50,60,600,200" gives the edges 50, 60, 650, 260. An entry that is missing or malformed gives
// the default as a whole, never a mix of both.
RECT ReadPaneCoords(const ShortStr& section, const RECT& defaultRect) {
  const ShortStr value = AppIniReadString(section, ShortStr("Coords"), ShortStr());
  std::int32_t coords[4] = {};
  bool read = false;
  try {
    read = !value.Empty() && ScanFormatted("%i,%i,%i,%i", value.View(), coords);
  } catch (const std::invalid_argument&) {
    read = false;
  }
  if (!read) return defaultRect;
  return RECT{coords[0], coords[1], coords[0] + coords[2], coords[1] + coords[3]};
}

// In an area 1000 wide, a rectangle from 900 to 1500 moves to 400 to 1000. One of 0 to 1200 first
// becomes -200 to 1000 and then, by the last checks, 0 to 1000; they must stay last, as they cut
// what is too large for the area.
RECT ClampToWorkArea(RECT rect, const RECT& area) {
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (rect.left < area.left) rect.left = area.left, rect.right = area.left + width;
  if (rect.top < area.top) rect.top = area.top, rect.bottom = area.top + height;
  if (rect.right > area.right) rect.right = area.right, rect.left = area.right - width;
  if (rect.bottom > area.bottom) rect.bottom = area.bottom, rect.top = area.bottom - height;
  if (rect.left < area.left) rect.left = area.left;
  if (rect.top < area.top) rect.top = area.top;
  return rect;
}

bool LoadFindSettings() {
  if (!Tools.Env) return false;
  TFileHandle file(CreateFileA(kFindSettingsFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE || size > kLargestSettings) return false;
  std::vector<uint8_t> block(size);
  DWORD read = 0;
  // An empty file is not read but still goes to the control as a block of size 0; a short read is
  // a failure.
  if (size != 0 && (!ReadFile(file.Get(), block.data(), size, &read, nullptr) || read != size)) return false;
  TSeekBlock data{block.data(), size};
  uint32_t result = 0;
  return Tools.Env->Event(kSeekLoadSettings, &data, &result) && result != 0;
}

TSaveResult SaveFindSettings() {
  if (!Tools.Env) return TSaveResult::Nothing();
  // The first call passes no buffer and only learns the size needed; the second one fills a block
  // of that size.
  TSeekBlock query{nullptr, 0};
  TSeekSaveResult answer{};
  // A control with no settings to give has nothing to save.
  if (!Tools.Env->Event(kSeekSaveSettings, &query, &answer) || answer.Result == 0) return TSaveResult::Nothing();
  if (answer.Needed > kLargestSettings) return TSaveResult::NotSaved(kFindSettingsFile);
  std::vector<uint8_t> block(answer.Needed);
  TSeekBlock data{block.data(), uint32_t(block.size())};
  // Cleared so that the first call's result cannot pass for an answer to the second.
  answer = TSeekSaveResult{};
  if (!Tools.Env->Event(kSeekSaveSettings, &data, &answer) || answer.Result == 0)
    return TSaveResult::NotSaved(kFindSettingsFile);
  return SaveFileSwappedIn(kFindSettingsFile, block);
}
