// Options of script library and source files.
#include "app/file_options.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/data_folders.h"
#include "app/env_plugin.h"
#include "app/env_string_lists.h"
#include "app/script_programs.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "outside/lvplug8/lvplug8.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"
#include "ui/window_base.h"

namespace {

enum : uint16_t {
  kTextCodePage = 14764, kTextWindows = 14777, kTextDos = 14778,
  kTextTitle = 15341, kTextStoreFailed = 15342, kTextPrefixLabel = 15343, kTextNoPrefix = 15344,
  kTextBadPrefix = 15345, kTextCheckLabel = 15346, kTextCheckNone = 15347, kTextCheck8 = 15348, kTextCheck4 = 15349,
  kTextCheckBoth = 15350, kTextCallsLabel = 15351, kTextCalls10 = 15352, kTextCalls20 = 15353,
  kTextCallsNeither = 15354, kTextFlagsLabel = 15355, kTextFlag02 = 15356, kTextFlag40 = 15357, kTextFlag80 = 15358,
  kTextSeveralFiles = 15365,
};
constexpr int16_t kFileOptionsHelp = 4013;
constexpr const char* kDescriptionSuffix = "_METAINF.XML";
// The plug-in's string lists of prefixes and selected files.
constexpr DWORD_PTR kPrefixList = kFileOptionPrefixesList, kSelectedFiles = kSelectedFilesList;

ShortStr LibraryFolder() {
  ShortStr folder;
  GetLibraryPath(folder);
  return folder;
}

// Strips spaces at both ends, no other white space; a text of nothing but spaces becomes empty.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The name inside a folder (expanded both), or the name part when it lies
// elsewhere.
ShortStr InsideFolder(const ShortStr& name, const ShortStr& folder) {
  ShortStr full, root, relative;
  ExpandPath(name, full);
  ExpandPath(folder, root);
  RelativePath(full, root, relative);
  // A drive colon or a leading ".." marks a file outside the folder. With the folder C:\LIB,
  // C:\LIB\SUB\A.LVL gives SUB\A.LVL, while C:\OTHER\A.LVL has the relative path ..\OTHER\A.LVL
  // and gives just A.LVL.
  if (relative.Empty() || relative.Str().find(':') != std::string::npos || relative.Str().rfind("..", 0) == 0) {
    ShortStr part;
    ExtractNamePart(full, part);
    return part;
  }
  return relative;
}

// A missing entry comes back as null, and each caller tests for that before the call.
template <class Proc>
Proc PluginEntryOf(const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(PluginProc(name)));
}

// Copies a plug-in string list into texts (each cut to 255) and clears it.
// The string-list entries run in the program's floating-point mode; only
// the plug-in's other entries are bracketed.
std::vector<std::string> TakeStringList(DWORD_PTR list) {
  std::vector<std::string> items;
  TakePluginStringList(list, items);
  return items;
}

void ClearStringList(DWORD_PTR list) {
  if (auto clear = PluginEntryOf<EnvSLClearProc>("envSLClear")) clear(list);
}

bool PluginSelectFileGroup(HWND owner, int kind, std::vector<std::string>& files) {
  auto select = PluginEntryOf<EnvSelectFileGroupProc>("envSelectFileGroup");
  if (!select) return false;
  // Emptied first, so that entries left from an earlier call cannot pass for the user's choice.
  ClearStringList(kSelectedFiles);
  const std::string folder = FileOptionsFolder(kind).Str();
  BOOL chosen;
  {
    // The bracket covers the dialog call alone. It has to end before TakeStringList, whose entries
    // run in the program's own floating-point mode.
    TPluginFpuBracket bracket;
    chosen = select(owner, kind, folder.c_str(), kSelectedFiles);
  }
  // Taken on Cancel too, which leaves the plug-in's list empty; files is replaced either way.
  files = TakeStringList(kSelectedFiles);
  return chosen != FALSE;
}

}  // namespace

