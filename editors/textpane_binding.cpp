// textpane3.dll: binding, the bracket of every call, the settings blob and
// the settings dialog.
#include "editors/textpane_binding.h"

#include <fstream>
#include <iterator>

#include "core/process_utils.h"
#include "editors/editor_services.h"
#include "editors/textpane_colouring.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/run_context.h"

// Loads the text control's module, keeps one program-wide binding in Program and forwards calls to
// the module through typed pointers. Create hands out a binding only when every entry was found,
// so the forwarding methods call their pointers without testing them. Each of those methods opens
// a TTextPaneBracket first, whose destructor closes it after the result has been taken. The
// settings blob in Tune lives apart from the binding: it is read from disk, lent to the control as
// a pointer and size, replaced after the settings dialog and moved out when stored.
const char* TextPaneFileName = TEXTPANE3_FILE_NAME;
bool (*OutsideEditorOption)() = [] { return true; };

namespace {


std::unique_ptr<TTextPaneLib> Program;
std::vector<uint8_t> Tune;

// Fills the slot and reports whether the name was found, so the && chain in ResolveEntries stops
// at the first missing entry.
template <class Proc>
bool Resolve(HMODULE module, const char* name, Proc& slot) {
  slot = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return slot != nullptr;
}

// Looked up at each use: the plug-in may be reloaded while the control stays.
template <class Proc>
Proc PluginEntry(const char* name) {
  return reinterpret_cast<Proc>(ScriptPluginEntry(name));
}

// GetVersion has its top bit clear on the NT family and set on the older Windows line.
bool NtFamily() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

// Either step is skipped when the plug-in entry or the hook is absent, so the bracket can also be
// opened without the plug-in.
TTextPaneBracket::TTextPaneBracket() {
  if (auto manage = PluginEntry<EnvManageStateProc>("envManageState")) manage();
  if (PluginFpuHooks.Enter) PluginFpuHooks.Enter();
}

TTextPaneBracket::~TTextPaneBracket() {
  if (PluginFpuHooks.Leave) PluginFpuHooks.Leave();
}

std::unique_ptr<TTextPaneLib> TTextPaneLib::Create(const char* fileName) {
  if (!NtFamily()) return nullptr;
  std::unique_ptr<TTextPaneLib> lib(new TTextPaneLib);
  {
    // Loading a module runs its own start-up code, so it needs the bracket just as the later calls
    // do.
    TTextPaneBracket bracket;
    lib->module_ = LoadLibraryQuiet(ShortStr(fileName));
  }
  if (lib->module_ == nullptr || !lib->ResolveEntries()) return nullptr;  // the destructor frees the module
  return lib;
}

TTextPaneLib::~TTextPaneLib() {
  if (module_ == nullptr) return;
  TTextPaneBracket bracket;
  FreeLibrary(module_);
}

bool TTextPaneLib::ResolveEntries() {
  HMODULE m = module_;
  return Resolve(m, "edCreateCtrl", createCtrl_) && Resolve(m, "edDestroyCtrl", destroyCtrl_) &&
         Resolve(m, "edGetHWND", getHWND_) && Resolve(m, "edLoadFile", loadFile_) &&
         Resolve(m, "edSaveFile", saveFile_) && Resolve(m, "edLoadText", loadText_) &&
         Resolve(m, "edSetCaretPosition", setCaretPosition_) && Resolve(m, "edGetPosition", getPosition_) &&
         Resolve(m, "edGetMode", getMode_) && Resolve(m, "edExecCommand", execCommand_) &&
         Resolve(m, "edCanExecCommand", canExecCommand_) && Resolve(m, "edInsertText", insertText_) &&
         Resolve(m, "edGetLineCount", getLineCount_) && Resolve(m, "edGetLine", getLine_) &&
         Resolve(m, "edReloadTuneSettings", reloadTuneSettings_) &&
         Resolve(m, "edPreparePrinting", preparePrinting_) && Resolve(m, "edPrintingOver", printingOver_) &&
         Resolve(m, "edPrintPage", printPage_);
}

void* TTextPaneLib::CreateCtrl(const TTextPaneCreate& record) const {
  TTextPaneBracket bracket;
  return createCtrl_(&record);
}
void TTextPaneLib::DestroyCtrl(void* handle) const {
  TTextPaneBracket bracket;
  destroyCtrl_(handle);
}
HWND TTextPaneLib::GetHWND(void* handle) const {
  TTextPaneBracket bracket;
  return getHWND_(handle);
}
bool TTextPaneLib::LoadFile(void* handle, const std::wstring& file, int32_t& encoding) const {
  TTextPaneBracket bracket;
  return loadFile_(handle, file.c_str(), &encoding) != FALSE;
}
bool TTextPaneLib::SaveFile(void* handle, const std::wstring& file, int32_t encoding) const {
  TTextPaneBracket bracket;
  return saveFile_(handle, file.c_str(), encoding) != FALSE;
}
bool TTextPaneLib::LoadText(void* handle, const std::wstring& text) const {
  TTextPaneBracket bracket;
  return loadText_(handle, text.c_str(), int32_t(text.size()) - 1) != FALSE;
}
void TTextPaneLib::SetCaretPosition(void* handle, int32_t line, int32_t column) const {
  TTextPaneBracket bracket;
  setCaretPosition_(handle, line, column);
}
// The control fills the pair with the column first and the line second, the reverse of the
// argument order of SetCaretPosition. On failure the caller's variables stay untouched.
bool TTextPaneLib::GetPosition(void* handle, int32_t& column, int32_t& line) const {
  int32_t position[2] = {0, 0};
  TTextPaneBracket bracket;
  if (getPosition_(handle, 1, position) == FALSE) return false;
  column = position[0], line = position[1];
  return true;
}
int32_t TTextPaneLib::GetMode(void* handle, int32_t mode) const {
  TTextPaneBracket bracket;
  return getMode_(handle, mode);
}
bool TTextPaneLib::ExecCommand(void* handle, int32_t command) const {
  TTextPaneBracket bracket;
  return execCommand_(handle, command) != FALSE;
}
bool TTextPaneLib::CanExecCommand(void* handle, int32_t command) const {
  TTextPaneBracket bracket;
  return canExecCommand_(handle, command) != FALSE;
}
bool TTextPaneLib::InsertText(void* handle, const std::wstring& text) const {
  TTextPaneBracket bracket;
  return insertText_(handle, text.c_str()) != FALSE;
}
int32_t TTextPaneLib::GetLineCount(void* handle) const {
  TTextPaneBracket bracket;
  return getLineCount_(handle);
}
// Asks twice: with a null buffer for the length, then with a buffer of that size for the
// characters. An empty line succeeds without the second call. The text is to be used only when the
// result is true, since a failed second call leaves it filled with zeros.
bool TTextPaneLib::GetLine(void* handle, int32_t line, bool selection, std::wstring& text) const {
  TTextPaneBracket bracket;
  int32_t length = 0;
  if (getLine_(handle, line, &length, nullptr, selection ? 1 : 0) == FALSE || length < 0) return false;
  text.assign(size_t(length), L'\0');
  if (length == 0) return true;
  if (getLine_(handle, line, &length, text.data(), selection ? 1 : 0) == FALSE) return false;
  // The second call may change the length, and the clamp keeps it within the buffer: after a first
  // answer of 5, a 3 shortens the text to 3 and a 7 leaves it at 5.
  text.resize(size_t(std::clamp<int32_t>(length, 0, int32_t(text.size()))));
  return true;
}
void TTextPaneLib::ReloadTuneSettings(void* handle, const TTextPaneBlock& tune) const {
  TTextPaneBracket bracket;
  reloadTuneSettings_(handle, &tune);
}
int32_t TTextPaneLib::PreparePrinting(void* handle, const TTextPanePrint& record) const {
  TTextPaneBracket bracket;
  return preparePrinting_(handle, &record);
}
bool TTextPaneLib::PrintingOver(void* handle) const {
  TTextPaneBracket bracket;
  return printingOver_(handle) != FALSE;
}
bool TTextPaneLib::PrintPage(void* handle, HDC dc, uint32_t page) const {
  const TTextPanePage record{dc, page};
  TTextPaneBracket bracket;
  return printPage_(handle, &record) != FALSE;
}

// A further call keeps the existing binding, while a failed one leaves Program null, so the next
// call tries again.
bool CreateTextPaneLib() {
  if (!Program) Program = TTextPaneLib::Create(TextPaneFileName);
  return Program != nullptr;
}

void FreeTextPaneLib() { Program.reset(); }
bool TextPaneLoaded() { return Program != nullptr; }
// The pointer stays owned by Program and must not be used after FreeTextPaneLib.
TTextPaneLib* ProgramTextPaneLib() { return Program.get(); }
bool UseOutsideEditor() { return TextPaneLoaded() && OutsideEditorOption(); }

const std::vector<uint8_t>& TuneSettings() { return Tune; }

// The block points into Tune instead of copying it, so it is valid only until Tune next changes.
// An empty blob gives a null pointer with size 0.
TTextPaneBlock TuneSettingsBlock() { return TTextPaneBlock{Tune.empty() ? nullptr : Tune.data(), uint32_t(Tune.size())}; }

void ReloadTuneSettings() {
  Tune.clear();
  std::ifstream file(kTuneSettingsFile, std::ios::binary);
  if (!file) return;
  // The control's own format: kept as it stands, the control reads it.
  Tune.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A read that broke off is dropped whole, so the control is not given part of a blob.
  if (file.bad()) Tune.clear();
}

TSaveResult StoreTuneSettings() {
  // Storing takes the blob out of Tune, and the clear gives the moved-from vector a definite empty
  // state. A second call therefore returns Nothing until the settings are loaded or edited again.
  const std::vector<uint8_t> tune = std::move(Tune);
  Tune.clear();
  if (tune.empty()) return TSaveResult::Nothing();
  return SaveFileSwappedIn(kTuneSettingsFile, tune);
}

void EditTuneSettings(HWND owner) {
  if (!TextPaneLoaded()) return;
  auto dialog = PluginEntry<EnvEditorSettingDialogProc>("envEditorSettingDialog");
  auto dump = PluginEntry<EnvGetDumpByHandleProc>("envGetDumpByHandle");
  auto release = PluginEntry<EnvFreeHandleProc>("envFreeHandle");
  // Without the plug-in's dialog entries there is no settings dialog.
  if (dialog == nullptr || dump == nullptr || release == nullptr) return;
  // The colouring record carries only a raw pointer to this context, so the context has to outlive
  // the dialog call.
  const std::unique_ptr<TColourContext> context = NewColourContext();
  const TTextPaneColouring colouring{&TextPaneColourCallback, context.get()};
  const TTextPaneBlock block = TuneSettingsBlock();
  void* handle = nullptr;
  bool accepted = false;
  {
    TTextPaneBracket bracket;
    // The block still points into Tune here, which is why Tune is replaced only after the dialog
    // has returned.
    accepted = dialog(owner, &block, &handle, &colouring) != FALSE;
  }
  if (accepted) {
    std::vector<uint8_t> fresh;
    {
      TTextPaneBracket bracket;
      // The first call with no buffer yields the size. The bytes are kept only if the second call
      // reports that same size, so a partly filled buffer is not taken for settings.
      const DWORD size = dump(handle, nullptr, 0);
      // A dump beyond any sane settings block is not taken.
      if (size > 0 && size <= 65536) {
        fresh.resize(size);
        if (dump(handle, fresh.data(), size) != size) fresh.clear();
      }
    }
    Tune = std::move(fresh);
    // Posted after the inner bracket has closed and Tune holds the new blob, so a handler that
    // reads the settings finds the new ones.
    PostAppCommand(kNotifySyntaxReloaded);
  }
  // The handle is released whether or not the dialog was accepted, and after the dump because the
  // dump reads through it.
  if (handle != nullptr) {
    TTextPaneBracket bracket;
    release(handle);
  }
}
