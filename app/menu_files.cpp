// Reading, numbering, finding and writing the menu definition files.
#include "app/menu_files.h"

#include <cstdio>

#include "app/data_folders.h"
#include "app/toolbar_defs.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/app_ini.h"
#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/value_types.h"

namespace {

// How long a save waits for readers of the old menu file to let it go.
constexpr DWORD kMenuFileSwapWaitMs = 2000;

// The format text takes two arguments, the file name and the line number counted from 1, which
// TMenuLineReader::Report fills in.
constexpr uint16_t kTextUnreadMenuLine = 9150;

// Indexed by the entry kind, so the order follows the enum and not the ids: kind 3 (submenu) has
// 17224 while kind 4 has 17223. A kind inserted or moved in the enum needs the same change here.
constexpr uint16_t kKindKeywords[] = {17220, 17221, 17222, 17224, 17223, 17227, 17228, 17417, 17336};

// The lexer over the lines of one file, line by line.
class TMenuLineReader {
 public:
  // The lines are held by reference and must outlive the reader. With a null problems list Report
  // does nothing.
  TMenuLineReader(const std::vector<std::string>& lines, const std::string& file,
                  std::vector<std::string>* problems)
      : Lines(lines), File(file), Problems(problems) {}

  // Moves to the next line that begins with "["; false at the end.
  bool NextEntryLine() {
    // Index is already past the line when it is handed to the lexer, while Current stays on it for
    // Line and Report. Lines that do not begin with "[" are passed over without a report.
    while (Index < Lines.size()) {
      Current = Index++;
      SetLexerText(ShortStr(Lines[Current]));
      if (AcceptChar(nullptr, '[')) return true;
    }
    return false;
  }
  bool ReadString(std::string& out) {
    // A string constant of the script language, nothing around it.
    ValueBuffer value;
    ValueType type = TypeString;
    bool unterminated = false;
    // On failure the target is left as it was; it is assigned only after a whole literal has been
    // read.
    if (!SkipBlanks(nullptr) || !ReadStringLiteral(nullptr, value, type, unterminated)) return false;
    out = value.Text.Str();
    return true;
  }
  // Counts the run of "]" at the lexer's place. ParseEntryBody calls it after taking the entry's
  // own "]", so an entry ending in "]]]" gives 2.
  int CountClosings() {
    int count = 0;
    while (AcceptChar(nullptr, ']')) ++count;
    return count;
  }
  // Valid only after NextEntryLine has returned true.
  const std::string& Line() const { return Lines[Current]; }
  void Report() {
    if (!Problems) return;
    ShortStr number;
    // Current counts from 0, the message from 1.
    number.Assign(std::to_string(Current + 1));
    Problems->push_back(FormatShort2(LoadResString(kTextUnreadMenuLine), ShortStr(File), number).Str());
  }
  // One reader is passed through all levels of ParseEntries, so setting this stops the loop of
  // each of them.
  bool Ended = false;  // a "]" too many outside any submenu
  // Lines after the end of the reading, kept for writing back.
  void KeepRest(std::vector<TUserMenuItem>& list) {
    // Index already stands behind the line that ended the reading, so that line is not taken
    // twice. Blank lines are dropped.
    for (; Index < Lines.size(); ++Index) {
      if (TrimShort(ShortStr(Lines[Index])).Empty()) continue;
      TUserMenuItem raw;
      raw.Kind = kMenuUnreadLine;
      raw.Command = Lines[Index];
      list.push_back(std::move(raw));
    }
  }