bool (*SelectFileGroup)(HWND owner, int kind, std::vector<std::string>& files) = &PluginSelectFileGroup;

// Reading and storing both build the name here, so they reach the same entry. A source sub/calc
// inside the source folder becomes SUB\CALC.SRC: the extension is set first, then the folder is
// taken off, then case and slashes are made uniform.
ShortStr FileOptionsName(int kind, const ShortStr& name) {
  ShortStr named;
  if (kind == kFileKindLibrary) {
    ShortStr withExtension;
    ForceFileExt(name, ShortStr("LVL"), withExtension);
    named = InsideFolder(withExtension, LibraryFolder());
  } else if (kind == kFileKindSource) {
    ShortStr withExtension;
    ForceFileExt(name, ShortStr("SRC"), withExtension);
    named = InsideFolder(withExtension, SourceFolder());
  } else {
    ExtractNamePart(name, named);
  }
  std::string text = UpperShort(named).Str();
  for (char& c : text)
    if (c == '/') c = '\\';
  return ShortStr(text);
}

ShortStr FileOptionsFolder(int kind) {
  if (kind == kFileKindLibrary) return LibraryFolder();
  if (kind == kFileKindSource) {
    ShortStr full;
    ExpandPath(SourceFolder(), full);
    return full;
  }
  return ShortStr();
}

// On failure options and prefix keep the caller's values. The folder passed is the library folder
// for sources as well, because the description files lie there.
bool SourceFileOptions(int kind, const ShortStr& name, uint32_t& options, ShortStr& prefix) {
  const std::string file = FileOptionsName(kind, name).Str(), folder = LibraryFolder().Str();
  DWORD value = 0;
  char buffer[256] = {};
  // The kind is a plain number carried in a pointer parameter, not an address.
  if (!PluginGetFileOptions(reinterpret_cast<void*>(intptr_t(kind)), &value, const_cast<char*>(file.c_str()),
                            const_cast<char*>(folder.c_str()), buffer))
    return false;
  buffer[255] = 0;
  options = value;
  prefix = ShortStr(buffer);
  return true;
}

bool SetSourceFileOptions(int kind, const ShortStr& name, uint32_t options, const ShortStr& prefix) {
  const std::string file = FileOptionsName(kind, name).Str(), folder = LibraryFolder().Str(), group = prefix.Str();
  // Kind and options both travel by value in pointer parameters.
  return PluginSetFileOptions(reinterpret_cast<void*>(intptr_t(kind)), reinterpret_cast<void*>(uintptr_t(options)),
                              const_cast<char*>(file.c_str()), const_cast<char*>(folder.c_str()),
                              const_cast<char*>(group.c_str()));
}

// The 0 for unreadable options also has the code page bit clear, so such a source counts as code
// page 866.
uint32_t SourceFileOption(const ShortStr& name) {
  uint32_t options = 0;
  ShortStr prefix;
  return SourceFileOptions(kFileKindSource, name, options, prefix) ? options : 0;
}

bool StoreFileOptions(HWND window, int kind, const ShortStr& name, const ShortStr& prefix, uint32_t options) {
  if (SetSourceFileOptions(kind, name, options, prefix)) return true;
  ShowErrorBox(window ? WindowObjectFromHandle(window) : nullptr,
               FormatShort2(LoadResString(kTextStoreFailed), FileOptionsName(kind, name),
                            ShortStr(prefix.Str() + kDescriptionSuffix))
                   .View());
  return false;
}

std::vector<std::string> FileOptionPrefixes() {
  std::vector<std::string> prefixes;
  if (auto all = PluginEntryOf<EnvGetAllFileOptPrefixesProc>("envGetAllFileOptPrefixes")) {
    ClearStringList(kPrefixList);
    const std::string folder = LibraryFolder().Str();
    BOOL answered;
    {
      TPluginFpuBracket bracket;
      answered = all(folder.c_str(), kPrefixList);
    }
    prefixes = TakeStringList(kPrefixList);
    // The list is taken even after a refusal, so that it is left empty, but its items are then not
    // used.
    if (!answered) prefixes.clear();
  }
  if (prefixes.empty()) prefixes.emplace_back();
  return prefixes;
}

