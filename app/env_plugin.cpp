// The environment plug-in's binding: load, version check, entry tables,
// the floating-point bracket and the wrappers.
#include "app/env_plugin.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "app/shell_options.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"
#include "ui/application_base.h"
#include "ui/fpu_faults.h"

namespace {

// Null while nothing is loaded. PluginProc tests it, so after an unload the wrappers find no entry
// and answer their fallback values.
HMODULE Module = nullptr;
std::vector<FARPROC> Numbered;  // empty while not bound

// Looked up at their first use and kept until the unload.
struct CachedEntries {
  EnvSetFPModeProc SetFPMode = nullptr;
  EnvPreTranslateProc PreTranslate = nullptr;
  EnvWildcardMatchProc WildcardMatch = nullptr;
  EnvFileOptionsProc GetFileOptions = nullptr;
  EnvFileOptionsProc SetFileOptions = nullptr;
} Cached;

template <class Proc>
Proc Entry(const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(PluginProc(name)));
}

// A found address stays in slot; a missing one leaves it null, so the search is repeated at the
// next call. The slots point into the library and have to be emptied when it is unloaded.
template <class Proc>
Proc CachedEntry(Proc& slot, const char* name) {
  if (!slot) slot = Entry<Proc>(name);
  return slot;
}

bool PreTranslateForFramework(HWND mainWindow, MSG& msg) { return PluginPreTranslateMessage(mainWindow, msg) != 0; }

// Also undoes a half-finished load. The tables are emptied together with the module because their
// addresses die with it. Each framework hook is taken back only if it still points at the function
// set here, so one installed by other code stays.
void ReleasePluginModule() {
  Numbered.clear();
  Cached = CachedEntries{};
  if (Module) FreeLibrary(Module);
  Module = nullptr;
  if (PluginPreTranslate == &PreTranslateForFramework) PluginPreTranslate = nullptr;
  if (RestoreFpuModeAfterFault == &EnsureProgramFpuMode) RestoreFpuModeAfterFault = nullptr;
}

// Looks up all 256 names in upper-case hex: index 10 gives env0ASR, 255 gives envFFSR. One missing
// name empties the table and fails the load, so a bound table has no null slots.
bool BindNumberedEntries() {
  Numbered.assign(kPluginEntryCount, nullptr);
  for (int i = 0; i < kPluginEntryCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "env%02XSR", unsigned(i));
    Numbered[size_t(i)] = GetProcAddress(Module, name);
    if (!Numbered[size_t(i)]) {
      Numbered.clear();
      return false;
    }
  }
  return true;
}

}  // namespace

ShortStr PluginFileName() { return ShortStr(LVPLUG8_FILE_NAME); }

bool EnvPluginLoaded() { return Module != nullptr; }

bool LoadEnvPlugin() { return LoadEnvPluginFrom(PluginFileName(), kEnvPluginInterface); }

// Binds in a fixed order: numbered entries, interface version, envInit, then the framework hooks.
// A failure before the hooks releases everything again. While a plug-in is loaded the call answers
// true without looking at fileName or expectedInterface.
bool LoadEnvPluginFrom(const ShortStr& fileName, uint32_t expectedInterface) {
  if (Module) return true;
  // A bare name is taken beside the program file only, never from the
  // current folder or PATH.
  ShortStr path = fileName;
  if (!IsAbsolutePath(fileName)) path = ProgramFolder() + "\\" + fileName.View();
  Module = LoadLibraryQuiet(path);
  if (!Module) return false;
  bool bound = BindNumberedEntries();
  if (bound) {
    // The answer of envGetFPMode is taken here as the interface version, and it has to equal
    // expectedInterface exactly before envInit may run.
    auto version = Entry<EnvGetFPModeProc>("envGetFPMode");
    bound = version && version() == expectedInterface;
  }
  if (bound) {
    auto init = Entry<EnvInitProc>("envInit");
    bound = init != nullptr;
    if (bound) init();
  }
  if (!bound) {
    ReleasePluginModule();
    return false;
  }
  // envInit ran without the bracket, so nothing has set the program's mode after it yet. The
  // second call reads the mode back and sets it once more only if it differs.
  RestoreProgramFpuMode();
  EnsureProgramFpuMode();
  PluginPreTranslate = &PreTranslateForFramework;
  RestoreFpuModeAfterFault = &EnsureProgramFpuMode;
  return true;
}

