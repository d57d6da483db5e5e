// lvplug8.dll: start and end, message pre-translation, wildcard matching,
// auxiliary switches and strings, block names and images: the
// least behaviour the program relies on (the folder choice has a file of
// its own).
#include "outside/lvplug8/lvplug8.h"

#include <cstring>

#include "outside/lvplug8/lvplug8_state.h"

PlugState Plug;

namespace {

char Fold(char c) {
  char one[2] = {c, 0};
  CharUpperBuffA(one, 1);
  return one[0];
}

// "*" any run, "?" one character; case ignored (code page of the caller).
bool Match(const char* name, const char* mask) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*mask == '*') {
      star = mask++;
      resume = name;
    } else if (*mask == '?' || (*mask && Fold(*mask) == Fold(*name))) {
      ++mask;
      ++name;
    } else if (star) {
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == 0;
}

}  // namespace

extern "C" {

BOOL WINAPI envInit() {
  Plug.Initialised = true;
  return TRUE;
}

void WINAPI envDone() {
  NoteCallerFpu();
  Plug.Initialised = false;
  Plug.AuxStrings.clear();
}

int WINAPI envPreTranslate(HWND, MSG*) { return 0; }

BOOL WINAPI envWildcardMatch(const char* name, const char* mask) {
  NoteCallerFpu();
  return name && mask && Match(name, mask);
}

void WINAPI envInvalidateFileOptions() { NoteCallerFpu(); }

void WINAPI envAuxSwitch(int kind, int value) {
  NoteCallerFpu();
  if (kind >= 0 && kind < int(sizeof Plug.AuxSwitches / sizeof Plug.AuxSwitches[0])) Plug.AuxSwitches[kind] = value;
}

int WINAPI envDiagAuxSwitch(int kind) {
  if (kind < 0 || kind >= int(sizeof Plug.AuxSwitches / sizeof Plug.AuxSwitches[0])) return -1;
  return Plug.AuxSwitches[kind];
}

// Strings kept for the run, by two numbers; the buffer holds 256 bytes.
BOOL WINAPI envGetAuxStr(int a, int b, char* buffer) {
  NoteCallerFpu();
  auto found = Plug.AuxStrings.find({a, b});
  if (!buffer || found == Plug.AuxStrings.end()) return FALSE;
  std::strncpy(buffer, found->second.c_str(), 255);
  buffer[255] = 0;
  return TRUE;
}

BOOL WINAPI envSetAuxStr(int a, int b, const char* text) {
  NoteCallerFpu();
  Plug.AuxStrings[{a, b}] = text ? std::string(text).substr(0, 255) : std::string();
  return TRUE;
}

BOOL WINAPI envGetAuxList(int, int, void*) {
  NoteCallerFpu();
  return FALSE;
}

BOOL WINAPI envGetBlockName(int, char* buffer) {
  NoteCallerFpu();
  if (buffer) buffer[0] = 0;
  return FALSE;
}

// Images: bitmaps and icons through the system's loaders; a = 1 for an
// icon, sizes 0 by 0 for the picture's own.
HANDLE WINAPI envImgLoadFile(const char* file, int icon, int width, int height) {
  NoteCallerFpu();
  if (!file || !*file) return nullptr;
  return LoadImageA(nullptr, file, icon ? IMAGE_ICON : IMAGE_BITMAP, width, height, LR_LOADFROMFILE);
}

void WINAPI envImgGetSize(HANDLE image, int icon, int* width, int* height) {
  NoteCallerFpu();
  int w = 0, h = 0;
  if (image && !icon) {
    BITMAP info{};
    if (GetObjectA(image, sizeof info, &info)) {
      w = info.bmWidth;
      h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    }
  } else if (image) {
    ICONINFO info{};
    if (GetIconInfo(static_cast<HICON>(image), &info)) {
      BITMAP mask{};
      if (info.hbmMask && GetObjectA(info.hbmMask, sizeof mask, &mask)) {
        w = mask.bmWidth;
        h = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
      }
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

void WINAPI envImgDraw(HANDLE image, HDC dc, int icon, int left, int top, int width, int height, int) {
  NoteCallerFpu();
  if (!image || !dc) return;
  if (icon) {
    DrawIconEx(dc, left, top, static_cast<HICON>(image), width, height, 0, nullptr, DI_NORMAL);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, image);
  BitBlt(dc, left, top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The choice of a database folder is not offered: answered as cancelled.
}  // extern "C"

HMODULE PluginModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&PluginModule), &module);
  return module;
}