 private:
  const std::vector<std::string>& Lines;
  std::string File;
  std::vector<std::string>* Problems;
  // Index is the next line to read, Current the one last given to the lexer.
  size_t Index = 0, Current = 0;
};

// Tries the keywords of kinds 0 to 8 in turn and answers the kind, or -1 when none fits. The
// separator is among them, so a caller that cannot take one must refuse it.
int AcceptKindKeyword() {
  for (int kind = 0; kind <= kMenuSeparator; ++kind)
    if (AcceptKeyword(nullptr, MenuKindKeywordId(uint8_t(kind)))) return kind;
  return -1;
}

// Reads the rest of an entry after its "["; false when it is malformed. The
// closing count tells how many "]" followed the entry's own.
bool ParseEntryBody(TMenuLineReader& reader, TUserMenuItem& item, bool& complete, int& extraClosings) {
  complete = false;
  extraClosings = 0;
  // A separator has neither caption nor command, only "[keyword]", so it has to be tried before a
  // caption is demanded.
  if (AcceptKeyword(nullptr, MenuKindKeywordId(kMenuSeparator))) {
    item.Kind = kMenuSeparator;
    if (!AcceptChar(nullptr, ']')) return false;
    complete = true;
    extraClosings = reader.CountClosings();
    return true;
  }
  if (!reader.ReadString(item.Caption) || !AcceptChar(nullptr, ',')) return false;
  int kind = AcceptKindKeyword();
  if (kind < 0 || kind == kMenuSeparator) return false;
  item.Kind = uint8_t(kind);
  // A submenu's head leaves complete false and extraClosings at 0: the "]" that closes it stands
  // behind one of the entries on the following lines.
  if (kind == kMenuSubmenu) return true;  // the rest of the line is ignored
  if (!AcceptChar(nullptr, ',') || !reader.ReadString(item.Command)) return false;
  // Only this kind may have a second string. Both are joined into one call text, so "LIB","Run" is
  // kept as ["LIB"].Run, and WriteEntries splits it again.
  if (kind == kMenuProgramByName && AcceptChar(nullptr, ',')) {
    std::string routine;
    if (!reader.ReadString(routine)) return false;
    item.Command = LibraryCallText(item.Command, routine);
  }
  // A missing "]" does not make the entry malformed: it is still accepted, with no extra closings.
  complete = AcceptChar(nullptr, ']');
  if (complete) extraClosings = reader.CountClosings();
  return true;
}

// Reads entries into the list until the list is closed; answers how many
// "]" are left for the levels above.
int ParseEntries(TMenuLineReader& reader, TUserMenu& list, uint16_t& counter, int depth) {
  // Each level takes lines from the same reader, so when an inner call returns, this loop goes on
  // behind the last line of the submenu.
  while (!reader.Ended && reader.NextEntryLine()) {
    TUserMenuItem item;
    // Numbered before the body is read, so a malformed line uses up a number too and a submenu
    // gets a lower number than its entries. FindUserMenuItem depends on that order.
    item.CommandId = ++counter;
    bool complete = false;
    int closings = 0;
    if (!ParseEntryBody(reader, item, complete, closings)) {
      // Not an entry: kept as it stands and told, the reading goes on.
      reader.Report();
      TUserMenuItem raw;
      raw.Kind = kMenuUnreadLine;
      raw.CommandId = item.CommandId;
      raw.Command = reader.Line();
      list.push_back(std::move(raw));
      continue;
    }
    if (item.Kind == kMenuSubmenu) {
      // The result counts the "]" behind the submenu's last entry, without that entry's own. It is
      // 0 when the lines ran out before the submenu was closed.
      int left = ParseEntries(reader, item.Items, counter, depth + 1);
      list.push_back(std::move(item));
      // The first "]" left ends the submenu, the others the levels above.
      if (left <= 1) continue;
      // With "]]]" behind the last entry, left is 2: one closes this submenu and closings becomes
      // 1, which at depth 1 closes the submenu around it and at depth 0 ends the file.
      closings = left - 1;
    } else {
      list.push_back(std::move(item));
      if (closings == 0) continue;
    }
    // At the top there is no submenu left to close, so a surplus "]" ends the reading. The mark
    // goes on the entry just added, so that WriteEntries can put the "]" back there.
    if (depth == 0) {
      list.back().EndsFile = true;
      reader.Ended = true;
      return 0;
    }
    return closings;
  }
  return 0;
}

// Counts unread lines at all depths. For a submenu without a real entry this equals the number of
// lines WriteEntries added below its head.
size_t CountUnread(const TUserMenu& list) {
  size_t count = 0;
  for (const TUserMenuItem& item : list) count += item.Kind == kMenuUnreadLine ? 1 : CountUnread(item.Items);
  return count;
}

std::string Blanks(int depth) { return std::string(size_t(depth), ' '); }

// Writes the entries; answers the index of the line that ends the last
// real entry (-1: none), where the closings of a submenu go. Unread lines
// are written as they stand and never carry a closing.
int WriteEntries(const TUserMenu& list, int depth, std::vector<std::string>& lines) {
  // An index into the shared lines, not into this list. It survives the erase below, because only
  // lines behind it are taken out.
  int lastReal = -1;
  for (const TUserMenuItem& item : list) {
    std::string kw = LoadResString(MenuKindKeywordId(item.Kind)).Str();
    switch (item.Kind) {
      case kMenuUnreadLine:
        lines.push_back(item.Command);
        break;
      case kMenuSeparator:
        lines.push_back(Blanks(depth) + "[" + kw + "]");
        lastReal = int(lines.size()) - 1;
        break;
      case kMenuSubmenu: {
        // An empty submenu is not written: it has no entry line to carry its closing "]".
        if (item.Items.empty()) break;
        // The head stays open, ending in a comma without "]"; the closing is added once the
        // entries below are written.
        lines.push_back(Blanks(depth) + "[" + ScriptStringConstant(item.Caption) + "," + kw + ",");
        int inner = WriteEntries(item.Items, depth + 1, lines);
        if (inner < 0) {
          // Only unread lines below: its own line goes, they stay.
          lines.erase(lines.end() - long(1 + CountUnread(item.Items)));
          break;
        }
        // The closing joins the last real line inside, so nested submenus pile theirs up on one
        // line: an entry two levels down that ends both submenus is written with "]]]", its own
        // first.
        lines[size_t(inner)] += "]";
        lastReal = inner;
        break;
      }
      default: {
        std::string command = ScriptStringConstant(item.Command), library, routine;
        // Undoes the joining done in ParseEntryBody: ["LIB"].Run becomes "LIB","Run" again. A
        // command that does not split is written as one string.
        if (item.Kind == kMenuProgramByName && SplitLibraryCall(item.Command, library, routine))
          command = ScriptStringConstant(library) + "," + ScriptStringConstant(routine);
        lines.push_back(Blanks(depth) + "[" + ScriptStringConstant(item.Caption) + "," + kw + "," + command + "]");
        lastReal = int(lines.size()) - 1;
        break;
      }
    }
    // Comes after the switch, so for a submenu this "]" follows the one that closes the submenu
    // itself.
    if (item.EndsFile && lastReal >= 0) lines[size_t(lastReal)] += "]";
  }
  return lastReal;
}

bool MenuFilesAnsi() { return AppIniReadBool("Options", "MenuANSI", false); }

ShortStr MenuFilePath(const ShortStr& name) {
  ShortStr path;
  UiConfigFilePath(name, path);
  return path;
}

// All messages of one file go into a single box, one per line; without messages no box appears.
void ShowMenuProblems(const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  std::string text;
  for (const std::string& line : problems) text += (text.empty() ? "" : "\n") + line;
  ShowErrorBox(nullptr, text);
}

}  // namespace