void UnloadEnvPlugin() {
  if (!Module) return;
  // The inner scope ends the bracket before the release: its destructor calls envSetFPMode, which
  // must still be loaded for the program's mode to come back.
  if (auto done = Entry<EnvDoneProc>("envDone")) {
    TPluginFpuBracket bracket;
    done();
  }
  ReleasePluginModule();
}

FARPROC PluginProc(const char* name) { return Module && name ? GetProcAddress(Module, name) : nullptr; }

// The bound is the table's current size, so while the table is empty each index, 0 included, gives
// null.
FARPROC PluginEntry(int index) {
  if (index < 0 || index >= int(Numbered.size())) return nullptr;
  return Numbered[size_t(index)];
}

void* PluginEntryAddress(int index) { return reinterpret_cast<void*>(PluginEntry(index)); }

// The bracket's destructor ends up here, and an exception leaving a destructor would end the
// program; one caught from the entry therefore becomes 0.
uint32_t SetFpuMode(uint32_t value, uint32_t mask) {
  auto set = CachedEntry(Cached.SetFPMode, "envSetFPMode");
  if (!set) return 0;
  try {
    return set(value, mask);
  } catch (...) {
    return 0;
  }
}

void RestoreProgramFpuMode() { SetFpuMode(kProgramFpuMode, kFpuModeMask); }

void SetPluginFpuMode() { SetFpuMode(kPluginFpuMode, kFpuModeMask); }

// A zero mask changes no bits, so the first call only reads. A missing entry reads as 0, which
// differs from the program mode, and the restore that follows then does nothing.
void EnsureProgramFpuMode() {
  if (SetFpuMode(0, 0) != kProgramFpuMode) RestoreProgramFpuMode();
}

// Runs for every message, hence the cached address. With no entry, or an exception caught from it,
// the answer 0 means not consumed, so the message goes on its normal way.
int PluginPreTranslateMessage(HWND window, MSG& msg) {
  auto pre = CachedEntry(Cached.PreTranslate, "envPreTranslate");
  if (!pre) return 0;
  try {
    return pre(window, &msg);
  } catch (...) {
    return 0;
  }
}

bool PluginWildcardMatch(const ShortStr& name, const ShortStr& mask) {
  auto match = CachedEntry(Cached.WildcardMatch, "envWildcardMatch");
  if (!match) return false;
  // Room for 255 characters and the closing zero of each text.
  char nameText[256], maskText[256];
  ShortToCStr(nameText, name);
  ShortToCStr(maskText, mask);
  TPluginFpuBracket bracket;
  return match(nameText, maskText) != FALSE;
}

bool PluginGetFileOptions(void* a, void* b, void* c, void* d, void* e) {
  auto get = CachedEntry(Cached.GetFileOptions, "envGetFileOptions");
  if (!get) return false;
  TPluginFpuBracket bracket;
  return get(a, b, c, d, e) != FALSE;
}

bool PluginSetFileOptions(void* a, void* b, void* c, void* d, void* e) {
  auto set = CachedEntry(Cached.SetFileOptions, "envSetFileOptions");
  if (!set) return false;
  TPluginFpuBracket bracket;
  return set(a, b, c, d, e) != FALSE;
}

// This entry and the ones below are looked up by name at each call, so no address of theirs has to
// be reset at an unload.
void PluginAuxSwitch(int kind, int value) {
  auto aux = Entry<EnvAuxSwitchProc>("envAuxSwitch");
  if (!aux) return;
  TPluginFpuBracket bracket;
  aux(kind, value);
}

bool PluginGetAuxStr(int a, int b, char* buffer) {
  auto get = Entry<EnvGetAuxStrProc>("envGetAuxStr");
  if (!get) return false;
  TPluginFpuBracket bracket;
  return get(a, b, buffer) != FALSE;
}

bool PluginSetAuxStr(int a, int b, const char* text) {
  auto set = Entry<EnvSetAuxStrProc>("envSetAuxStr");
  if (!set) return false;
  TPluginFpuBracket bracket;
  return set(a, b, text) != FALSE;
}

