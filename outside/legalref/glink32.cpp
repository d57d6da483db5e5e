/*
 * Hands documents of the base to the viewer program that lies beside this library. StartGarant
 * attaches to a running viewer window or starts the program, then sets the flag CallGarant
 * requires. CallGarant looks the text up, seeks the window afresh and sends it the document's
 * path; PresentReference does the lookup alone and needs neither flag nor window.
 */
#include "outside/legalref/legalref.h"

namespace {

// Set in DllMain; while null, GetModuleFileNameA would name the host program instead of this
// library.
HMODULE ThisModule = nullptr;
bool Started = false;
// How long the just started program may take to show its window.
constexpr DWORD kStartLimitMs = 20000;

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(ThisModule, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Whether the window belongs to a process of the viewer beside this library:
// any program can register a window of the viewer's class.
bool IsOurViewer(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return false;
  char image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool named = QueryFullProcessImageNameA(process, 0, image, &size) != FALSE;
  CloseHandle(process);
  if (!named) return false;
  char found[MAX_PATH] = {}, expected[MAX_PATH] = {};
  const std::string program = ModuleFolder() + kViewerProgram;
  // One file can be spelled with short 8.3 names or long ones, so both paths are brought to the
  // long form before comparing. A length of 0 means failure, MAX_PATH or more a buffer too small.
  const DWORD a = GetLongPathNameA(image, found, MAX_PATH), b = GetLongPathNameA(program.c_str(), expected, MAX_PATH);
  return a && a < MAX_PATH && b && b < MAX_PATH && lstrcmpiA(found, expected) == 0;
}

HWND ViewerWindow() {
  for (HWND window = FindWindowExA(nullptr, nullptr, kViewerClass, nullptr); window;
       window = FindWindowExA(nullptr, window, kViewerClass, nullptr))
    if (IsOurViewer(window)) return window;
  return nullptr;
}

}  // namespace

extern "C" int WINAPI StartGarant(int) {
  if (!ViewerWindow()) {
    std::string line = "\"" + ModuleFolder() + kViewerProgram + "\"";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
      return 1;
    // A CallGarant right after this one needs the window, so the new process gets time to reach
    // its message loop.
    WaitForInputIdle(process.hProcess, kStartLimitMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  Started = true;
  return 0;
}

extern "C" int WINAPI CallGarant(const char* text) {
  if (!Started) return -6;
  std::string path;
  int found = FindLegalDocument(LegalBaseFolder(ThisModule), text ? text : "", path);
  if (found != 0) return found;
  HWND viewer = ViewerWindow();
  if (!viewer) return -5;
  COPYDATASTRUCT data{kShowDocument, DWORD(path.size() + 1), path.data()};
  DWORD_PTR answer = 0;
  // Sent, not posted, because the path need only stay valid during the call. The viewer answers 1
  // for a document shown and 0 for a refused one, which becomes -5 here.
  if (!SendMessageTimeoutA(viewer, WM_COPYDATA, 0, LPARAM(&data), SMTO_ABORTIFHUNG, kStartLimitMs, &answer) ||
      answer != 1)
    return -5;
  return 0;
}

extern "C" int WINAPI PresentReference(const char* text) {
  std::string path;
  return FindLegalDocument(LegalBaseFolder(ThisModule), text ? text : "", path) == 0 ? 0 : 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ThisModule = instance;
  return TRUE;
}
