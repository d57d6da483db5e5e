// Binding of the environment plug-in lvplug8.dll, without which the program
// does not start: loading and checking it, its 256 numbered entries and its
// named entries, the floating-point bracket around every call into it, and
// the thin wrappers of the entries the shell calls.
//
// The program runs in its own floating-point mode (invalid operation, zero
// divide and overflow raise exceptions, 64-bit precision); the plug-in runs
// with every exception masked and 53-bit precision. Every call into the
// plug-in, except envGetFPMode, envInit and envPreTranslate, is made inside
// TPluginFpuBracket, and callers elsewhere do the same for entries they
// find with PluginProc.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"

// The interface version the program expects of its plug-in.
inline constexpr uint32_t kEnvPluginInterface = 0x4C560801;

// Floating-point modes as value and mask words of envSetFPMode.
inline constexpr uint32_t kFpuModeMask = 0xF031F;
inline constexpr uint32_t kProgramFpuMode = 0xC0003;
inline constexpr uint32_t kPluginFpuMode = 0xD001F;

inline constexpr int kPluginEntryCount = 256;

// "lvplug8.dll".
ShortStr PluginFileName();
// Loads and binds the plug-in (a second call answers from the handle);
// false leaves nothing loaded.
bool LoadEnvPlugin();
// The same from a given file, expecting the given interface version.
bool LoadEnvPluginFrom(const ShortStr& fileName, uint32_t expectedInterface);
void UnloadEnvPlugin();
bool EnvPluginLoaded();

// An entry by name; nil when the plug-in is not loaded or lacks it.
FARPROC PluginProc(const char* name);
// The same as the entry's own function type.
template <class Proc>
Proc PluginProcAs(const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(PluginProc(name)));
}
// A numbered entry 0..255; nil when the table is not bound.
FARPROC PluginEntry(int index);
void* PluginEntryAddress(int index);

// envSetFPMode(value, mask); 0 when the entry is missing or failed.
uint32_t SetFpuMode(uint32_t value, uint32_t mask);
void RestoreProgramFpuMode();
void SetPluginFpuMode();
// Reads the mode; sets the program mode when it differs.
void EnsureProgramFpuMode();

// The plug-in's mode for the life of the object, the program's afterwards.
class TPluginFpuBracket {
 public:
  TPluginFpuBracket() { SetPluginFpuMode(); }
  ~TPluginFpuBracket() { RestoreProgramFpuMode(); }
  TPluginFpuBracket(const TPluginFpuBracket&) = delete;
  TPluginFpuBracket& operator=(const TPluginFpuBracket&) = delete;
};

// The plug-in's pre-translation of a message; non-zero: consumed. Called by
// the framework's message filter first for every message, without the
// bracket.
int PluginPreTranslateMessage(HWND window, MSG& msg);

bool PluginWildcardMatch(const ShortStr& name, const ShortStr& mask);
bool PluginGetFileOptions(void* a, void* b, void* c, void* d, void* e);
bool PluginSetFileOptions(void* a, void* b, void* c, void* d, void* e);
// Kind 1: the database session; kind 2: the start-up (1) and the stop (0).
void PluginAuxSwitch(int kind, int value);
bool PluginGetAuxStr(int a, int b, char* buffer);
bool PluginSetAuxStr(int a, int b, const char* text);
bool PluginGetAuxList(int a, int b, void* c);
ShortStr PluginGetBlockName(int index);
HANDLE PluginImgLoadFile(const ShortStr& fileName, int a, int b, int c);
void PluginImgGetSize(HANDLE image, int a, int& width, int& height);
void PluginImgDraw(HANDLE image, HDC dc, int a, const RECT& rect, int b);
// flags bit 0x01: the mode with text 11019 (else 11009); bit 0x02 the check
// box, in and out.
bool PluginSelectDatabaseFolder(HWND owner, uint16_t& flags, char* path);
// Remembered positions: an operation over a place (file nil: none; column
// and line from 0) whose openings go to open; false without the entry.
using PluginPlaceOpener = void(WINAPI*)(const char* file, int column, int line);
bool PluginRpDispatch(int operation, const char* file, int column, int line, PluginPlaceOpener open, int value);
int PluginRpCount();
// The item's text (cut to 255) and mark; false when there is none.
bool PluginRpGet(int index, ShortStr& text, bool& marked);
// The plug-in's cached file options are stale (notification 50061).
void InvalidatePluginFileOptions();

// Text ids of the binding.
inline constexpr uint16_t kTextPluginMissing = 15155;
inline constexpr uint16_t kTextSelectFolderMode0 = 11009;
inline constexpr uint16_t kTextSelectFolderMode1 = 11019;