// The range check keeps kMenuUnreadLine (0xFF) from indexing past the table; such kinds give 0.
uint16_t MenuKindKeywordId(uint8_t kind) { return kind <= kMenuSeparator ? kKindKeywords[kind] : 0; }

// For example, A"B becomes "A""B".
std::string ScriptStringConstant(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The library name is quoted, so quotes and brackets inside it stay distinct from the delimiters;
// the routine is added as it is. SplitLibraryCall is the reverse.
std::string LibraryCallText(const std::string& library, const std::string& routine) {
  return "[" + ScriptStringConstant(library) + "]." + routine;
}

bool SplitLibraryCall(const std::string& text, std::string& library, std::string& routine) {
  // The shortest text that fits is [""]. with five characters, so an empty library and an empty
  // routine are both accepted.
  if (text.size() < 5 || text[0] != '[' || text[1] != '"') return false;
  std::string lib;
  size_t i = 2;
  for (; i < text.size(); ++i) {
    if (text[i] != '"') {
      lib += text[i];
      continue;
    }
    // A doubled quote stands for one inside the name and does not end it: ["A""B"].Run gives the
    // library A"B and the routine Run.
    if (i + 1 < text.size() && text[i + 1] == '"') {
      lib += '"';
      ++i;
      continue;
    }
    break;
  }
  // Here i is at the closing quote, or at the end of the text when there was none; the length test
  // comes first and covers both. The outputs are set only after this check.
  if (i + 2 >= text.size() || text[i + 1] != ']' || text[i + 2] != '.') return false;
  library = lib;
  routine = text.substr(i + 3);
  return true;
}

uint16_t ParseUserMenuLines(const std::vector<std::string>& lines, const std::string& fileName, TUserMenu& list,
                            uint16_t base, std::vector<std::string>* problems) {
  TLexerState saved;
  // Reading replaces the text of the shared lexer, so its state is put aside and restored before
  // returning; otherwise a caller in the middle of its own text would lose its place.
  SaveLexerState(saved);
  TMenuLineReader reader(lines, fileName, problems);
  uint16_t counter = base;
  // The result can be ignored: at depth 0 it is always 0.
  ParseEntries(reader, list, counter, 0);
  if (reader.Ended) reader.KeepRest(list);
  RestoreLexerState(saved);
  // The last number given out, or base when no entry was found.
  return counter;
}

std::vector<std::string> UserMenuLines(const TUserMenu& list) {
  std::vector<std::string> lines;
  WriteEntries(list, 0, lines);
  return lines;
}

void ParseFavouriteLines(const std::vector<std::string>& lines, const std::string& fileName,
                         std::vector<TFavourite>& list, std::vector<std::string>* problems) {
  TLexerState saved;
  SaveLexerState(saved);
  TMenuLineReader reader(lines, fileName, problems);
  while (reader.NextEntryLine()) {
    TFavourite favourite;
    bool ok = reader.ReadString(favourite.Caption) && AcceptChar(nullptr, ',') && reader.ReadString(favourite.File);
    // The third part is optional, but after a comma only the archive keyword is accepted; another
    // word makes the line unreadable.
    if (ok && AcceptChar(nullptr, ',')) {
      ok = AcceptKeyword(nullptr, MenuKindKeywordId(kMenuOpenArchive));
      favourite.Archive = ok;
    }
    if (ok) ok = AcceptChar(nullptr, ']');
    if (!ok) {
      // A favourite that cannot be read would be lost by the next save: the
      // user is told, the rest is still read.
      reader.Report();
      continue;
    }
    favourite.File = UpperShort(ShortStr(favourite.File)).Str();
    list.push_back(std::move(favourite));
  }
  RestoreLexerState(saved);
}

std::vector<std::string> FavouriteLines(const std::vector<TFavourite>& list) {
  std::vector<std::string> lines;
  for (const TFavourite& f : list) {
    std::string line = "[" + ScriptStringConstant(f.Caption) + "," + ScriptStringConstant(f.File);
    // The keyword is written only for an archive, matching the optional third part that
    // ParseFavouriteLines reads.
    if (f.Archive) line += "," + LoadResString(MenuKindKeywordId(kMenuOpenArchive)).Str();
    lines.push_back(line + "]");
  }
  return lines;
}

bool ReadMenuFileLines(const ShortStr& path, std::vector<std::string>& lines) {
  return ReadTextFileLines(path, MenuFilesAnsi(), lines);
}

// Lines are appended to the list. False means only that the file could not be opened, and the list
// is then unchanged.
bool ReadTextFileLines(const ShortStr& path, bool ansi, std::vector<std::string>& lines) {
  std::FILE* file = std::fopen(path.Str().c_str(), "rb");
  if (!file) return false;
  std::string line;
  auto flush = [&] {
    // The file is opened in binary mode, so the "\r" of a line end arrives here and is taken off
    // before the text is cut to length.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ShortStr text(line.substr(0, ShortStr::MaxLength));
    if (!ansi) OemToAnsiShort(text);
    lines.push_back(text.Str());
    line.clear();
  };
  int c;
  // Tells whether bytes came since the last "\n", so a last line without a line end still counts
  // while a final "\n" adds no empty line: "a\nb" gives two lines, "a\n" one.
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') {
      flush();
      any = false;
    } else {
      line += char(c);
    }
  }
  if (any) flush();
  std::fclose(file);
  return true;
}