bool SelectFilesByOption(int kind, uint32_t mask, uint32_t value, std::vector<std::string>& files) {
  auto select = PluginEntryOf<EnvSelectFilesByOptProc>("envSelectFilesByOpt");
  if (!select) return false;
  ClearStringList(kSelectedFiles);
  const std::string folder = LibraryFolder().Str();
  BOOL answered;
  {
    TPluginFpuBracket bracket;
    answered = select(kind, mask, value, folder.c_str(), kSelectedFiles);
  }
  std::vector<std::string> found = TakeStringList(kSelectedFiles);
  // Appended to what the caller already has, even when the answer is false; PluginSelectFileGroup
  // replaces its list instead.
  files.insert(files.end(), found.begin(), found.end());
  return answered != FALSE;
}

// Options 0x0D and 0x09 differ in 0x04, so the common value is 0x09. No files give zero options
// and an empty prefix.
TFileOptionsValue CommonFileOptions(const std::vector<TFileOptionsValue>& files) {
  if (files.empty()) return {};
  TFileOptionsValue common = files.front();
  uint32_t differ = 0;
  for (const TFileOptionsValue& file : files) {
    differ |= file.Options ^ files.front().Options;
    // Once cleared the prefix stays empty: a later file either differs from the empty text or has
    // none itself.
    if (file.Prefix != common.Prefix) common.Prefix.clear();
  }
  common.Options &= ~differ;
  return common;
}

// ---- the dialog ----

void TFileOptionsDialog::ToRecord(uint32_t options, const std::string& prefix, TFileOptionsRecord& record) {
  // Turns option bits into list positions: 0x2D (0x20, 0x08, 0x04 and 0x01) gives LibraryCheck 3,
  // LibraryCalls 1, LibraryFlags 0 and CodePage 1. When 0x10 and 0x20 are both set, 0x10 wins.
  record = TFileOptionsRecord{};
  const bool bit4 = options & 0x04, bit8 = options & 0x08;
  record.LibraryCheck = uint16_t(bit4 && bit8 ? 3 : bit4 ? 2 : bit8 ? 1 : 0);
  record.LibraryCalls = uint16_t((options & 0x10) ? 0 : (options & 0x20) ? 1 : 2);
  record.LibraryFlags = uint16_t(((options & 0x02) ? 1 : 0) | ((options & 0x40) ? 2 : 0) | ((options & 0x80) ? 4 : 0));
  record.CodePage = (options & kOptionWindowsCodePage) ? 1 : 0;
  // The prefix is stored as a length byte followed by the characters, cut to 31 so that it fits
  // the 32 bytes of the field.
  const size_t length = std::min(prefix.size(), kLongestPrefix);
  record.Prefix[0] = uint8_t(length);
  std::memcpy(record.Prefix + 1, prefix.data(), length);
}

// The reverse of ToRecord. Bits outside the dialog's mask pass through from options: a source with
// 0x2C that is switched to code page 1251 becomes 0x2D.
uint32_t TFileOptionsDialog::FromRecord(const TFileOptionsRecord& record, uint32_t options, bool library,
                                        std::string& prefix) {
  uint32_t edited = record.CodePage == 1 ? kOptionWindowsCodePage : 0;
  if (library) {
    // Both tables are indexed by list position and must match the order of the texts in
    // BuildControls and the cases in ToRecord.
    static const uint32_t check[4] = {0, 0x08, 0x04, 0x0C};
    static const uint32_t calls[3] = {0x10, 0x20, 0};
    edited |= check[record.LibraryCheck & 3];
    edited |= record.LibraryCalls < 3 ? calls[record.LibraryCalls] : 0;
    if (record.LibraryFlags & 1) edited |= 0x02;
    if (record.LibraryFlags & 2) edited |= 0x40;
    if (record.LibraryFlags & 4) edited |= 0x80;
  }
  const size_t length = std::min<size_t>(record.Prefix[0], kLongestPrefix);
  prefix = Trim(std::string(reinterpret_cast<const char*>(record.Prefix + 1), length));
  const uint32_t bits = library ? kLibraryDialogBits : kSourceDialogBits;
  return (options & ~bits) | (edited & bits);
}

