// Find in files over the control's environment and the links that open
// named routines, variables and typical operations.
#include "editors/find_commands.h"

#include <string>
#include <vector>

#include "blanks/dialogs/library_definitions.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "editors/find_tools.h"
#include "editors/found_file_entries.h"
#include "editors/seekpane_binding.h"
#include "editors/textpane_binding.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/compiler/script_library.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"

namespace {

// Prepares the shared find environment anew for each search and turns names taken from links into
// opened files. Both finds go through FileFindEnv, which also rebuilds the file categories, so a
// changed folder setting takes effect at the next search. The link openers find the file, look the
// name up in it and hand the outcome to OpenDefinitionOrFind, which opens the place, starts a
// silent find or warns.
constexpr uint16_t kTextBlanks = 15160, kTextLibraries = 15161, kTextSources = 15162, kTextTypicalOps = 15163,
                   kTextTextFiles = 15164, kTextXmlBlanks = 15376, kTextXmlFiles = 10426, kTextAllTexts = 15386;
// Configured blank folders beyond this count are not searched.
constexpr int kMostBlankFolders = 64;

std::wstring Wide(const ShortStr& text) { return AnsiToWide(text.View()); }

// An empty folder is returned before any expansion, so a setting that was not made stays empty and
// RegisterCategories can pass it on as a null folder list.
ShortStr FullFolder(const ShortStr& folder) {
  if (folder.Empty()) return folder;
  ShortStr full, stripped;
  ExpandPath(folder, full);
  StripTrailingBackslash(full, stripped);
  return stripped;
}

ShortStr HostFolder(void (*query)(ShortStr&)) { return FullFolder(HostText(query)); }

// Asks for folder 0, 1, 2 and so on and stops at the first empty answer, so a folder set after a
// gap is not searched. Two folders C:\A and C:\B give "C:\A;C:\B"; without the BlankPath hook the
// list is empty.
std::string AllBlankFolders() {
  std::string list;
  for (int i = 0; ScriptHost.BlankPath && i < kMostBlankFolders; ++i) {
    ShortStr folder;
    ScriptHost.BlankPath(i, folder);
    if (folder.Empty()) break;
    if (!list.empty()) list += ';';
    list += FullFolder(folder).Str();
  }
  return list;
}

// Topics count from 1, the table from 0: topic 2 opens "h8.filefind.progress". Numbers outside 1
// to 3 are ignored.
void WINAPI FindHelp(int topic) {
  static const char* const kTopics[] = {"h8.filefind", "h8.filefind.progress", "h8.filefind.results"};
  if (topic >= 1 && topic <= 3) ShowGuideTopic(ShortStr(kTopics[topic - 1]));
}

// One row of the category table. Folders is owned by the row because it is computed at run time;
// an empty one reaches the control as a null pointer.
struct TCategorySpec {
  const char* Key;
  uint16_t Caption;
  const wchar_t* Mask;
  std::string Folders;
  int32_t CodePage;
  const TSeekProvider* Provider;
  uint32_t Flags;
};

// Replaces the environment's categories with the table below and the "all texts" entry. The first
// refusal ends it with a list that is only partly filled; FileFindEnv then returns null, so no
// find starts on it.
bool RegisterCategories(const TFindEnv& env, const std::wstring& start) {
  const std::string blanks = AllBlankFolders();
  // With the INI switch on, typical operations get the same value as the blanks; without it, that
  // of the libraries and sources.
  const int32_t typicalOpsPage = AppIniReadBool(ShortStr("Options"), ShortStr("TipOpANSI"), false) ? 1 : 2;
  const TCategorySpec specs[] = {
      {"blank", kTextBlanks, L"*.blw", blanks, 1, FoundFileEntries.BlankSearchProvider, 1},
      {"xml_blank", kTextXmlBlanks, L"*.xml", blanks, 1, nullptr, 1},
      {"lib", kTextLibraries, L"*.lvl", HostFolder(ScriptHost.LibraryPath).Str(), 2, nullptr, 0x10001},
      {"src", kTextSources, L"*.src", HostFolder(ScriptHost.SourceFolder).Str(), 2, nullptr, 0x10001},
      {"typop", kTextTypicalOps, L"*.top", HostFolder(ScriptHost.TypicalOpsPath).Str(), typicalOpsPage, nullptr,
       0x10001},
      {"text", kTextTextFiles, L"*.txt", "", -1, nullptr, 0x10000},
      {"xml", kTextXmlFiles, L"*.xml", "", -1, nullptr, 0},
  };
  // The environment outlives a single find, so the categories of the previous preparation have to
  // go before the same ones are added again.
  if (!env.Event(kSeekClearCategories, nullptr, nullptr)) return false;
  for (const auto& spec : specs) {
    // The record below holds bare pointers into these strings, so they must stay in named
    // variables until the Event call has returned.
    const std::wstring caption = Wide(LoadResString(spec.Caption));
    const std::wstring folders = AnsiToWide(spec.Folders);
    const std::wstring key = AnsiToWide(spec.Key);
    TSeekCategory record{caption.c_str(), spec.Mask,   folders.empty() ? nullptr : folders.c_str(),
                         key.c_str(),     spec.CodePage, spec.Provider,
                         spec.Flags};
    uint32_t result = 0;
    // A category counts as added only if the call succeeds and also writes a nonzero result; the 0
    // set beforehand makes an unanswered call a refusal.
    if (!env.Event(kSeekAddCategory, &record, &result) || result == 0) return false;
  }
  const std::wstring caption = Wide(LoadResString(kTextAllTexts));
  TSeekAllTexts all{0x10000, caption.c_str(), L"_all_text", start.c_str()};
  return env.Event(kSeekAddAllTexts, &all, nullptr);
}

void Warn(uint16_t textId, const ShortStr& name) {
  ShowWarningBox(nullptr, FormatShort1(LoadResString(textId), name).View());
}

ShortStr UpperExtension(const ShortStr& file) {
  ShortStr extension;
  GetFileExt(file, extension);
  return UpperShort(extension);
}

bool Exists(const ShortStr& path) { return GetFileAttributesA(path.Str().c_str()) != INVALID_FILE_ATTRIBUTES; }

ShortStr LibrarySourceFullPath(const ShortStr& file) {
  ShortStr path, full;
  GetLibrarySourcePath(file, path);
  ExpandPath(path, full);
  return full;
}

// The typical-operations file a link names; empty for "*.TOP" (all of
// them); false when a named one does not exist.
bool TypicalOpsFileOfLink(const ShortStr& file, ShortStr& path) {
  // The path starts empty, and for "*.TOP" that empty path is itself the answer.
  path = ShortStr();
  if (CompareShortNoCase(file, ShortStr("*.TOP")) == 0) return true;
  if (IsAbsolutePath(file)) {
    path = file;
  } else {
    // A relative name is tried first as ExpandPath completes it, and only if nothing is there in
    // the typical operations folder: with the folder C:\TO, "ops.top" then becomes C:\TO\ops.top.
    ExpandPath(file, path);
    if (!Exists(path)) {
      ShortStr folder = HostFolder(ScriptHost.TypicalOpsPath), inFolder;
      AddBackslash(folder, inFolder);
      inFolder.Append(file.View());
      path = inFolder;
    }
  }
  return Exists(path);
}

// A definition found opens there (after the active window's action 7); a
// missing one starts a silent find when the editor's own library stood in,
// else it is a warning naming it.
template <class Open>
void OpenDefinitionOrFind(HWND parent, bool found, Open open, bool fromCurrentLibrary, uint16_t keyword,
                          uint16_t warning, const ShortStr& name) {
  if (found) {
    // This has to precede open(), which may make another window the active one; action 7 would
    // then reach the wrong window.
    SendActiveChildAction7();
    open();
  } else if (fromCurrentLibrary) {
    StartSilentFind(parent, keyword, name);
  } else {
    Warn(warning, name);
  }
}

}  // namespace