bool WriteMenuFileLines(const ShortStr& path, const std::vector<std::string>& lines) {
  const bool ansi = MenuFilesAnsi();
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    std::string text = line;
    if (!ansi) AnsiToOemBytes(text.data(), text.size());
    text += "\r\n";
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  // One empty line closes the file. It does not pile up over repeated saves, since reading passes
  // over blank lines and KeepRest drops them.
  bytes.push_back('\r');
  bytes.push_back('\n');
  // Written beside and swapped in: a failure half way leaves the old menus.
  return ReplaceWholeFile(path.Str(), bytes, kMenuFileSwapWaitMs);
}

uint16_t LoadUserMenuFile(const ShortStr& name, TUserMenu& list, uint16_t base) {
  std::vector<std::string> lines;
  // Without the file the list stays as it was and base comes back, which means that no number was
  // used.
  if (!ReadMenuFileLines(MenuFilePath(name), lines)) return base;
  std::vector<std::string> problems;
  uint16_t last = ParseUserMenuLines(lines, name.Str(), list, base, &problems);
  ShowMenuProblems(problems);
  return last;
}

bool SaveUserMenuFile(const ShortStr& name, const TUserMenu& list) {
  return WriteMenuFileLines(MenuFilePath(name), UserMenuLines(list));
}

