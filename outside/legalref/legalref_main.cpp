// LEGALREF.EXE: the reference program's viewer window (see legalref.h).
#include <fstream>
#include <iterator>

#include "outside/legalref/legalref.h"

namespace {

enum : int { kTextControl = 100 };

// The viewer's own texts are written in UTF-8; documents are in 1251.
std::string Ansi(const char* utf8) {
  // Windows converts between code pages by way of UTF-16. The 256 places include the closing zero,
  // so a text may have up to 255 wide characters.
  wchar_t wide[256] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  char text[512] = {};
  WideCharToMultiByte(1251, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// An unreadable file gives an empty text, as the first read already fails.
std::string ReadDocument(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // Documents of the base are short; a larger file is cut.
  for (char ch; text.size() < (1u << 20) && in.get(ch);) {
    // The edit control breaks lines at CR LF, so a lone LF gets its CR: "a\nb" becomes "a\r\nb",
    // while an existing "\r\n" stays as it is.
    if (ch == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
    text += ch;
  }
  return text;
}

void Show(HWND window, const std::string& title, const std::string& text) {
  SetWindowTextA(window, title.c_str());
  SetDlgItemTextA(window, kTextControl, text.c_str());
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
}

// Titles are listed in the order the search returns them, not sorted as for a lookup. The base
// path is already in the ANSI code page, so Ansi is applied to the message alone.
std::string Contents(const std::string& base) {
  std::string list;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((base + "\\*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Ansi("Нет документов в ") + base;
  do list += LegalDocumentTitle(base + "\\" + found.cFileName) + "\r\n";
  while (FindNextFileA(search, &found));
  FindClose(search);
  return list;
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Created with no size; WM_SIZE stretches the control over the whole client area.
      CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0, 0,
                      window, HMENU(INT_PTR(kTextControl)), GetModuleHandleA(nullptr), nullptr);
      return 0;
    case WM_SIZE:
      MoveWindow(GetDlgItem(window, kTextControl), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data->dwData != kShowDocument || data->cbData == 0 || data->cbData > MAX_PATH) return 0;
      // The sender need not have ended the data with a zero, so the string is built from the byte
      // count and then cut at the first zero. CallGarant's count includes that zero: an
      // 8-character path arrives as 9 bytes.
      std::string path(static_cast<const char*>(data->lpData), data->cbData);
      path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
      // The path is checked against this program's own base before the file is opened. The 0
      // returned here makes CallGarant report -5.
      if (!IsLegalDocument(LegalBaseFolder(nullptr), path)) return 0;
      Show(window, LegalDocumentTitle(path), ReadDocument(path));
      return 1;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The text between the first "{" and the last "}" of the command line.
std::string LookupText(const char* line) {
  std::string_view text(line);
  const size_t open = text.find('{'), close = text.rfind('}');
  // A missing or reversed pair of braces gives an empty text. Inner braces survive because the
  // outermost pair is taken: "{tax {2}}" gives "tax {2}".
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ViewerProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kViewerClass;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, kViewerClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  const std::string base = LegalBaseFolder(nullptr);
  const std::string text = LookupText(commandLine);
  std::string path;
  // Without braces, or with "{}", the titles of the base are shown. A lookup that fails for
  // whatever reason gets the same message with the text asked for.
  if (text.empty())
    Show(window, Ansi("Правовая система"), Contents(base));
  else if (FindLegalDocument(base, text, path) == 0)
    Show(window, LegalDocumentTitle(path), ReadDocument(path));
  else
    Show(window, Ansi("Правовая система"), Ansi("Документ не найден: ") + text);
  MSG msg;
  // GetMessageA returns 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
