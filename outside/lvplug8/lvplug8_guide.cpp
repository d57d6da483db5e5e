// The guide, browser and help entries: a page view that shows the guide's
// pages (docs\guide\lv8), hands "lv:" and other links to the program's link
// callback and follows those the program leaves to it, reporting each
// page's title; a help window that shows the page of a topic; and HTML Help
// through the system's viewer.
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "outside/lvplug8/lvplug8_guide_page.h"

namespace {

using LinkCallback = int32_t(WINAPI*)(int32_t unused, const char* address);
using NewWindowCallback = int32_t(WINAPI*)(void* userData);
using TitleCallback = int32_t(WINAPI*)(void* userData, const char* title);

constexpr char kViewClass[] = "Lv8GuideView";
constexpr char kHelpClass[] = "Lv8GuideHelp";
constexpr int kMargin = 12;

HINSTANCE Module() {
  HMODULE m = nullptr;
  // The address of this function stands for the module that holds it, so the window classes belong
  // to that module and not to the program that loaded it. UNCHANGED_REFCOUNT leaves the load count
  // alone, so the handle needs no FreeLibrary.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Module), &m);
  return m;
}

// The length is passed explicitly instead of -1, so no terminator is counted or stored. The first
// call only measures. Empty or unconvertible text measures as 0 and comes back as an empty string.
std::wstring Wide(const std::string& text, UINT codePage) {
  const int units = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(std::max(units, 0)), L'\0');
  if (units > 0) MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), units);
  return wide;
}

std::string NarrowIn(const std::wstring& text, UINT codePage) {
  const int bytes = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(std::max(bytes, 0)), '\0');
  if (bytes > 0) WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// Goes through UTF-16 because Windows has no direct call between two code pages. Page text is kept
