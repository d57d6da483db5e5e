/*
 * Keeps one shared state, Ref, that decides whether a reference request starts a configured
 * program or calls into a library. The settings are read first and settled into Ref.LinkAvailable,
 * without which LegalRefPresent answers false. The two opening calls do not consult that record;
 * they hold Ref.Busy while they work, so a request arriving meanwhile is turned away. A library
 * request goes through TGlink, which loads and frees the library, and through Guarded, which turns
 * a fault into a result code. The opening calls then show their failures in a message box, while
 * LegalRefPresent stays silent.
 */
#include "app/legal_reference.h"

#include "app/accounting_app.h"
#include "app/env_plugin.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/outside_call_guard.h"
#include "ui/application_base.h"
#include "ui/mdi_windows.h"

namespace {

constexpr uint16_t kTextContextCaption = 14896;
constexpr uint16_t kTextCaption = 14898;
constexpr uint16_t kTextFailed = 14900;
constexpr uint16_t kTextLibraryMissing = 14909;
constexpr uint16_t kTextMessageTitle = 14916;
// Results made up on this side of the link. They lie above 0 so that they cannot be mixed up with
// the 0 and negative answers listed in ReportResult.
constexpr int kResultLibraryMissing = 100;
constexpr int kResultFault = 101;
constexpr int kResultStartFailed = 102;
constexpr char kGlinkName[] = "GLINK32.DLL";

// Settled tells that LinkAvailable has been worked out for this start, whichever way it came out.
// LinkAvailable alone cannot tell "not usable" from "not looked at yet".
struct TLegalRefState {
  bool LinkAvailable = false;
  bool Settled = false;
  bool UseExecutable = false;
  ShortStr Name, ContextName, Executable;
  bool Busy = false;
} Ref;

// Marks the link busy for the life of the object.
struct TBusy {
  // Does not nest: the destructor clears the flag outright, so callers test Ref.Busy before they
  // create one.
  TBusy() { Ref.Busy = true; }
  ~TBusy() { Ref.Busy = false; }
};

using StartEntry = int(WINAPI*)(int);
using TextEntry = int(WINAPI*)(const char*);

// GetProcAddress gives null for a name the library does not export, so callers test the entry
// before using it.
template <class Entry>
Entry EntryOf(HMODULE library, const char* name) {
  return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// An entry's answer; a fault inside the library counts as the result 101.
template <class Call>
int Guarded(Call call) {
  // The lambda below captures nothing, so the call and the place for its result travel through the
  // void pointer.
  struct TContext {
    Call* Run;
    int Result;
  } context{&call, kResultFault};
  if (!CallOutsideGuarded([](void* c) { auto* t = static_cast<TContext*>(c); t->Result = (*t->Run)(); }, &context))
    return kResultFault;
  return context.Result;
}

// The library for one call, inside the plug-in's floating-point bracket.
class TGlink {
 public:
  TGlink() {
    std::string path;
    GlinkPath(path);
    library_ = GlinkLoader(ShortStr(path));
  }
  ~TGlink() {
    if (library_) FreeLibrary(library_);
  }
  HMODULE Get() const { return library_; }

 private:
  // Declared before library_, so the bracket opens before the library is loaded and closes after
  // the destructor body has freed it.
  TPluginFpuBracket bracket_;
  HMODULE library_ = nullptr;
};

// The text of a look-up as one argument of the configured program: "}"
// and line breaks would let a window's text end it and add others.
std::string SafeLookupText(std::string_view text) {
  std::string out;
  for (char ch : text)
    if (ch != '}' && ch != '\r' && ch != '\n') out += ch;
  return out;
}

void RunExecutable(std::string_view text, bool withText) {
  std::string line = Ref.Executable.Str();
  // The braces hold the text together as one argument: program "ref.exe" and text "art. 5}" give
  // "ref.exe {art. 5}".
  if (withText) line += " {" + SafeLookupText(text) + "}";
  RunCommandLine(ShortStr(line));
}

// Results 0 and -4 end without a message. Codes without a case of their own, 101 and 102 among
// them, get the general failure text.
void ReportResult(int result) {
  switch (result) {
    case 0:
    case -4: return;
    case kResultLibraryMissing:
      LegalRefMessage(FormatShort1(LoadResString(kTextLibraryMissing), ShortStr(kGlinkName)));
      return;
    case -1: LegalRefMessage(LoadResString(14910)); return;
    case -2: LegalRefMessage(LoadResString(14911)); return;
    case -3: LegalRefMessage(LoadResString(14912)); return;
    case -5: LegalRefMessage(LoadResString(14914)); return;
    case -6: LegalRefMessage(LoadResString(14915)); return;
    default: LegalRefMessage(LoadResString(kTextFailed));
  }
}

// The link is usable or not until the next start settles it again.
void SettleAs(bool available) {
  Ref.LinkAvailable = available;
  Ref.Settled = true;
}

}  // namespace

bool LoadLegalRefSettings(const ShortStr& iniFile) {
  const ShortStr ini = iniFile.Empty() ? GetAppPrivateIniName() : iniFile;
  const ShortStr section("LawSupportSystem");
  // Must be set before GlinkAvailable is asked below, because that answers false while the
  // executable is in use.
  Ref.UseExecutable = IniReadBool(ini, section, ShortStr("Use"), false);
  if (!Ref.UseExecutable) {
    Ref.Name = Ref.ContextName = Ref.Executable = ShortStr();
    return GlinkAvailable();
  }
  Ref.Name = IniReadString(ini, section, ShortStr("Name"), ShortStr());
  Ref.ContextName = IniReadString(ini, section, ShortStr("ContextName"), ShortStr());
  Ref.Executable = IniReadString(ini, section, ShortStr("Executable"), ShortStr());
  return true;
}

void LegalRefInit() { SettleAs(Ref.UseExecutable || GlinkAvailable()); }

std::string LegalLibraryFolder;
HMODULE (*GlinkLoader)(const ShortStr& path) = &LoadLibraryQuiet;

void GlinkPath(std::string& out) {
  // Beside the program, never from the current folder, where any file of
  // that name would be loaded into the program.
  std::string folder = LegalLibraryFolder;
  if (folder.empty()) {
    // One byte longer than the size passed on, and zeroed, so a path cut at MAX_PATH still ends in
    // a zero.
    char program[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    ShortStr programFolder;
    ExtractDirPart(ShortStr(program), programFolder);
    folder = programFolder.Str();
  }
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  out = folder + kGlinkName;
}

// Probes by really loading the library and freeing it again. False in executable mode says nothing
// about the link, which is why LegalRefInit tests that mode first.
bool GlinkAvailable() {
  if (Ref.UseExecutable) return false;
  TGlink glink;
  return glink.Get() != nullptr;
}

bool LegalRefLinkAvailable() { return Ref.LinkAvailable; }

bool LegalRefStart() {
  if (Ref.Busy) return false;
  TBusy busy;
  if (Ref.UseExecutable) {
    RunExecutable({}, false);
    return false;
  }
  int result = kResultLibraryMissing;
  {
    // The block ends before the result is reported, so the library is freed before a message box
    // opens. The result stays 100 as well when StartGarant is not exported.
    TGlink glink;
    if (glink.Get())
      if (auto start = EntryOf<StartEntry>(glink.Get(), "StartGarant")) result = Guarded([&] { return start(0); });
  }
  if (result == 0) return true;
  LegalRefMessage(result == kResultLibraryMissing ? FormatShort1(LoadResString(kTextLibraryMissing), ShortStr(kGlinkName))
                                                  : LoadResString(kTextFailed));
  return false;
}

bool LegalRefOpen(const ShortStr& text) {
  // Handed over before the busy flag is taken: LegalRefStart takes it itself and would otherwise
  // refuse.
  if (text.Empty()) return LegalRefStart();
  if (Ref.Busy) return false;
  TBusy busy;
  if (Ref.UseExecutable) {
    RunExecutable(text.View(), true);
    return false;
  }
  int result = kResultLibraryMissing;
  {
    TGlink glink;
    if (glink.Get()) {
      auto start = EntryOf<StartEntry>(glink.Get(), "StartGarant");
      auto call = EntryOf<TextEntry>(glink.Get(), "CallGarant");
      const std::string lookup = text.Str();
      // CallGarant runs only after StartGarant has answered 0. Another answer from the start is
      // replaced by 102, so its own code does not reach ReportResult.
      result = !start || !call ? kResultStartFailed
               : Guarded([&] { return start(0); }) == 0 ? Guarded([&] { return call(lookup.c_str()); })
                                                         : kResultStartFailed;
    }
  }
  ReportResult(result);
  return result == 0;
}

bool LegalRefOpenWindowText(HWND window) {
  if (!window) return false;
  // GW_CHILD gives the first child and GW_HWNDLAST the last of its siblings in Z order.
  HWND last = GetWindow(window, GW_CHILD);
  if (last) last = GetWindow(last, GW_HWNDLAST);
  char text[256] = {};
  if (last) GetWindowTextA(last, text, sizeof text);
  // An empty text must stop here, since LegalRefOpen would take it as a request to open the
  // system.
  if (!text[0]) return false;
  return LegalRefOpen(ShortStr(text));
}

bool LegalRefPresent(const ShortStr& text) {
  if (!Ref.LinkAvailable || text.Empty()) return false;
  // A configured program cannot be asked, so in that mode a text that is not empty counts as
  // present.
  if (Ref.UseExecutable) return true;
  TGlink glink;
  if (!glink.Get()) return false;
  auto present = EntryOf<TextEntry>(glink.Get(), "PresentReference");
  const std::string lookup = text.Str();
  return present && Guarded([&] { return present(lookup.c_str()); }) == 0;
}

void LegalRefCaption(bool context, ShortStr& out) {
  if (Ref.UseExecutable)
    out = context ? Ref.ContextName : Ref.Name;
  else
    out = LoadResString(context ? kTextContextCaption : kTextCaption);
}

void LegalRefMessage(const ShortStr& text) {
  BoxFunction(MainWindowHandle(), text.Str().c_str(), LoadResString(kTextMessageTitle).Str().c_str(), MB_ICONHAND);
}

void SettleLegalReference(const ShortStr& iniFile) {
  // The settings' answer is already LegalRefInit's (the program in use, or
  // the library's probe), which would load and free the library again.
  SettleAs(LoadLegalRefSettings(iniFile));
}

void SettleLegalReferenceOnce() {
  if (!Ref.Settled) SettleLegalReference();
}

void UnsettleLegalReference() { Ref.Settled = false; }

void LegalReferenceCommand(uint16_t command) {
  if (command == 50015) {
    LegalRefStart();
    return;
  }
  TAccountingApp* app = AccountingApp();
  TMdiClientWindow* client = app ? app->MdiClient() : nullptr;
  // Without an application, a client window or an active child the handle is null and the command
  // does nothing.
  LegalRefOpenWindowText(client ? client->ActiveChildHandle() : nullptr);
}

bool LegalReferenceConfigured() { return Ref.LinkAvailable; }