bool PluginGetAuxList(int a, int b, void* c) {
  auto get = Entry<EnvGetAuxListProc>("envGetAuxList");
  if (!get) return false;
  TPluginFpuBracket bracket;
  return get(a, b, c) != FALSE;
}

ShortStr PluginGetBlockName(int index) {
  auto get = Entry<EnvGetBlockNameProc>("envGetBlockName");
  if (!get) return ShortStr();
  char buffer[256] = {};
  {
    TPluginFpuBracket bracket;
    get(index, buffer);
  }
  // Ends the name after 255 characters at the latest, whatever the entry left in the last byte.
  buffer[255] = 0;
  return ShortStr(buffer);
}

HANDLE PluginImgLoadFile(const ShortStr& fileName, int a, int b, int c) {
  auto load = Entry<EnvImgLoadFileProc>("envImgLoadFile");
  if (!load) return nullptr;
  char name[256];
  ShortToCStr(name, fileName);
  TPluginFpuBracket bracket;
  return load(name, a, b, c);
}

void PluginImgGetSize(HANDLE image, int a, int& width, int& height) {
  // Zeroed first, so a missing entry reports 0 by 0 instead of leaving the caller's old values.
  width = height = 0;
  auto size = Entry<EnvImgGetSizeProc>("envImgGetSize");
  if (!size) return;
  TPluginFpuBracket bracket;
  size(image, a, &width, &height);
}

void PluginImgDraw(HANDLE image, HDC dc, int a, const RECT& rect, int b) {
  auto draw = Entry<EnvImgDrawProc>("envImgDraw");
  if (!draw) return;
  TPluginFpuBracket bracket;
  // The entry takes a corner and a size: a rect of 10, 20, 110, 70 is passed as 10, 20, 100, 50.
  draw(image, dc, a, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, b);
}

bool PluginSelectDatabaseFolder(HWND owner, uint16_t& flags, char* path) {
  auto select = Entry<EnvDBDirSelectProc>("envDBDirSelect");
  if (!select) return false;
  int mode = (flags & 0x01) ? 1 : 0;
  char caption[256];
  // Loaded before the bracket opens, so the resource code still runs in the program's mode.
  ShortToCStr(caption, LoadResString(mode ? kTextSelectFolderMode1 : kTextSelectFolderMode0));
  DWORD check = (flags & 0x02) ? 1 : 0;
  BOOL chosen;
  {
    TPluginFpuBracket bracket;
    chosen = select(owner, mode, caption, 0, &check, path);
  }
  if (!chosen) return false;
  // Only bit 0x02 is rewritten: flags 0x03 with the box cleared becomes 0x01. A cancelled choice
  // has returned above and leaves flags as they were.
  flags = uint16_t(check ? (flags | 0x02) : (flags & ~0x02));
  return true;
}

bool PluginRpDispatch(int operation, const char* file, int column, int line, PluginPlaceOpener open, int value) {
  auto dispatch = Entry<EnvRPDispatchProc>("envRPDispatch");
  if (!dispatch) return false;
  TPluginFpuBracket bracket;
  // Without a file the place becomes an empty name with column and line -1, since 0 is a valid
  // position. The line travels as the last argument, apart from the column.
  return dispatch(operation, file ? file : "", file ? column : -1, open, value, "", file ? line : -1) != FALSE;
}

int PluginRpCount() {
  auto count = Entry<EnvRPCountProc>("envRPCount");
  if (!count) return 0;
  TPluginFpuBracket bracket;
  return count();
}

bool PluginRpGet(int index, ShortStr& text, bool& marked) {
  auto get = Entry<EnvRPGetProc>("envRPGet");
  if (!get) return false;
  char buffer[256] = {};
  DWORD flag = 0;
  BOOL found;
  {
    TPluginFpuBracket bracket;
    found = get(index, buffer, &flag);
  }
  buffer[255] = 0;
  // Both outputs are written even when the entry finds nothing, and are then empty and unmarked if
  // it left the buffers alone; a missing entry returns earlier and does not touch them.
  text = ShortStr(buffer);
  marked = flag != 0;
  return found != FALSE;
}

void InvalidatePluginFileOptions() {
  auto invalidate = Entry<EnvInvalidateFileOptionsProc>("envInvalidateFileOptions");
  if (!invalidate) return;
  TPluginFpuBracket bracket;
  invalidate();
}