// Needs both the environment and the results pane, and returns null as soon as one property or
// category is refused, so a caller never starts a find on a half-prepared environment.
TFindEnv* FileFindEnv(HWND parent) {
  TFindEnv* env = FindEnv();
  TFindOutput* pane = FileFindOutputPane();
  if (env == nullptr || pane == nullptr) return nullptr;
  const std::wstring start = AnsiToWide(CurrentFolder());
  const wchar_t* folder = start.c_str();
  void* paneHandle = pane->Handle();
  // The window handles and the folder text go as the address of the variable that holds them, the
  // help callback as the function pointer itself.
  if (!env->SetProp(kSeekEnvParent, &parent) || !env->SetProp(kSeekEnvResultsPane, &paneHandle) ||
      !env->SetProp(kSeekEnvFolder, &folder) || !env->SetProp(kSeekEnvAllFolder, &folder) ||
      !env->SetProp(kSeekEnvHelp, reinterpret_cast<const void*>(&FindHelp)))
    return nullptr;
  if (!RegisterCategories(*env, start)) return nullptr;
  // Called only for its effect: it makes the debug pane if there is none yet. A failure here does
  // not stop the find.
  DebugOutputPane();
  return env;
}

bool FileFindReady() {
  TFindEnv* env = FindEnv();
  // Starts as busy, so a query that fails or leaves the value alone does not pass for an idle
  // control.
  uint32_t busy = 1;
  return env != nullptr && env->GetProp(kSeekEnvBusy, &busy) && busy == 0;
}

bool StartFileFind(HWND parent, const ShortStr& text) {
  // Tested before FileFindEnv, because preparing clears and refills the categories of the one
  // shared environment, which a running find may be using.
  if (!FileFindReady()) return false;
  TFindEnv* env = FileFindEnv(parent);
  if (env == nullptr) return false;
  const std::wstring wide = Wide(text);
  const wchar_t* address = wide.c_str();
  return env->SetProp(kSeekEnvText, &address) && env->GoFind();
}