// in UTF-8, while the callbacks and the file functions used here take ANSI, so titles and link
// addresses pass through this on their way out.
std::string Utf8ToAnsi(const std::string& text) { return NarrowIn(Wide(text, CP_UTF8), CP_ACP); }
std::string AnsiToUtf8(const std::string& text) { return NarrowIn(Wide(text, CP_ACP), CP_UTF8); }

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file of at most the page limit; false when it cannot be read whole.
bool ReadPageFile(const std::string& path, std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  // The size is checked before the buffer is allocated, so a huge file costs no memory. An empty
  // file counts as read without calling ReadFile; for others a short read is a failure.
  bool ok = size != INVALID_FILE_SIZE && size <= kGuidePageMaxBytes;
  if (ok) {
    text.assign(size, '\0');
    DWORD read = 0;
    ok = size == 0 || (ReadFile(file, text.data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

// "file://C:\x.html", "file:///C:/x.html" or a plain path, as a path.
std::string PathOfAddress(std::string address) {
  if (address.rfind("file:", 0) == 0) {
    address.erase(0, 5);
    while (!address.empty() && address.front() == '/') address.erase(0, 1);
  }
  for (char& ch : address)
    if (ch == '/') ch = '\\';
  return address;
}

// Set by envQvhInit and emptied by envQvhDone. GuidePage builds paths from it: with "C:\docs" the
// name "index" gives "C:\docs\guide\lv8\index.html".
std::string GuideDocsFolder;

std::string GuidePage(const std::string& name) { return GuideDocsFolder + "\\guide\\lv8\\" + name + ".html"; }

// ------------------------------------------------------------ page view --

struct TPageView {
  HWND Window = nullptr;
  // The path of the page on show. Follow resolves relative links against it, so it has to change
  // together with Page.
  std::string PagePath;
  TGuidePage Page;
  LinkCallback OnLink = nullptr;
  NewWindowCallback OnNewWindow = nullptr;
  TitleCallback OnTitle = nullptr;
  void* UserData = nullptr;
  int Focused = -1;  // block index of the focused link
  // The link rectangles of the last Paint, in client coordinates, each with its block index.
  // LinkAt tests clicks against them, so they match what was last drawn.
  std::vector<std::pair<RECT, int>> LinkRects;
  HFONT Normal = nullptr, Bold = nullptr, Underlined = nullptr;

  // Reads and parses into locals and replaces the view's state only when both succeed, so a failed
  // load leaves the old page, its path and the focus as they were.
  bool Navigate(const std::string& address) {
    const std::string path = PathOfAddress(address);
    std::string text;
    TGuidePage page;
    if (!ReadPageFile(path, text) || !ParseGuidePage(text, page)) return false;
    Page = std::move(page);
    PagePath = path;
    // The index belongs to the old page's blocks and would point at an unrelated block of the new
    // one.
    Focused = -1;
    if (OnTitle) OnTitle(UserData, Utf8ToAnsi(Page.Title).c_str());
    if (Window) InvalidateRect(Window, nullptr, TRUE);
    return true;
  }

  // Called with the clicked block or with Focused, which is -1 while no link has the focus; the
  // range check turns that case into no action.
  void Follow(int block) {
    if (block < 0 || size_t(block) >= Page.Blocks.size()) return;
    // A copy, because a callback that navigates this view replaces Page.Blocks while the address
    // is still needed.
    const std::string address = Page.Blocks[size_t(block)].Address;
    // The program may take the link itself: then the view stays.
    if (OnLink && OnLink(0, Utf8ToAnsi(address).c_str()) == 0) return;
    // Reached when there is no link callback or it returned nonzero; a zero return means the
    // program took the link.
    const std::string target = ResolveGuideAddress(PagePath, Utf8ToAnsi(address));
    if (target == "cmd:new_window") {
      if (OnNewWindow) OnNewWindow(UserData);
      return;
    }
    // Three forms are loaded: a "file:" address, a drive path (its colon at index 1) and a path
    // starting with two backslashes. Other schemes, and the empty result for a "#" address, end
    // here with the page unchanged.
    if (target.rfind("file:", 0) == 0 || target.find(':') == 1 || target.rfind("\\\\", 0) == 0) Navigate(target);
  }

  // Moves the focus among the link blocks in page order, wrapping at both ends; step is 1 or -1.
  // The list is rebuilt on each call, so it fits whatever page is loaded.
  void MoveFocus(int step) {
    std::vector<int> links;
    for (size_t i = 0; i < Page.Blocks.size(); ++i)
      if (Page.Blocks[i].BlockKind == TGuideBlock::Link) links.push_back(int(i));
    if (links.empty()) return;
    auto at = std::find(links.begin(), links.end(), Focused);
    // With no link focused, a forward step takes the first link and a backward step the last.
    // Adding the count keeps the remainder from going negative: with three links, stepping back
    // from the first gives (0 - 1 + 3) % 3 = 2, the last.
    int index = at == links.end() ? (step > 0 ? 0 : int(links.size()) - 1)
                                  : (int(at - links.begin()) + step + int(links.size())) % int(links.size());
    Focused = links[size_t(index)];
    InvalidateRect(Window, nullptr, TRUE);
  }

  // Lays the blocks out from top to bottom and draws them in the same pass, rebuilding LinkRects
  // as it goes. No layout is kept between paints, so a resize or a new page needs only an
  // invalidation.
  void Paint(HDC dc) {
    RECT client{};
    GetClientRect(Window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    LinkRects.clear();
    int top = kMargin;
    // Lines wrap a little short of the margin: glyphs may draw wider than
    // their measure.
    const int width = std::max(int(client.right) - 3 * kMargin, 40);
    for (size_t i = 0; i < Page.Blocks.size(); ++i) {
      const TGuideBlock& block = Page.Blocks[i];
      const std::wstring text = Wide(block.Content, CP_UTF8);
      HFONT font = block.BlockKind == TGuideBlock::Heading ? Bold
                   : block.BlockKind == TGuideBlock::Link  ? Underlined
                                                           : Normal;
      HGDIOBJ old = SelectObject(dc, font);
      // The box starts with no height; the measuring call fills that in. In a client 560 wide, the
      // width is 560 - 36 = 524, so lines run from 12 to at most 536.
      RECT box{kMargin, top, kMargin + width, top};
      // DT_CALCRECT draws nothing. It sets the bottom of the box and fits its right edge to the
      // text, which is what later bounds the clickable area. DT_NOPREFIX keeps an ampersand in the
      // text from being taken as an underline mark.
      DrawTextW(dc, text.c_str(), int(text.size()), &box, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
      SetTextColor(dc, block.BlockKind == TGuideBlock::Link ? RGB(0, 0, 192) : RGB(0, 0, 0));
      // The measure gives the height; the text is drawn over the whole
      // width, so that a last glyph measured short is not clipped.
      RECT draw{box.left, box.top, kMargin + width, box.bottom};
      DrawTextW(dc, text.c_str(), int(text.size()), &draw, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
      // Widens the link and focus rectangle a little past the measured text, for the same reason
      // as the wider draw rectangle.
      box.right += 4;
      if (block.BlockKind == TGuideBlock::Link) {
        LinkRects.emplace_back(box, int(i));
        if (int(i) == Focused && GetFocus() == Window) DrawFocusRect(dc, &box);
      }
      // The font must be out of the device context before DestroyView can delete it.
      SelectObject(dc, old);
      top = box.bottom + (block.BlockKind == TGuideBlock::Heading ? 10 : 6);
    }
  }

  int LinkAt(POINT point) const {
    for (const auto& [rect, block] : LinkRects)
      if (PtInRect(&rect, point)) return block;
    return -1;
  }
};

// The views that exist, put in by CreateView and taken out by DestroyView. envQvhDone uses the set
// to destroy those that the program left open.
std::set<TPageView*> LiveViews;

TPageView* ViewOf(HWND window) { return reinterpret_cast<TPageView*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// A handle is the view's address as an integer. It is looked up in the set before anything is read
// through it, so zero or a value not in the set gives null.
TPageView* LiveView(int32_t handle) {
  auto* view = reinterpret_cast<TPageView*>(intptr_t(handle));
  return LiveViews.count(view) ? view : nullptr;
}

// A negative height asks for that character height rather than the height of the whole cell. The
// Russian character set makes the font mapper choose a face with Cyrillic letters.
HFONT MakeFont(int height, int weight, bool underline) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, underline, FALSE, RUSSIAN_CHARSET, 0, 0, 0, 0, L"Tahoma");
}

// The view is found through the window's user data, which is null before WM_NCCREATE and again
// once DestroyView has cleared it, so the cases that use the view test it first.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TPageView* view = ViewOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // CreateView passes the view as the creation parameter. The break leads on to DefWindowProc,
      // whose nonzero answer lets the creation continue.
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even without a view, because they validate the window;
      // otherwise WM_PAINT would keep coming.
      HDC dc = BeginPaint(window, &paint);
      if (view) view->Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    // Inside a dialog, this brings Tab and Enter to WM_KEYDOWN below instead of leaving them to
    // the dialog's own keyboard handling.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
    // The focus rectangle is drawn only while the window has the focus, so gaining or losing it
    // needs a repaint.
    case WM_KILLFOCUS: InvalidateRect(window, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      if (view) {
        POINT point{short(LOWORD(lParam)), short(HIWORD(lParam))};
        const int link = view->LinkAt(point);
        if (link >= 0) {
          // Set before Follow, because a successful Navigate resets Focused to -1. In the other
          // order, the old page's index would stay on the new page.
          view->Focused = link;
          view->Follow(link);
        }
      }
      return 0;
    case WM_KEYDOWN:
      if (!view) break;
      if (wParam == VK_TAB) view->MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
      else if (wParam == VK_RETURN) view->Follow(view->Focused);
      else break;
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterViewClass() {
  WNDCLASSEXA info{};
  // The class stays registered after the first view, so later calls find it and stop here.
  if (GetClassInfoExA(Module(), kViewClass, &info)) return true;
  info.cbSize = sizeof info;
  info.lpfnWndProc = ViewProc;
  info.hInstance = Module();
  info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  info.lpszClassName = kViewClass;
  // Line wrapping depends on the width, so a resize has to redraw the whole client area, not just
  // the newly exposed strip.
  info.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  return RegisterClassExA(&info) != 0;
}

// Returns a view that is owned through LiveViews and freed by DestroyView, or null. The object is
// made before the window because ViewProc receives it while CreateWindowEx is still running; its
// Window field is filled in only when that call returns.
TPageView* CreateView(HWND parent, const RECT& rect) {
  if (!RegisterViewClass()) return nullptr;
  auto* view = new TPageView();
  view->Normal = MakeFont(-14, FW_NORMAL, false);
  view->Bold = MakeFont(-18, FW_BOLD, false);
  view->Underlined = MakeFont(-14, FW_NORMAL, true);
  view->Window = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, Module(), view);
  if (!view->Window) {
    delete view;
    return nullptr;
  }
  LiveViews.insert(view);
  return view;
}

// Accepts null, so the exported functions can pass on LiveView's result unchecked. The user data
// is cleared before DestroyWindow, so messages sent during destruction find no view, and the fonts
// and the object go only after the window.
void DestroyView(TPageView* view) {
  if (!view) return;
  LiveViews.erase(view);
  // The window may already have gone together with its parent; the view object and its fonts still
  // have to be freed.
  if (IsWindow(view->Window)) {
    SetWindowLongPtrA(view->Window, GWLP_USERDATA, 0);
    DestroyWindow(view->Window);
  }
  for (HFONT font : {view->Normal, view->Bold, view->Underlined}) DeleteObject(font);
  delete view;
}

// ----------------------------------------------------------- help window --

HWND HelpWindow = nullptr;
// Non-null only while the help window exists. HelpProc frees it on WM_DESTROY and clears both
// globals, so the next ShowHelpPage builds a new pair.
TPageView* HelpView = nullptr;

int32_t WINAPI HelpTitle(void*, const char* title) {
  if (!HelpWindow) return 0;
  return SetWindowTextW(HelpWindow, Wide(title ? title : "", CP_ACP).c_str());
}

LRESULT CALLBACK HelpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // WM_SIZE can arrive before the view has been created, hence the test. Later it keeps the
      // view filling the client area.
      if (HelpView) MoveWindow(HelpView->Window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      // Passes the focus to the child, where ViewProc handles Tab and Enter.
      if (HelpView) SetFocus(HelpView->Window);
      return 0;
    case WM_DESTROY:
      // A parent gets WM_DESTROY while its children still exist, so DestroyView can take the child
      // window down in the normal way.
      DestroyView(HelpView);
      HelpView = nullptr;
      HelpWindow = nullptr;
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Shows the first page of the names that exists in the help window.
bool ShowHelpPage(std::initializer_list<std::string> names) {
  // The names are tried in order and empty ones are skipped: for "", "usage", "index" the usage
  // page is shown if its file exists, else the contents. With none found, no window is created.
  std::string path;
  for (const std::string& name : names)
    if (!name.empty() && FileExists(GuidePage(name))) {
      path = GuidePage(name);
      break;
    }
  if (path.empty()) return false;
  if (!HelpWindow) {
    WNDCLASSEXA info{};
    if (!GetClassInfoExA(Module(), kHelpClass, &info)) {
      info.cbSize = sizeof info;
      info.lpfnWndProc = HelpProc;
      info.hInstance = Module();
      info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      info.lpszClassName = kHelpClass;
      if (!RegisterClassExA(&info)) return false;
    }
    HelpWindow = CreateWindowExA(0, kHelpClass, "", WS_OVERLAPPEDWINDOW, 120, 80, 560, 420, nullptr, nullptr,
                                 Module(), nullptr);
    if (!HelpWindow) return false;
    RECT client{};
    GetClientRect(HelpWindow, &client);
    HelpView = CreateView(HelpWindow, client);
    if (!HelpView) {
      // This sends WM_DESTROY to HelpProc, which resets HelpWindow to null, so the next call
      // starts afresh.
      DestroyWindow(HelpWindow);
      return false;
    }
    // Must be set before Navigate below, or the first page's title would not reach the caption.
    HelpView->OnTitle = HelpTitle;
  }
  // On failure a newly created window stays hidden, as it has no WS_VISIBLE style, and one already
  // open keeps its page.
  if (!HelpView->Navigate(path)) return false;
  ShowWindow(HelpWindow, SW_SHOWNORMAL);
  SetForegroundWindow(HelpWindow);
  return true;
}

}  // namespace

extern "C" {

int32_t WINAPI envQvhInit(const char* docsFolder) {
  if (!docsFolder || IsBadStringPtrA(docsFolder, MAX_PATH)) return 0;
  // The folder is kept even when the contents page is absent and the result is 0.
  GuideDocsFolder = docsFolder;
  return FileExists(GuidePage("index")) ? 1 : 0;
}

void WINAPI envQvhDone() {
  // The help window goes first: its WM_DESTROY frees HelpView and clears the pointer. If the loop
  // below ran first, HelpView would be left pointing at a freed view.
  if (HelpWindow) DestroyWindow(HelpWindow);
  while (!LiveViews.empty()) DestroyView(*LiveViews.begin());
  GuideDocsFolder.clear();
}

int32_t WINAPI envQvhCreate(HWND parent, const RECT* rect, int32_t, const char*, const char* startPage, const char*,
                            void* userData, LinkCallback link, NewWindowCallback newWindow, TitleCallback title,
                            int32_t) {
  if (!IsWindow(parent)) return 0;
  RECT place{};
  // Without a rectangle the view is created with zero size at the parent's origin.
  if (rect) place = *rect;
  TPageView* view = CreateView(parent, place);
  if (!view) return 0;
  view->OnLink = link;
  view->OnNewWindow = newWindow;
  view->OnTitle = title;
  view->UserData = userData;
  // Comes after the callbacks are set, so the start page's title is reported. If the page does not
  // load, the handle is still returned and the view stays empty.
  if (startPage) view->Navigate(startPage);
  return int32_t(reinterpret_cast<intptr_t>(view));
}

void WINAPI envQvhDestroy(int32_t control) { DestroyView(LiveView(control)); }

HWND WINAPI envQvhHwnd(int32_t control) {
  TPageView* view = LiveView(control);
  return view ? view->Window : nullptr;
}

// A command names a page of the guide (a document's name, a topic).
int32_t WINAPI envQvhExec(int32_t control, const char* command) {
  TPageView* view = LiveView(control);
  if (!view || !command) return 0;
  return FileExists(GuidePage(command)) && view->Navigate(GuidePage(command)) ? 1 : 0;
}

int32_t WINAPI envQvhGoToURL(int32_t control, const char* address, int32_t) {
  TPageView* view = LiveView(control);
  if (!view || !address) return 0;
  // The same command that Follow recognises in a link. It succeeds even when no callback was
  // given.
  if (std::string(address) == "cmd:new_window") {
    if (view->OnNewWindow) view->OnNewWindow(view->UserData);
    return 1;
  }
  // The address is not resolved against the current page, unlike a link's.
  return view->Navigate(address) ? 1 : 0;
}

int32_t WINAPI envWBCreate(HWND parent, const RECT* rect, int32_t) {
  if (!IsWindow(parent)) return 0;
  RECT place{};
  if (rect) place = *rect;
  // No callbacks are set, so Follow passes straight to resolving the link. The view lives in the
  // same set as the envQvh ones, which is why envWBHwnd can share their lookup.
  TPageView* view = CreateView(parent, place);
  return view ? int32_t(reinterpret_cast<intptr_t>(view)) : 0;
}

void WINAPI envWBDestroy(int32_t control) { DestroyView(LiveView(control)); }

HWND WINAPI envWBHwnd(int32_t control) { return envQvhHwnd(control); }

int32_t WINAPI envWBGoToURL(int32_t control, const char* address) {
  TPageView* view = LiveView(control);
  return view && address && view->Navigate(address) ? 1 : 0;
}

void WINAPI envQvhHelpContent() { ShowHelpPage({"index"}); }
void WINAPI envQvhHelpUsage() { ShowHelpPage({"usage", "index"}); }
// The page named after the topic, else after the second one, else the
// contents.
void WINAPI envQvhHelpContext(const char* topic, const char* second) {
  // A null name becomes an empty one, which ShowHelpPage skips.
  ShowHelpPage({topic ? topic : "", second ? second : "", "index"});
}
void WINAPI envQvhHelpKeyword(const char* keyword) { ShowHelpPage({keyword ? keyword : "", "index"}); }
// A document's own page (named as the document), else its topic's.
void WINAPI envQvhHelpCommand(const char* documentName, const char* topic) {
  ShowHelpPage({documentName ? documentName : "", topic ? topic : "", "index"});
}

// HTML Help of the system: "file.chm::/page.htm" as it stands; a context
// number asks for that topic. Nonzero when a viewer window came up.
int32_t WINAPI envRunHtmlHelp(HWND window, const char* file, int32_t context) {
  using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  // Loaded on the first call and kept for the life of the process; a failed load is remembered
  // too, and later calls then return 0.
  static HMODULE viewer = LoadLibraryA("hhctrl.ocx");
  auto htmlHelp = viewer ? reinterpret_cast<HtmlHelpProc>(reinterpret_cast<void*>(GetProcAddress(viewer, "HtmlHelpA")))
                         : nullptr;
  if (!htmlHelp || !file) return 0;
  constexpr UINT kDisplayTopic = 0x0000, kHelpContext = 0x000F;
  HWND shown = context ? htmlHelp(window, file, kHelpContext, DWORD_PTR(context))
                       : htmlHelp(window, file, kDisplayTopic, 0);
  return shown ? 1 : 0;
}

}  // extern "C"
