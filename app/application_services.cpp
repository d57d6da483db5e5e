/*
 * Handles the shell's small jobs around optional files: taking over a data folder from START.INF,
 * starting the XML output program, opening a dealer file in the way its type needs, and keeping
 * the state of start-up tips. Dealer files are found through InfoFilePath, and the kind that
 * FindDealerFile returns decides what OpenDealerFile does; a picture ends in a window with its own
 * message loop. The tip functions share ShellSettings.Tips, which ShowStartupTip first prunes and
 * then opens to the plug-in through two callbacks. An absent file ends its job quietly.
 */
#include "app/application_services.h"

#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/data_folders.h"
#include "app/edition_values.h"
#include "app/env_plugin.h"
#include "app/env_plugin_files.h"
#include "app/guide.h"
#include "app/guide_plugin.h"
#include "app/shell_options.h"
#include "app/web_page_dialog.h"
#include "core/day_number.h"
#include "core/draw_helpers.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "editors/source_opening.h"
#include "ui/application_base.h"

namespace {

constexpr uint16_t kTextDealerTitle = 15274;
constexpr int kDealerPageLines = 15, kDealerPageColumns = 80;
// A new tip state's day: 1 January 1980.
constexpr DayNumber kNewTipDay = 29219;
// Larger dealer files are not what the Help popup means to show.
constexpr std::streamsize kMaxDealerBytes = 4 << 20;

// A text of blanks only comes out empty: the first erase removes everything, and in the second
// npos + 1 wraps to 0, which is a valid position in an empty string.
std::string Trim(std::string text) {
  const char* blanks = " \t\r\n";
  text.erase(0, text.find_first_not_of(blanks));
  text.erase(text.find_last_not_of(blanks) + 1);
  return text;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string InCurrentFolder(const char* name) {
  ShortStr path;
  ExpandPath(ShortStr(name), path);
  return path.Str();
}

// False means that the file could not be opened. An empty file gives true with empty data, and one
// above the limit of 4 * 1048576 = 4194304 bytes is read and then cut to it.
bool ReadLimited(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), {});
  if (std::streamsize(data.size()) > kMaxDealerBytes) data.resize(size_t(kMaxDealerBytes));
  return true;
}

std::string DealerTitle() {
  std::string title = LoadResString(kTextDealerTitle).Str();
  title.erase(std::remove(title.begin(), title.end(), '~'), title.end());
  return title;
}

// ---- the picture window ----

constexpr char kPictureClass[] = "LvDealerPicture";

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(window, &paint);
      DrawBitmapAt(target, bitmap, 0, 0, GetBitmapSize(bitmap), SRCCOPY);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      // Destroying the window is enough to end the loop in ShowPictureDialog, which tests
      // IsWindow. A quit message here would reach beyond this window.
      if (wParam == VK_ESCAPE || wParam == VK_RETURN) DestroyWindow(window);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Works once per file: START.INF is deleted after reading, even when no line was usable. If
// several lines name a folder, the last one wins.
void ReadStartInf() {
  const std::string path = ProgramFolder().Str() + "\\START.INF";
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 255) line.resize(255);
    const std::string text = Trim(line);
    constexpr std::string_view kKey = "NewBasePath";
    // The key is compared without regard to case and must be followed by more text. The line
    // "newbasepath = C:\DATA" leaves "= C:\DATA", then "C:\DATA", and sets C:\DATA\LVW.DCF. A
    // longer word such as NewBasePath2 fails the test for "=" below.
    if (text.size() <= kKey.size() || _strnicmp(text.c_str(), kKey.data(), kKey.size()) != 0) continue;
    const std::string rest = Trim(text.substr(kKey.size()));
    if (rest.empty() || rest.front() != '=') continue;
    std::string folder = Trim(rest.substr(1));
    if (folder.empty()) continue;
    if (folder.back() != '\\') folder += '\\';
    ShellSettings.DatabaseOptionsFile = ShortStr(folder + "LVW.DCF");
  }
  // Closed first, because Windows does not delete a file that this stream still holds open.
  in.close();
  DeleteFileA(path.c_str());
  DeriveFolderPaths();
}

// When set, it replaces the folder of the running program. It is given without a closing
// backslash, since one is added with the file name.
std::string XmlOutputProgramFolder;