const TUserMenuItem* FindUserMenuItem(const TUserMenu& list, uint16_t number) {
  const TUserMenuItem* found = nullptr;
  for (const TUserMenuItem& item : list) {
    // With a submenu 37702 holding 37703 and 37704, followed by entry 37705, a search for 37704
    // stops at 37705 with 37702 found and goes on inside it.
    if (item.CommandId > number) break;
    found = &item;
  }
  if (!found) return nullptr;
  if (found->Kind == kMenuSubmenu && found->CommandId != number) return FindUserMenuItem(found->Items, number);
  // An unread line has a number but is never given out as an entry. A submenu asked for by its own
  // number is returned itself.
  if (found->CommandId != number || found->Kind == kMenuUnreadLine) return nullptr;
  return found;
}

// ------------------------------------------------------------ the layout --

namespace {
// One row per built-in group, in group order. The first text is the section name looked up in
// LVMENU.INI, so its spelling, "Analys" included, belongs to the file format.
constexpr TMenuGroupInfo kGroups[] = {
    {"Operations", 14022, 12101}, {"Edit", 14035, 24320}, {"Documents", 14059, 12302},
    {"Reports", 14065, 12401},    {"Analys", 0, 0},       {"Setup", 14091, 13502},
    {"Files", 14132, 24330},      {"Window", 14156, 24336}, {"Help", 14174, 901}};
}

TMenuGroupInfo MenuGroupInfo(int group) {
  // Custom groups and numbers out of range give a null Section, which callers must expect.
  if (group >= 0 && group < kFirstCustomGroup) return kGroups[group];
  return {nullptr, 0, 0};
}

std::string MenuGroupSection(int group) {
  if (group < kFirstCustomGroup) return kGroups[group].Section;
  // Group 9 gives Custom0 and group 28 gives Custom19.
  return "Custom" + std::to_string(group - kFirstCustomGroup);
}

// Adds a record for each group, hidden ones too, so the index in Groups equals the group number.
// It also registers the custom menus, which are appended; the old custom list must therefore be
// disposed of beforehand, as ReloadMenuLayout does.
void TMenuLayout::LoadGroups() {
  Groups.clear();
  const TIniFileReader file(MenuFilePath("LVMENU.INI"));
  for (int group = 0; group < kMenuGroupCount; ++group) {
    ShortStr section(MenuGroupSection(group));
    TMenuGroup record;
    record.Group = uint8_t(group);
    record.Visible = file.ReadBool(section, "Visible", true);
    record.Caption = file.ReadString(section, "Text", "").Str();
    if (group >= kFirstCustomGroup) {
      record.EditorCaption = file.ReadString(section, "EditorText", "").Str();
      // Done before registering, so the custom menu gets the fallback as well.
      if (record.EditorCaption.empty()) record.EditorCaption = record.Caption;
      record.File = file.ReadString(section, "File", "").Str();
      record.Position = file.ReadString(section, "Pos", "").Str();
      // A custom group that is hidden, or lacks a caption or a file, keeps its record but gets no
      // menu and so no command numbers.
      if (record.Visible && !record.Caption.empty() && !record.File.empty())
        RegisterCustomMenu(group - kFirstCustomGroup, record.Caption, record.EditorCaption, record.File);
    }
    Groups.push_back(std::move(record));
  }
}

