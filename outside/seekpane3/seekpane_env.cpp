// seekpane3.dll: the find environment's entries: its properties, the events
// that register categories and move the settings, and the two ways to start
// a find.
#include <set>

#include "outside/seekpane3/seekpane_state.h"

namespace {

// Keeps the find environments and carries out what the program asks of them. ffcCreateEnv hands
// out the address of a TEnv as the handle and enters it in LiveEnvs; the other entries pass the
// handle through EnvOf, so an unknown or destroyed one is refused. Properties and events fill the
// environment, then ffcGoFind (through the dialog) or ffcGoSilentFind (from a request) makes a job
// for StartFind. One find runs at a time in an environment.
std::set<const void*> LiveEnvs;

// The address is that of a cell holding the text pointer, not of the text itself; null at either
// level gives an empty text.
std::wstring TextAt(const void* address) {
  const auto* text = static_cast<const wchar_t* const*>(address);
  return text && *text ? std::wstring(*text) : std::wstring();
}
std::wstring Copy(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

TEnv* EnvOf(void* env) { return IsLiveEnv(env) ? static_cast<TEnv*>(env) : nullptr; }

// Compares without regard to case and takes the first of equal keys. The pointer goes into
// env.Categories and is stale once that list changes.
const TCategory* CategoryByKey(const TEnv& env, const std::wstring& key) {
  for (const auto& c : env.Categories)
    if (lstrcmpiW(c.Key.c_str(), key.c_str()) == 0) return &c;
  return nullptr;
}

// Lets the program ask for the size first. With 100 bytes of settings, a null Data gives Result 1
// and Needed 100; a block of 60 gives Result 0 and Needed 100 with nothing copied; a block of 100
// is filled and gives Result 1. FALSE is kept for null arguments.
BOOL SaveSettingsEvent(TEnv& env, const TSeekBlock* block, TSeekSaveResult* result) {
  if (block == nullptr || result == nullptr) return FALSE;
  const std::vector<uint8_t> bytes = WriteSettings(env);
  result->Needed = uint32_t(bytes.size());
  if (block->Data == nullptr) {
    result->Result = 1;
    return TRUE;
  }
  if (block->Size < bytes.size()) {
    result->Result = 0;
    return TRUE;
  }
  memcpy(block->Data, bytes.data(), bytes.size());
  result->Result = 1;
  return TRUE;
}

}  // namespace

HINSTANCE SeekModule() {
  static const HMODULE module = [] {
    HMODULE m = nullptr;
    // Finds the module by an address within it, whatever its file name; the unchanged reference
    // count lets the program still unload it.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SeekModule), &m);
    return m;
  }();
  return module;
}
bool IsLiveEnv(const void* env) { return env && LiveEnvs.count(env) != 0; }

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Windows does not drop a DLL's window classes when it unloads, and theirs would point at
  // procedures no longer in memory.
  if (reason == DLL_PROCESS_DETACH) {
    UnregisterMessengerClass();
    UnregisterPaneClass();
  }
  return TRUE;
}

void* WINAPI ffcCreateEnv() {
  auto* env = new TEnv;
  // The messenger window belongs to the calling thread, which therefore runs the providers and
  // takes the end of a find.
  env->Messenger = MakeMessenger(*env);
  if (env->Messenger == nullptr) {
    delete env;
    return nullptr;
  }
  LiveEnvs.insert(env);
  return env;
}

void WINAPI ffcDestroyEnv(void* handle) {
  TEnv* env = EnvOf(handle);
  if (env == nullptr) return;
  // The search thread uses the environment through its job, so it must have ended before anything
  // is torn down.
  StopFind(*env);
  LiveEnvs.erase(env);
  DestroyWindow(env->Messenger);
  delete env;
}

BOOL WINAPI ffcSetEnvProp(void* handle, int property, const void* value) {
  TEnv* env = EnvOf(handle);
  if (env == nullptr) return FALSE;
  switch (property) {
    case kSeekEnvParent:
      env->Parent = value ? *static_cast<const HWND*>(value) : nullptr;
      return TRUE;
    case kSeekEnvResultsPane: {
      void* pane = value ? *static_cast<void* const*>(value) : nullptr;
      // A pane that is gone is refused and the former one kept; null detaches the pane.
      if (pane && !IsLivePane(pane)) return FALSE;
      env->Results = static_cast<TPane*>(pane);
      return TRUE;
    }
    case kSeekEnvText: env->Text = TextAt(value); return TRUE;
    case kSeekEnvFolder: env->Folder = TextAt(value); return TRUE;
    case kSeekEnvAllFolder: env->AllFolder = TextAt(value); return TRUE;
    // Here the value is the callback itself, not the address of a cell.
    case kSeekEnvHelp: env->Help = reinterpret_cast<SeekHelpProc>(const_cast<void*>(value)); return TRUE;
    default: return FALSE;
  }
}

