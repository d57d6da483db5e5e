// Scanning of the command line's switch words and the switch block.
#include "app/command_switches.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/path_names.h"
#include "core/text_ops.h"

// Splits the process's arguments into slash-separated words and answers questions about them, one
// by one or through this block of parsed results. The first question fetches the argument list,
// stores it and fills the block, so until then the block holds defaults. Single questions run
// through ScanSwitchWords, where a later argument wins; the repeatable words go through
// ScanForward and keep their order. Both hand words to a callback whose true answer ends the whole
// scan.
TSwitchBlock CommandSwitches;

namespace {

// Tells an empty argument list from one not fetched yet.
bool Taken = false;
std::vector<std::string> Arguments;

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> result;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return result;
  for (int i = 1; i < count; ++i) {
    // With length -1 the size counts the terminating zero, which the strlen below cuts off again.
    // A failed conversion gives size 0 and leaves an empty argument in its place.
    int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    // Arguments are cut to 255 characters, as every text of the program.
    if (text.size() > size_t(ShortStr::MaxLength)) text.resize(size_t(ShortStr::MaxLength));
    result.push_back(text);
  }
  LocalFree(wide);
  return result;
}

// Calls visit for the words of one switch argument, first to last, until
// it answers true.
bool VisitWords(const std::string& argument, const std::function<bool(const ShortStr&)>& visit) {
  ShortStr text = TrimShort(ShortStr(argument));
  // A plain argument such as "A/Q" has no leading slash and yields no words, so its "Q" is no
  // switch.
  if (text.Empty() || text[0] != '/') return false;
  std::string_view rest = text.View();
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view word = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // The leading slash makes the first word empty, as does a doubled one: "/Q//W:M" gives just
    // "Q" and "W:M".
    if (!word.empty() && visit(ShortStr(word))) return true;
  }
  return false;
}

// The last argument first: a later argument wins.
bool ScanSwitchWords(const std::function<bool(const ShortStr&)>& visit) {
  const auto& arguments = CommandArguments();
  // Only the arguments run backwards: "/DB:A" followed by "/DB:B" gives B, but "/DB:A/DB:B" in one
  // argument gives A.
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
    if (VisitWords(*argument, visit)) return true;
  return false;
}

