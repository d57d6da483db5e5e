// The seekpane3.dll binding: loading, the entries by name and the owners of
// the environment and the panes.
#include "editors/seekpane_binding.h"

#include "core/process_utils.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/run_context.h"

namespace {

template <class Proc>
bool Resolve(HMODULE module, const char* name, Proc& slot) {
  slot = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return slot != nullptr;
}

}  // namespace

namespace {

// Looked up at each call: the plug-in may be unloaded and loaded again
// while the control stays.
EnvManageStateProc ManageStateEntry() {
  return reinterpret_cast<EnvManageStateProc>(ScriptPluginEntry("envManageState"));
}

}  // namespace

std::unique_ptr<TSeekPaneLib> TSeekPaneLib::Create(const char* fileName) {
  if (ManageStateEntry() == nullptr) return nullptr;
  std::unique_ptr<TSeekPaneLib> lib(new TSeekPaneLib);
  lib->ManageState();
  lib->module_ = LoadLibraryQuiet(ShortStr(fileName));
  if (lib->module_ == nullptr) return nullptr;
  if (!lib->ResolveEntries()) return nullptr;  // the destructor calls envManageState and frees the module
  return lib;
}

TSeekPaneLib::~TSeekPaneLib() {
  if (module_ == nullptr) return;
  ManageState();
  FreeLibrary(module_);
}

void TSeekPaneLib::ManageState() const {
  if (EnvManageStateProc manage = ManageStateEntry()) manage();
}

bool TSeekPaneLib::ResolveEntries() {
  HMODULE m = module_;
  return Resolve(m, "ffcCreateEnv", CreateEnv) && Resolve(m, "ffcDestroyEnv", DestroyEnv) &&
         Resolve(m, "ffcSetEnvProp", SetEnvProp) && Resolve(m, "ffcGetEnvProp", GetEnvProp) &&
         Resolve(m, "ffcEnvEvent", EnvEvent) && Resolve(m, "ffcCreateOutput", CreateOutput) &&
         Resolve(m, "ffcCreateChildOutput", CreateChildOutput) && Resolve(m, "ffcDestroyOutput", DestroyOutput) &&
         Resolve(m, "ffcSetOutProp", SetOutProp) && Resolve(m, "ffcGetOutProp", GetOutProp) &&
         Resolve(m, "ffcRegOutputAttr", RegOutputAttr) && Resolve(m, "ffcOutputText", OutputText) &&
         Resolve(m, "ffcGoFind", GoFind) && Resolve(m, "ffcGoSilentFind", GoSilentFind);
}

std::unique_ptr<TFindEnv> TFindEnv::Create(const TSeekPaneLib& lib) {
  lib.ManageState();
  void* handle = lib.CreateEnv();
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<TFindEnv>(new TFindEnv(lib, handle));
}

TFindEnv::~TFindEnv() {
  if (handle_ == nullptr) return;
  lib_.ManageState();
  lib_.DestroyEnv(handle_);
}

bool TFindEnv::SetProp(int property, const void* value) const {
  lib_.ManageState();
  return lib_.SetEnvProp(handle_, property, value) != FALSE;
}

bool TFindEnv::GetProp(int property, void* result) const {
  lib_.ManageState();
  return lib_.GetEnvProp(handle_, property, result) != FALSE;
}

bool TFindEnv::Event(int event, const void* data, void* result) const {
  lib_.ManageState();
  return lib_.EnvEvent(handle_, event, data, result) != FALSE;
}

bool TFindEnv::GoFind() const {
  lib_.ManageState();
  return lib_.GoFind(handle_) != FALSE;
}

bool TFindEnv::GoSilentFind(const TSeekSilentRequest& request) const {
  lib_.ManageState();
  return lib_.GoSilentFind(handle_, &request) != FALSE;
}

std::unique_ptr<TFindOutput> TFindOutput::Create(const TSeekPaneLib& lib, const TSeekPaneRecord& record) {
  lib.ManageState();
  void* handle = lib.CreateOutput(&record);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<TFindOutput>(new TFindOutput(lib, handle));
}

TFindOutput::~TFindOutput() {
  lib_.ManageState();
  lib_.DestroyOutput(handle_);
}

bool TFindOutput::SetProp(int property, const void* value) const {
  lib_.ManageState();
  return lib_.SetOutProp(handle_, property, value) != FALSE;
}

bool TFindOutput::GetProp(int property, void* result) const {
  lib_.ManageState();
  return lib_.GetOutProp(handle_, property, result) != FALSE;
}

bool TFindOutput::OutputText(const std::wstring& text, uint32_t attribute) const {
  TSeekText record{text.c_str(), attribute, 0, 0, 1};
  lib_.ManageState();
  return lib_.OutputText(handle_, &record) != FALSE;
}

std::wstring AnsiToWide(std::string_view text) {
  if (text.empty()) return {};
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), count);
  return wide;
}

std::string WideToAnsi(const wchar_t* text) {
  if (text == nullptr || text[0] == 0) return {};
  const int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 1) return {};
  std::string ansi(size_t(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), count, nullptr, nullptr);
  ansi.resize(size_t(count - 1));
  return ansi;
}