TMenuLayout& MenuLayout() {
  static TMenuLayout layout;
  return layout;
}

namespace {
bool LayoutLoaded = false;
}

void LoadMenuLayout() {
  if (LayoutLoaded) return;
  ReloadMenuLayout();
}

void ReloadMenuLayout() {
  // Set here and not in LoadMenuLayout, so that after a direct reload LoadMenuLayout does not read
  // everything again.
  LayoutLoaded = true;
  // Must come before LoadGroups, which would otherwise append the custom menus to the old list.
  // The new ones have no entries until LoadUserMenus runs.
  DisposeCustomMenuList();
  FreeToolbarCommands();
  TMenuLayout& layout = MenuLayout();
  layout.LoadGroups();
  // Static because the layout keeps a pointer to it after this function returns.
  static std::vector<TToolbarButtonDef> buttons;
  LoadToolbarDefinitions(buttons);
  layout.Buttons = &buttons;
}

// ---------------------------------------------------------- custom menus --

void TCustomMenuList::LoadAll() {
  // The menus share one run of numbers. From 39000, a first menu with three entries gets FirstId
  // 39000 and LastId 39003, and the next starts at 39004 with its first entry at 39005. Only Clear
  // sets NextId back to the base.
  for (TCustomMenu& menu : Menus) {
    TUserMenu items;
    menu.FirstId = NextId;
    menu.LastId = LoadUserMenuFile(ShortStr(menu.File), items, NextId);
    // Read into a fresh list and moved in, so loading again replaces the entries instead of adding
    // to them.
    menu.Items = std::move(items);
    menu.Loaded = true;
    NextId = uint16_t(menu.LastId + 1);
  }
}

// Drops the entries and their numbers but keeps the registered captions and files, so LoadAll can
// fill the same menus again. DisposeCustomMenuList drops the registrations too.
void TCustomMenuList::Clear() {
  for (TCustomMenu& menu : Menus) {
    menu.Items.clear();
    menu.Loaded = false;
    menu.FirstId = menu.LastId = 0;
  }
  NextId = kCustomMenuBase;
}

// The pointer leads into the Menus vector and may dangle once another menu is registered.
TCustomMenu* TCustomMenuList::Find(int number) {
  for (TCustomMenu& menu : Menus)
    if (menu.Number == number) return &menu;
  return nullptr;
}

TUserMenus& UserMenus() {
  static TUserMenus menus;
  return menus;
}

void RegisterCustomMenu(int number, const std::string& caption, const std::string& editorCaption,
                        const std::string& file) {
  TUserMenus& menus = UserMenus();
  // The list is created with the first registration, so a null Custom means there are no custom
  // menus.
  if (!menus.Custom) menus.Custom = new TCustomMenuList;
  TCustomMenu menu;
  menu.Number = number;
  menu.Caption = caption;
  menu.EditorCaption = editorCaption;
  menu.File = file;
  menus.Custom->Menus.push_back(std::move(menu));
}

void DisposeCustomMenuList() {
  delete UserMenus().Custom;
  // Reset so that the next registration creates a new list.
  UserMenus().Custom = nullptr;
}

void LoadUserMenus() {
  TUserMenus& menus = UserMenus();
  // The flag is set even when the file could not be opened: the list then counts as loaded and is
  // not tried again until FreeUserMenus.
  if (!menus.FavouritesLoaded) {
    std::vector<std::string> lines, problems;
    if (ReadMenuFileLines(MenuFilePath("LVFAVOR.INI"), lines))
      ParseFavouriteLines(lines, "LVFAVOR.INI", menus.Favourites, &problems);
    ShowMenuProblems(problems);
    menus.FavouritesLoaded = true;
  }
  if (!menus.UserLoaded) {
    LoadUserMenuFile("LVUSRMNU.INI", menus.User, kUserMenuBase);
    menus.UserLoaded = true;
  }
  if (!menus.HelpLoaded) {
    LoadUserMenuFile("LVHLPMNU.INI", menus.Help, kHelpMenuBase);
    menus.HelpLoaded = true;
  }
  if (!menus.DeveloperLoaded) {
    LoadUserMenuFile("LVDEVMNU.INI", menus.Developer, kDeveloperMenuBase);
    menus.DeveloperLoaded = true;
  }
  if (menus.Custom) menus.Custom->LoadAll();
}