// The first argument first: the word lists fill in the order given.
void ScanForward(const std::function<bool(const ShortStr&)>& visit) {
  for (const std::string& argument : CommandArguments())
    if (VisitWords(argument, visit)) return;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "(text)" or the text up to the stop character; rest: what follows.
ShortStr TakeFilePart(std::string_view& rest, char stop) {
  // Parentheses let the text hold the stop character, as a drive path holds a colon. The group
  // ends at the first ")"; without one the whole rest is used up and the part is empty.
  if (!rest.empty() && rest[0] == '(') {
    size_t close = rest.find(')');
    if (close == std::string_view::npos) {
      rest = std::string_view();
      return ShortStr();
    }
    ShortStr inside(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
    return inside;
  }
  size_t cut = stop ? rest.find(stop) : std::string_view::npos;
  ShortStr taken(rest.substr(0, cut));
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
  return taken;
}

// "(c,r,x,y)" at the start of rest; true with a valid tile.
bool ParseTile(std::string_view& rest, TTileRecord& tile) {
  if (rest.empty() || rest[0] != '(') return false;
  size_t close = rest.find(')');
  if (close == std::string_view::npos) return false;
  std::string inside(rest.substr(1, close - 1));
  // Moves past the group before the numbers are checked, so the caller does not read the inside of
  // a bad tile as window letters. Without a ")" nothing is consumed.
  rest = rest.substr(close + 1);
  int32_t values[4];
  const char* p = inside.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    long value = std::strtol(p, &end, 10);
    if (end == p) return false;
    values[i] = int32_t(value);
    p = end;
    while (*p == ' ') ++p;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  TTileRecord parsed{values[0], values[1], values[2], values[3]};
  // "(3,2,1,2)" means 3 columns, 2 rows, column 1, row 2 and passes; "(3,2,1,3)" fails, as there
  // is no row 3. The caller's record is written only after this check, so a failure leaves it
  // alone.
  if (parsed.Columns <= 0 || parsed.Rows <= 0 || parsed.Column > parsed.Columns || parsed.Row > parsed.Rows ||
      parsed.Column < 1 || parsed.Row < 1)
    return false;
  tile = parsed;
  return true;
}

// Three separate scans, so a bad word ends only its own list: with "/BLW:BAD/C=X" the first scan
// stops at the verb without "=", and the second still stores "X". Entries stored before a bad word
// stay.
void ParseWordLists(TSwitchBlock& block) {
  ScanForward([&](const ShortStr& word) {
    ShortStr upper = UpperShort(word);
    if (!StartsWith(upper.View(), kSwitchBlankVerb)) return false;
    if (block.BlankVerbs.size() == kSwitchListSize) return true;
    TBlankVerb entry;
    if (!ParseBlankVerb(ShortStr(word.View().substr(4)), entry)) return true;
    block.BlankVerbs.push_back(entry);
    return false;
  });
  ScanForward([&](const ShortStr& word) {
    ShortStr upper = UpperShort(word);
    if (!StartsWith(upper.View(), "C")) return false;
    // A "CFG:" word is no compile request and does not end the list (it
    // used to, dropping the requests that followed it).
    if (StartsWith(upper.View(), kSwitchConfig)) return false;
    if (block.CompileRequests.size() == kSwitchListSize) return true;
    std::string_view rest = word.View().substr(1);
    if (rest.empty() || rest[0] != '=') return true;
    block.CompileRequests.push_back(ShortStr(rest.substr(1)));
    return false;
  });
  ScanForward([&](const ShortStr& word) {
    ShortStr upper = UpperShort(word);
    if (!StartsWith(upper.View(), kSwitchExport)) return false;
    if (block.ExportRequests.size() == kSwitchListSize) return true;
    std::string_view rest = word.View().substr(2);
    size_t equals = rest.find('=');
    if (equals == std::string_view::npos) return true;
    TExportRequest request;
    ShortStr name = UpperShort(ShortStr(rest.substr(0, equals)));
    request.Value = ShortStr(rest.substr(equals + 1));
    if (name == kExportBlankListName) {
      request.Kind = kExportBlankList;
    } else {
      ShortStr extension;
      GetFileExt(name, extension);
      if (extension != "LVX") return true;
      request.Kind = kExportLibraryList;
      request.Name = name;
    }
    block.ExportRequests.push_back(request);
    return false;
  });
}

}  // namespace

void SetCommandArguments(std::vector<std::string> arguments) {
  Arguments = std::move(arguments);
  // Must be set before the parse: the parse asks CommandArguments, which would otherwise fetch the
  // process's arguments over the given ones and come back here without end.
  Taken = true;
  ParseCommandLine();
}

const std::vector<std::string>& CommandArguments() {
  if (!Taken) SetCommandArguments(ProcessArguments());
  return Arguments;
}

std::vector<std::string> CommandArgumentsWithoutPassword() {
  std::vector<std::string> out;
  for (const std::string& argument : CommandArguments()) {
    std::string kept;
    bool password = false;
    // An argument with the password word is rebuilt from its other words: "/DB:X/PSWD:Y/Q" becomes
    // "/DB:X/Q". One without it is passed on unchanged, plain file names included.
    VisitWords(argument, [&](const ShortStr& word) {
      if (StartsWith(UpperShort(word).View(), "PSWD:")) password = true;
      else kept += "/" + word.Str();
      return false;
    });
    if (!password) out.push_back(argument);
    else if (!kept.empty()) out.push_back(kept);
  }
  return out;
}

bool HasSwitch(const ShortStr& name) {
  ShortStr wanted = UpperShort(name);
  // The whole word must match, so "Q" is not found in "QX"; GetSwitchValue matches the beginning
  // instead.
  return ScanSwitchWords([&](const ShortStr& word) { return UpperShort(word) == wanted; });
}

bool GetSwitchValue(const ShortStr& name, ShortStr& value, bool keepCase) {
  ShortStr wanted = UpperShort(name);
  // A missing switch gives an empty value, but so does "INI:" with no text; only the return value
  // tells them apart.
  value = ShortStr();
  return ScanSwitchWords([&](const ShortStr& word) {
    ShortStr upper = UpperShort(word);
    if (!StartsWith(upper.View(), wanted.View())) return false;
    value = ShortStr((keepCase ? word : upper).View().substr(size_t(wanted.Length())));
    return true;
  });
}

bool GetSwitchValueUpper(const ShortStr& name, ShortStr& value) { return GetSwitchValue(name, value, false); }

bool GetSwitchValueRaw(const ShortStr& name, ShortStr& value) { return GetSwitchValue(name, value, true); }

ShortStr FirstArgument() {
  const auto& arguments = CommandArguments();
  return arguments.empty() ? ShortStr() : ShortStr(arguments.front());
}

bool ParseBlankVerb(const ShortStr& text, TBlankVerb& entry) {
  std::string_view all = text.View();
  size_t equals = all.find('=');
  if (equals == std::string_view::npos) return false;
  ShortStr verb = UpperShort(ShortStr(all.substr(0, equals)));
  std::string_view rest = all.substr(equals + 1);
  TBlankVerb parsed;
  if (verb == "OPEN" || verb == "EDIT") {
    parsed.Verb = verb == "OPEN" ? kVerbOpen : kVerbEdit;
    parsed.File = ShortStr(rest);
    entry = parsed;
    return true;
  }
  if (verb == "IMPORT")
    parsed.Verb = kVerbImport;
  else if (verb == "DUMPALL")
    parsed.Verb = kVerbDumpAll;
  else if (verb == "DUMPTEXT")
    parsed.Verb = kVerbDumpText;
  else
    return false;
  // "DUMPTEXT=(C:\A):B" gives file "C:\A" and part "B". Without parentheses the first colon
  // splits, so a drive path needs them here, unlike after OPEN and EDIT.
  parsed.File = TakeFilePart(rest, ':');
  if (!rest.empty() && rest[0] == ':') {
    rest = rest.substr(1);
    parsed.Part = TakeFilePart(rest, 0);
  }
  entry = parsed;
  return true;
}

uint16_t ParseWindowCommands(const ShortStr& value, TTileRecord& tile) {
  uint16_t flags = 0;
  std::string_view rest = UpperShort(value).View();
  std::string upper(rest);
  rest = upper;
  while (!rest.empty()) {
    char letter = rest[0];
    rest = rest.substr(1);
    switch (letter) {
      case 'C': flags |= kWindowCascade; break;
      case 'H': flags |= kWindowTileHorizontal; break;
      case 'M': flags |= kWindowMinimized; break;
      case 'V': flags |= kWindowTileVertical; break;
      case 'X': flags |= kWindowMaximized; break;
      case 'Z': flags |= kWindowMaximizeChild; break;
      case 'T':
        // ParseTile moves rest past the parentheses, so in "T(2,2,1,2)M" the next letter read is
        // "M". A tile that fails sets no flag.
        if (ParseTile(rest, tile)) flags |= kWindowTileCell;
        break;
      default: break;
    }
  }
  return flags;
}

void ParseCommandLine() {
  TSwitchBlock block;
  block.IniGiven = GetSwitchValueUpper(kSwitchIni, block.IniValue);
  block.ConfigGiven = GetSwitchValueUpper(kSwitchConfig, block.ConfigValue);
  block.DatabaseGiven = GetSwitchValueUpper(kSwitchDatabase, block.DatabaseValue);
  block.TempGiven = GetSwitchValueUpper(kSwitchTemp, block.TempValue);
  block.LoginGiven = GetSwitchValueRaw(kSwitchLogin, block.LoginValue);
  block.PasswordGiven = GetSwitchValueRaw(kSwitchPassword, block.PasswordValue);
  block.NoBackup = HasSwitch(kSwitchNoBackup);
  block.NoSaveConfig = HasSwitch(kSwitchNoSaveConfig);
  block.NoEngineCheck = HasSwitch(kSwitchNoEngineCheck);
  block.AltAccel = HasSwitch(kSwitchAltAccel);
  ShortStr window;
  if (GetSwitchValueUpper(kSwitchWindow, window)) block.WindowFlags = ParseWindowCommands(window, block.Tile);
  block.Quit = HasSwitch(kSwitchQuit);
  ParseWordLists(block);
  block.LinkGiven = GetSwitchValueRaw(kSwitchLink, block.LinkCommand);
  // Assigned whole at the end, so a second parse carries nothing over: a switch no longer given
  // falls back to its default.
  CommandSwitches = block;
}