BOOL WINAPI ffcGetEnvProp(void* handle, int property, void* result) {
  TEnv* env = EnvOf(handle);
  // Busy falls when the posted end of the find is handled, so a program that polls it must keep
  // dispatching messages.
  if (env == nullptr || result == nullptr || property != kSeekEnvBusy) return FALSE;
  *static_cast<uint32_t*>(result) = env->Busy ? 1 : 0;
  return TRUE;
}

BOOL WINAPI ffcEnvEvent(void* handle, int event, const void* data, void* result) {
  TEnv* env = EnvOf(handle);
  if (env == nullptr) return FALSE;
  switch (event) {
    case kSeekClearCategories:
      env->Categories.clear();
      return TRUE;
    case kSeekAddCategory: {
      const auto* record = static_cast<const TSeekCategory*>(data);
      if (record == nullptr || record->Key == nullptr || record->Caption == nullptr) return FALSE;
      if (record->Provider && static_cast<const TSeekProvider*>(record->Provider)->Marker != -1) return FALSE;
      // The texts are copied, but of the provider only the address is kept: its table must outlive
      // the category and any find using it.
      TCategory c{Copy(record->Caption), Copy(record->Mask), Copy(record->Folders), Copy(record->Key),
                  record->CodePage, static_cast<const TSeekProvider*>(record->Provider), record->Flags};
      env->Categories.push_back(std::move(c));
      if (result) *static_cast<uint32_t*>(result) = 1;
      return TRUE;
    }
    case kSeekAddAllTexts: {
      const auto* record = static_cast<const TSeekAllTexts*>(data);
      if (record == nullptr || record->Key == nullptr || record->Caption == nullptr) return FALSE;
      // Takes every file name, lets each file tell its code page and reads without a provider.
      TCategory c{Copy(record->Caption), L"*", Copy(record->Folders), Copy(record->Key), -1, nullptr,
                  record->Flags};
      env->Categories.push_back(std::move(c));
      return TRUE;
    }
    case kSeekLoadSettings: {
      const auto* block = static_cast<const TSeekBlock*>(data);
      // The event itself answers TRUE even when the block is missing or unreadable; only the
      // result cell tells.
      const bool read = block && ReadSettings(*env, static_cast<const uint8_t*>(block->Data), block->Size);
      if (result) *static_cast<uint32_t*>(result) = read ? 1 : 0;
      return TRUE;
    }
    case kSeekSaveSettings:
      return SaveSettingsEvent(*env, static_cast<const TSeekBlock*>(data), static_cast<TSeekSaveResult*>(result));
    case kSeekPrepareClose:
      // Returns once the search thread has ended; the environment stays usable for another find.
      StopFind(*env);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL WINAPI ffcGoFind(void* handle) {
  TEnv* env = EnvOf(handle);
  if (env == nullptr || env->Busy || env->Categories.empty()) return FALSE;
  return RunFindDialog(*env) ? TRUE : FALSE;
}

BOOL WINAPI ffcGoSilentFind(void* handle, const TSeekSilentRequest* request) {
  TEnv* env = EnvOf(handle);
  if (env == nullptr || env->Busy || request == nullptr || request->Pattern == nullptr || request->Key == nullptr)
    return FALSE;
  const TCategory* category = CategoryByKey(*env, request->Key);
  if (category == nullptr || request->Pattern[0] == 0) return FALSE;
  TFindJob job;
  job.Env = env;
  job.Category = *category;
  // Taken as given: unlike the dialog, "*" and "?" in the pattern do not set the wildcard bit
  // here.
  job.Options = request->Options;
  job.Pattern = (job.Options & kSeekOptionIgnoreCase) ? UpperText(request->Pattern) : request->Pattern;
  // The environment's start folder stands in when the category names none.
  job.Folders = SplitFolders(category->Folders.empty() ? env->Folder : category->Folders);
  if (env->Results && IsLivePane(env->Results)) {
    job.PaneWindow = env->Results->Window;
    if (job.Options & kSeekOptionClearPane) PaneClear(*env->Results);
    if (request->Show || (job.Options & kSeekOptionShowPane)) PaneShow(*env->Results);
  }
  return StartFind(*env, std::move(job)) ? TRUE : FALSE;
}

}  // extern "C"