// The data fields are added in the order of TFileOptionsRecord: check, calls, flags, code page,
// prefix. A source dialog begins at the code page. Changing the order here means changing the
// record and the pointer chosen in RunFileOptionsDialog as well.
bool TFileOptionsDialog::BuildControls() {
  HelpContext = kFileOptionsHelp;
  int line = 2;
  if (Library) {
    auto* check = TComboField::CreateDropDownList(this, 2, 2, ResTextList({kTextCheckNone, kTextCheck8, kTextCheck4, kTextCheckBoth}));
    if (!check || !AddControl(check, ResText(kTextCheckLabel).c_str())) return false;
    auto* calls = TComboField::CreateDropDownList(this, 2, 4, ResTextList({kTextCalls10, kTextCalls20, kTextCallsNeither}));
    if (!calls || !AddControl(calls, ResText(kTextCallsLabel).c_str())) return false;
    auto* flags = CreateCheckBoxGroup(this, 2, 6, ResTextList({kTextFlag02, kTextFlag40, kTextFlag80}),
                                      ResText(kTextFlagsLabel).c_str(), false);
    if (!flags || !AddControl(flags, nullptr)) return false;
    line = 10;
  }
  auto* codePage = CodePageField = TComboField::CreateDropDownList(this, 13, line, ResTextList({kTextDos, kTextWindows}));
  if (!codePage || !AddControlEx(codePage, (ResText(kTextCodePage) + ": ").c_str(), true, 11, false)) return false;
  TTextLabel* prefixLabel = TTextLabel::Create(this, ResText(kTextPrefixLabel).c_str(), 2, line + 2);
  if (!prefixLabel || !AddControl(prefixLabel, nullptr)) return false;
  TStringNode* prefixes = nullptr;
  // Each node is put in front of the ones before it; ListReverse below restores the plug-in's
  // order.
  for (const std::string& prefix : FileOptionPrefixes()) prefixes = NewStringNode(ShortStr(prefix), prefixes);
  // Thirty characters shown, a prefix's whole length taken.
  PrefixField = TComboField::CreateEditable(this, 2, line + 3, 30, static_cast<TStringNode*>(ListReverse(prefixes)), "");
  if (!PrefixField || !AddControl(PrefixField, nullptr)) return false;
  PrefixField->Length = int(kLongestPrefix);
  // Stands behind the prefix field, so that the two read together as the description file's name.
  TTextLabel* suffix = TTextLabel::Create(this, kDescriptionSuffix, 36, line + 3);
  if (!suffix || !AddControl(suffix, nullptr)) return false;
  return AddStandardButtons(sbOk | sbCancel);
}

bool TFileOptionsDialog::CanClose() {
  char text[256] = {};
  if (PrefixField && PrefixField->HWnd) GetWindowTextA(PrefixField->HWnd, text, sizeof text);
  // Trimmed as in FromRecord, so the text tested here is the text that will be stored.
  const std::string prefix = Trim(text);
  if (prefix.empty()) {
    ShowWarningBox(this, ResText(kTextNoPrefix));
    return false;
  }
  // The prefix becomes part of a file name. The set holds the characters Windows does not allow
  // there, and the dot.
  if (prefix.find_first_of("\"*./:<>?\\|") != std::string::npos) {
    ShowWarningBox(this, ResText(kTextBadPrefix));
    return false;
  }
  return TDialog::CanClose();
}