bool StartSilentFind(HWND parent, uint16_t keyword, const ShortStr& name) {
  TFindEnv* env = FileFindEnv(parent);
  if (env == nullptr) return false;
  // For a routine Sum the pattern is the keyword and the name between stars, as in
  // "*ПРОЦЕДУРА*Sum*". The name goes in unchanged, and "lib" must match the key under which
  // RegisterCategories adds the libraries.
  const std::wstring pattern = L"*" + Wide(LoadResString(keyword)) + L"*" + Wide(name) + L"*";
  TSeekSilentRequest request{pattern.c_str(), L"lib", 0, 0, 62, 1};
  return env->GoSilentFind(request);
}

// Slashes go before the brackets are looked at, so "/a/b.txt/" gives "a/b.txt". The first loop
// keeps one character but the second does not, so a text of slashes alone ends up empty.
ShortStr CleanCaretFileName(const ShortStr& text) {
  std::string name = text.Str();
  while (name.size() > 1 && (name.front() == '/' || name.front() == '\\')) name.erase(0, 1);
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  // In "include <a.h>" the "<" is at 8 and the length is 13, so 3 characters from 9 on are taken:
  // "a.h". Without a "<" just the closing mark is cut.
  if (!name.empty() && name.back() == '>') {
    const size_t open = name.rfind('<', name.size() - 1);
    name = open == std::string::npos ? name.substr(0, name.size() - 1) : name.substr(open + 1, name.size() - open - 2);
  }
  return ShortStr(name);
}

void OpenFileAtCaret(const ShortStr& name, bool showInShell) {
  if (!showInShell) SendActiveChildAction7();
  OpenFileByNameShow(name, showInShell);
}

// The extension decides the route: TOP files are searched for a typical operation, all others for
// a library routine. A missing file is a warning in both cases, even when the editor's own library
// stands in.
void OpenRoutineLink(HWND parent, const ShortStr& file, const ShortStr& routine, bool fromCurrentLibrary) {
  if (UpperExtension(file) != "TOP") {
    const ShortStr path = LibrarySourceFullPath(file);
    if (!Exists(path)) return Warn(kTextLinkFileNotFound, file);
    TLibraryRoutineInfo info;
    const bool found = FindLibraryRoutine(path.Str(), routine.Str(), info);
    OpenDefinitionOrFind(
        parent, found, [&] { OpenLibraryFileInEditor(path, info.Line); }, fromCurrentLibrary, kTextRoutineKeyword,
        kTextRoutineNotFound, routine);
    return;
  }
  ShortStr path;
  if (!TypicalOpsFileOfLink(file, path)) return Warn(kTextLinkFileNotFound, file);
  int line = 0;
  // The lambda below captures by reference, so it opens the path and line as this lookup left
  // them.
  const bool found = FindTypicalOperation(path, routine, line);
  OpenDefinitionOrFind(
      parent, found, [&] { OpenTypicalOperationsFile(path, line); }, fromCurrentLibrary, kTextRoutineKeyword,
      kTextRoutineNotFound, routine);
}

// Works like the library half of OpenRoutineLink; there is no branch for TOP files, as variables
// are looked up in library sources only.
void OpenVariableLink(HWND parent, const ShortStr& file, const ShortStr& variable, bool fromCurrentLibrary) {
  const ShortStr path = LibrarySourceFullPath(file);
  if (!Exists(path)) return Warn(kTextLinkFileNotFound, file);
  TLibraryVariableInfo info;
  const bool found = FindLibraryVariable(path.Str(), variable.Str(), info);
  OpenDefinitionOrFind(
      parent, found, [&] { OpenLibraryFileInEditor(path, info.Line); }, fromCurrentLibrary, kTextVariableKeyword,
      kTextVariableNotFound, variable);
}

// Unlike OpenRoutineLink it neither searches nor warns when the routine is missing; only a missing
// file gives a warning. Action 7 is sent only when the routine was found.
void OpenRoutineLinkObject(const TRoutineLink& link) {
  const ShortStr path = LibrarySourceFullPath(link.File);
  if (!Exists(path)) return Warn(kTextLinkFileNotFound, link.File);
  TLibraryRoutineInfo info;
  if (FindLibraryRoutine(path.Str(), link.Routine.Str(), info)) {
    SendActiveChildAction7();
    OpenLibraryFileInEditor(path, info.Line);
  } else {
    OpenLibraryFileInEditor(path, 0);
  }
}

void OpenInExplorer(const ShortStr& file) {
  auto open = reinterpret_cast<EnvOpenInExplProc>(ScriptPluginEntry("envOpenInExpl"));
  if (open == nullptr) return;  // an older plug-in: the feature is off
  const std::string name = file.Str();
  // Lives to the end of the function, so it spans the plug-in call; it must be declared before
  // that call.
  TTextPaneBracket bracket;
  open(name.c_str());
}