void FreeUserMenus() {
  TUserMenus& menus = UserMenus();
  menus.Favourites.clear();
  menus.User.clear();
  menus.Help.clear();
  menus.Developer.clear();
  // The flags must fall together with the lists: SaveUserMenus would otherwise write the emptied
  // lists over the files, and LoadUserMenus would not read them again.
  menus.FavouritesLoaded = menus.UserLoaded = menus.HelpLoaded = menus.DeveloperLoaded = false;
  if (menus.Custom) menus.Custom->Clear();
}

bool SaveUserMenus() {
  TUserMenus& menus = UserMenus();
  // A list that was never loaded is not written, so its file is not replaced by an empty one, but
  // the result is then false. Custom menus not loaded are skipped without affecting the result.
  bool ok = menus.FavouritesLoaded &&
            WriteMenuFileLines(MenuFilePath("LVFAVOR.INI"), FavouriteLines(menus.Favourites));
  // ok stands last in the condition so that a failed save does not keep the following files from
  // being written.
  ok = menus.UserLoaded && SaveUserMenuFile("LVUSRMNU.INI", menus.User) && ok;
  ok = menus.HelpLoaded && SaveUserMenuFile("LVHLPMNU.INI", menus.Help) && ok;
  ok = menus.DeveloperLoaded && SaveUserMenuFile("LVDEVMNU.INI", menus.Developer) && ok;
  if (menus.Custom)
    for (const TCustomMenu& menu : menus.Custom->Menus)
      if (menu.Loaded) ok = SaveUserMenuFile(ShortStr(menu.File), menu.Items) && ok;
  return ok;
}

const TUserMenuItem* FindUserMenuItemById(uint16_t id, bool& inRange) {
  TUserMenus& menus = UserMenus();
  inRange = true;
  // The base itself is never an entry's number, so 40600 still belongs to the help menu and 40601
  // is the first of the developer menu.
  if (id > kUserMenuBase && id <= kUserMenuBase + 500) return FindUserMenuItem(menus.User, id);
  if (id > kHelpMenuBase && id <= kHelpMenuBase + 500) return FindUserMenuItem(menus.Help, id);
  if (id > kDeveloperMenuBase && id <= kDeveloperMenuBase + 500) return FindUserMenuItem(menus.Developer, id);
  if (id > kCustomMenuBase && id < kToolbarCommandBase) {
    // Menus not loaded have both limits at 0 and cannot match here.
    if (menus.Custom)
      for (const TCustomMenu& menu : menus.Custom->Menus)
        if (id >= menu.FirstId && id <= menu.LastId) return FindUserMenuItem(menu.Items, id);
    return nullptr;
  }
  inRange = false;
  return nullptr;
}

bool BlankEventOfCommand(uint16_t id, std::string& event) {
  // The range does not matter here: a number not found as a blank event entry is tried as a
  // toolbar button next. The event is left unchanged when the answer is false.
  bool inRange = false;
  if (const TUserMenuItem* item = FindUserMenuItemById(id, inRange); item && item->Kind == kMenuBlankEvent) {
    event = item->Command;
    return true;
  }
  if (IsToolbarBlankEventCommand(id)) {
    event = FindToolbarCommand(id)->Command;
    return true;
  }
  return false;
}

bool IsBlankEventCommand(uint16_t id) {
  std::string event;
  return BlankEventOfCommand(id, event);
}

bool BlankEventCommandEnabled(TViewingMachine* viewer, uint16_t id) {
  std::string event;
  // The order matters: BlankEventOfCommand fills in the event that HasEvent is then asked about,
  // and without a viewer nothing is looked up.
  return viewer && BlankEventOfCommand(id, event) && viewer->HasEvent(event);
}