// options and prefix carry the starting values in and the result out; they change only after the
// dialog is confirmed.
bool RunFileOptionsDialog(HWND window, int kind, const std::string& title, uint32_t& options, std::string& prefix) {
  const bool library = kind == kFileKindLibrary;
  TFileOptionsRecord record;
  TFileOptionsDialog::ToRecord(options, prefix, record);
  const std::string caption = ResText(kTextTitle) + " - " + title;
  TWindowBase* owner = window ? WindowObjectFromHandle(window) : nullptr;
  auto* dialog = TDialog::CreateBuiltDefault<TFileOptionsDialog>(owner, caption.c_str(), bkBottom, library);
  if (!dialog) return false;
  // The library choices are transferred only by the library dialog.
  void* data = library ? static_cast<void*>(&record) : static_cast<void*>(&record.CodePage);
  if (!ExecDialogConfirmed(dialog, data)) return false;
  options = TFileOptionsDialog::FromRecord(record, options, library, prefix);
  return true;
}

namespace {

bool EditOneFile(HWND window, int kind, const ShortStr& name, bool& windowsCodePage) {
  uint32_t options = 0;
  ShortStr stored;
  const bool known = SourceFileOptions(kind, name, options, stored);
  if (!known) options = 0, stored = ShortStr();
  // Cut before prefixBefore is taken: a stored prefix longer than the field holds does not count
  // as an edit by itself.
  std::string prefix = stored.Str().substr(0, kLongestPrefix);
  const uint32_t before = options;
  const std::string prefixBefore = prefix;
  ShortStr part;
  ExtractNamePart(name, part);
  if (!RunFileOptionsDialog(window, kind, part.Str(), options, prefix)) return false;
  // Set before the store, so the caller has the chosen code page even when storing fails. Cancel
  // leaves it untouched.
  windowsCodePage = (options & kOptionWindowsCodePage) != 0;
  // Unread options are written even when nothing changed.
  if (known && options == before && prefix == prefixBefore) return true;
  return StoreFileOptions(window, kind, name, ShortStr(prefix), options);
}

}  // namespace

bool EditLibraryFileOptions(HWND window, const ShortStr& name, bool& windowsCodePage) {
  return EditOneFile(window, kFileKindLibrary, name, windowsCodePage);
}

bool EditSourceFileOptions(HWND window, const ShortStr& name, bool& windowsCodePage) {
  return EditOneFile(window, kFileKindSource, name, windowsCodePage);
}

void FileOptionsCommand(int kind, HWND window) {
  std::vector<std::string> files;
  // Nothing happens on Cancel or when no file was picked.
  if (!SelectFileGroup || !SelectFileGroup(window, kind, files) || files.empty()) return;
  bool windows = false;
  if (files.size() == 1) {
    EditOneFile(window, kind, ShortStr(files.front()), windows);
    return;
  }
  std::vector<TFileOptionsValue> read;
  for (const std::string& file : files) {
    TFileOptionsValue value;
    ShortStr prefix;
    // A file whose options cannot be read has no say in the common values, but the result is
    // stored to it all the same.
    if (!SourceFileOptions(kind, ShortStr(file), value.Options, prefix)) continue;
    value.Prefix = prefix.Str();
    read.push_back(value);
  }
  TFileOptionsValue common = CommonFileOptions(read);
  // The dialog takes no longer prefix than this.
  common.Prefix = common.Prefix.substr(0, kLongestPrefix);
  const std::string title = FormatShort1(LoadResString(kTextSeveralFiles), ShortStr(std::to_string(files.size()))).Str();
  if (!RunFileOptionsDialog(window, kind, title, common.Options, common.Prefix)) return;
  // Every file gets the same value. A bit on which the files disagreed starts clear in the dialog
  // and is written as the dialog leaves it. Files stored before a failure keep their new options.
  for (const std::string& file : files)
    if (!StoreFileOptions(window, kind, ShortStr(file), ShortStr(common.Prefix), common.Options)) return;
}