namespace {

// Beside the program as the print program and the calculator: a program of
// that name in the current folder (a data folder, a share) is never started.
std::string XmlOutputProgram() {
  std::string folder = XmlOutputProgramFolder;
  if (folder.empty()) {
    char program[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    folder = program;
    folder.resize(folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
  }
  return folder + "\\LVXMLRUN.EXE";
}

}  // namespace

bool XmlOutputProgramExists() { return FileExists(XmlOutputProgram()); }

void RunXmlOutputProgram() {
  if (!XmlOutputProgramExists()) return;
  // The quotes keep a folder name with blanks together as one program path.
  RunCommandLine(ShortStr("\"" + XmlOutputProgram() + "\" /A /T=AUTO"));
}

std::string InfoFilePath(const char* name) {
  const ShortStr docs = GetDocsFolder();
  return docs.Empty() ? InCurrentFolder(name) : docs.Str() + "\\" + name;
}

bool InfoFileExists(const char* name) { return FileExists(InfoFilePath(name)); }

std::optional<TDealerFile> FindDealerFile() {
  // The order is the preference: the first name that exists is taken, so dealer.chm hides a
  // dealer.txt beside it.
  static constexpr std::pair<const char*, DealerKind> kNames[] = {
      {"dealer.chm", DealerKind::HtmlHelp}, {"dealer.htm", DealerKind::Document}, {"dealer.doc", DealerKind::Document},
      {"dealer.bmp", DealerKind::Picture},  {"dealer.jpg", DealerKind::Picture},  {"dealer.htd", DealerKind::WebPage},
      {"dealer.msg", DealerKind::Message},  {"dealer.txt", DealerKind::Text}};
  for (const auto& [name, kind] : kNames) {
    const std::string path = InfoFilePath(name);
    if (FileExists(path)) return TDealerFile{path, kind};
  }
  return std::nullopt;
}

void OpenDealerFile() {
  const std::optional<TDealerFile> dealer = FindDealerFile();
  if (!dealer) return;
  switch (dealer->Kind) {
    case DealerKind::Text: OpenTextViewer(dealer->Path, DealerTitle(), false, nullptr); break;
    case DealerKind::Message: {
      std::string data, text;
      if (!ReadLimited(dealer->Path, data)) return;
      // Both line endings become a single carriage return, and the last line gets one too:
      // "A\r\nB" turns into "A\rB\r".
      size_t start = 0;
      while (start < data.size()) {
        size_t end = data.find('\n', start);
        std::string line = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line + "\r";
        start = end == std::string::npos ? data.size() : end + 1;
      }
      ShowInfoBox(nullptr, text);
      break;
    }
    case DealerKind::Picture: ShowPictureDialog(MainWindowHandle(), dealer->Path); break;
    case DealerKind::HtmlHelp: PluginRunHtmlHelp(MainWindowHandle(), ShortStr(dealer->Path), 0); break;
    case DealerKind::WebPage:
      TWebPageDialog::Create(nullptr, kDealerPageLines, kDealerPageColumns, "file://" + dealer->Path, DealerTitle());
      break;
    // The plug-in opens documents with the programs the system has for them.
    case DealerKind::Document:
      PluginCommand(ShortStr(dealer->Path), ShortStr(), ShortStr(), ShortStr(), ShortStr());
      break;
  }
}

HBITMAP LoadPictureFile(const std::string& file) {
  std::string data;
  if (!ReadLimited(file, data) || data.empty()) return nullptr;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, data.size());
  if (!memory) return nullptr;
  std::copy(data.begin(), data.end(), static_cast<char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // With TRUE the stream owns the memory and frees it on its last release, so GlobalFree is right
  // only when no stream was made.
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return nullptr;
  }
  IPicture* picture = nullptr;
  HBITMAP copy = nullptr;
  if (OleLoadPicture(stream, LONG(data.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)) == S_OK &&
      picture) {
    OLE_HANDLE handle = 0;
    SHORT type = 0;
    // The handle belongs to the picture object and goes with its release, so the bitmap is copied
    // before that. The caller owns the copy and must delete it.
    if (picture->get_Type(&type) == S_OK && type == PICTYPE_BITMAP && picture->get_Handle(&handle) == S_OK)
      copy = HBITMAP(CopyImage(reinterpret_cast<HANDLE>(uintptr_t(handle)), IMAGE_BITMAP, 0, 0, 0));
    picture->Release();
  }
  stream->Release();
  return copy;
}

void ShowPictureDialog(HWND parent, const std::string& file) {
  HBITMAP bitmap = LoadPictureFile(file);
  if (!bitmap) return;
  // Registration runs once, on the first picture that loads; its result is remembered, so after a
  // failure later calls open no window either.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PictureProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPictureClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  const SIZE size = GetBitmapSize(bitmap);
  RECT frame{0, 0, size.cx, size.cy};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // Grows the client size by the frame, which makes left and top negative. With borders of 3, a
  // picture 300 wide gives -3 to 303, so the width below is 306.
  AdjustWindowRect(&frame, style, FALSE);
  RECT over{};
  // A minimized parent has no useful position, so the window is then centred in the work area, as
  // it is without a parent.
  if (!parent || IsIconic(parent) || !GetWindowRect(parent, &over))
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HWND window = registered ? CreateWindowExA(WS_EX_DLGMODALFRAME, kPictureClass, DealerTitle().c_str(), style,
                                             (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2,
                                             width, height, parent, nullptr, GetModuleHandleA(nullptr), nullptr)
                           : nullptr;
  if (!window) {
    DeleteObject(bitmap);
    return;
  }
  // The window was created hidden, so the bitmap is in place before the first paint asks for it.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap));
  // Modal over its owner, as a dialog would be.
  if (parent) EnableWindow(parent, FALSE);
  ShowWindow(window, SW_SHOWNORMAL);
  MSG msg;
  while (IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (parent) EnableWindow(parent, TRUE);
  // Each repaint draws from this bitmap, so it is deleted only after the loop has ended.
  DeleteObject(bitmap);
}

// Answers 0 for an unknown tip, 1 for one last shown on another day, 2 for one shown today and 3
// for one never to be shown again; 3 takes precedence over the day.
int WINAPI TipState(const char* name) {
  const std::string_view wanted(name ? name : "");
  for (const TTipState& tip : ShellSettings.Tips) {
    if (tip.Name.View() != wanted) continue;
    if (tip.NeverAgain) return 3;
    return tip.LastShown == Today() ? 2 : 1;
  }
  return 0;
}

// Action 1 records a showing, 2 also bars the tip for good, and 3 forgets it, so that TipState
// answers 0 again; other values change nothing. A null name counts as the empty name.
void WINAPI SetTipState(const char* name, int action) {
  const ShortStr wanted(name ? name : "");
  auto& tips = ShellSettings.Tips;
  auto found = std::find_if(tips.begin(), tips.end(), [&](const TTipState& tip) { return tip.Name == wanted; });
  if (action == 3) {
    if (found != tips.end()) tips.erase(found);
    return;
  }
  if (action != 1 && action != 2) return;
  if (found == tips.end()) {
    TTipState fresh;
    fresh.Name = wanted;
    fresh.LastShown = kNewTipDay;
    // Inserting invalidates the old iterator, so the one returned is used for the updates below.
    found = tips.insert(tips.begin(), fresh);
  }
  found->LastShown = Today();
  ++found->Showings;
  if (action == 2) found->NeverAgain = 1;
}

void ShowStartupTip() {
  using TipKindEntry = int(WINAPI*)(const char* name);
  using TipEntry = void(WINAPI*)(HWND, int(WINAPI*)(const char*), void(WINAPI*)(const char*, int));
  auto& tips = ShellSettings.Tips;
  if (!tips.empty())
    if (auto kind = PluginProcAs<TipKindEntry>("envWBGetTipKind")) {
      TPluginFpuBracket bracket;
      // Tips for which the plug-in reports kind 0 are dropped. Without that plug-in entry the list
      // stays as it is, since nothing can tell which tips still exist.
      tips.erase(std::remove_if(tips.begin(), tips.end(),
                                [&](const TTipState& tip) { return kind(tip.Name.Str().c_str()) == 0; }),
                 tips.end());
    }
  if (IsCustomAccountTerm()) return;
  if (auto show = PluginProcAs<TipEntry>("envWBTip")) {
    TPluginFpuBracket bracket;
    show(MainWindowHandle(), &TipState, &SetTipState);
  }
}
