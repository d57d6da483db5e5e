// Typical-operations files: the block loader, the program-wide list and the
// look-ups by line and by name.
#include "accounting/typical_operations.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/code_page.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/waiter.h"

// Reads blocks of script text out of .TOP files and answers look-ups on them by line, by name and
// by name level. A file is read whole, split into lines, and each header line opens an operation
// that a later end line, the next header or the end of the bytes closes. The operations go into a
// list kept in byte order of their names, so name look-ups can use binary search. The folder load
// fills one shared list and its file names and must run before look-ups can fall back on them;
// other files get a separate list owned by the caller.
TTypicalOperationHooks TypicalOperationHooks;

namespace {

constexpr std::uint16_t kTextEndKeyword = 17073, kTextFirstKeyword = 17074, kTextSecondKeyword = 17426;
constexpr std::uint16_t kTextUnclosedOperation = 15286, kTextDuplicateOperation = 15287;
constexpr std::uint16_t kTextLoadingOperations = 14442;
// A waiter of the first level with its bar and no stop button.
constexpr std::uint16_t kLoadWaiterFlags = 1;

// Null until the first folder load. Later loads empty and refill the same object, so a pointer to
// the list stays good while pointers to its operations do not.
std::unique_ptr<TTypicalOperationList> ProgramList;
std::vector<std::string> ProgramFiles;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Digits, Latin letters, the underscore and bytes from 192 up continue a word; any other byte ends
// it. A keyword directly followed by one of the former is therefore just the start of a longer
// word and does not match.
bool IsWordEndChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 192);
}

// Skips blanks and comments closed on the line; false when nothing but
// blanks and comments is left.
bool SkipToWord(std::string_view line, std::size_t& at) {
  for (;;) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\0')) ++at;
    if (at >= line.size() || line.substr(at, 2) == "//") return false;
    if (line.substr(at, 2) != "/*") return true;
    const std::size_t close = line.find("*/", at + 2);
    // A comment left open hides the rest of this line only; no state is carried over, so the next
    // line is read as ordinary text.
    if (close == std::string_view::npos) return false;
    at = close + 2;
  }
}

// The line's first word is the keyword, matched byte for byte; at moves
// past it.
bool StartsWithKeyword(std::string_view line, std::string_view keyword, std::size_t& at) {
  at = 0;
  // An empty keyword is refused first, as a zero-length substr would equal it at any word.
  if (keyword.empty() || !SkipToWord(line, at) || line.substr(at, keyword.size()) != keyword) return false;
  const std::size_t after = at + keyword.size();
  if (after < line.size() && !IsWordEndChar(line[after])) return false;
  at = after;
  return true;
}

std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

// Only letter case is ignored: apart from that the path must be spelt as the folder load stored
// it, folder part included.
bool IsProgramFile(const std::string& path) {
  const std::string upper = Upper(path);
  return std::any_of(ProgramFiles.begin(), ProgramFiles.end(),
                     [&](const std::string& file) { return Upper(file) == upper; });
}

void Report(std::vector<ShortStr>* messages, std::uint16_t id, const std::string& name, const std::string& path) {
  if (messages) messages->push_back(FormatShort2(LoadResString(id), ShortStr(name), ShortStr(path)));
}

}  // namespace

bool LineStartsWithTypicalOpKeyword(std::string_view line, std::string_view keyword) {
  std::size_t at = 0;
  return StartsWithKeyword(line, keyword, at);
}

TTypicalOperation* TTypicalOperationList::At(int index) const {
  return index >= 0 && index < Count() ? Items[std::size_t(index)].get() : nullptr;
}

// Binary search relies on the byte order that Insert keeps, so the Name of an operation must not
// change while it is in the list.
TTypicalOperation* TTypicalOperationList::Find(std::string_view name) const {
  const auto at = std::lower_bound(Items.begin(), Items.end(), name,
                                   [](const auto& item, std::string_view key) { return item->Name < key; });
  return at != Items.end() && (*at)->Name == name ? at->get() : nullptr;
}

bool TTypicalOperationList::Insert(std::unique_ptr<TTypicalOperation> operation) {
  const auto at = std::lower_bound(Items.begin(), Items.end(), operation->Name,
                                   [](const auto& item, const std::string& key) { return item->Name < key; });
  // On a duplicate the operation passed in is destroyed on return, so a caller that still needs it
  // has to check with Find beforehand.
  if (at != Items.end() && (*at)->Name == operation->Name) return false;
  Items.insert(at, std::move(operation));
  return true;
}

bool NextTypicalOperationsLine(std::string_view bytes, std::size_t& position, bool ansi, std::string& line) {
  if (position >= bytes.size()) return false;
  std::size_t end = position;
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != 26) ++end;
  // The cut applies to the kept text only; position still moves past the whole line, so the tail
  // of a long line never shows up as a line of its own.
  line.assign(bytes.substr(position, std::min(end - position, kTopLineLimit)));
  if (!ansi) OemToAnsiBytes(line.data(), line.size());
  position = end;
  if (position < bytes.size()) {
    const char ending = bytes[position++];
    // The pair counts as one ending: for "a\r\nb" the first call gives "a" and leaves position at
    // 3, on the "b". Without this step an empty line would come between them and shift the line
    // numbers.
    if (ending == '\r' && position < bytes.size() && (bytes[position] == '\n' || bytes[position] == 26)) ++position;
  }
  return true;
}

// For "Sale : Goods <sale.ert, ?h1>" the group gives ProgramFile "sale.ert", TextOnly false and
// HelpRef "h1", and the Name becomes "Sale : Goods". With several words of the same sort the last
// one wins. An empty "<>" or a "<" without a ">" stays part of the name.
void ParseTypicalOperationHeader(std::string_view text, TTypicalOperation& operation) {
  std::string rest(Trim(text));
  const std::size_t open = rest.find('<');
  const std::size_t close = open == std::string::npos ? open : rest.find('>', open + 1);
  if (close != std::string::npos && close > open + 1) {
    std::string_view group = Trim(std::string_view(rest).substr(open + 1, close - open - 1));
    for (;;) {
      const std::size_t comma = group.find(',');
      const std::string_view word = Trim(group.substr(0, comma));
      if (!word.empty() && word.front() == '?') {
        operation.HelpRef = std::string(word.substr(1));
      } else if (!word.empty()) {
        operation.ProgramFile = std::string(word);
        operation.TextOnly = false;
      }
      if (comma == std::string_view::npos) break;
      group.remove_prefix(comma + 1);
    }
    // The group is a view into rest, so it can be erased only after its words have been copied
    // out.
    rest.erase(open, close - open + 1);
  }
  operation.Name = std::string(Trim(rest));
}

// Walks the lines with current pointing at the open operation, or null between blocks and inside
// skipped ones. Messages are gathered only for the flags set, and messages may be null.
void LoadTypicalOperationsText(TTypicalOperationList& list, std::string_view bytes, const std::string& path,
                               std::uint32_t flags, bool ansi, std::vector<ShortStr>* messages) {
  // The index of a keyword here is also the Kind stored in the operation.
  const std::string keywords[2] = {LoadResString(kTextFirstKeyword).Str(), LoadResString(kTextSecondKeyword).Str()};
  const std::string endKeyword = LoadResString(kTextEndKeyword).Str();
  TTypicalOperation* current = nullptr;
  // LastLine and LineCount keep their opening values, so an unclosed operation covers its header
  // line alone.
  const auto closeUnclosed = [&] {
    current->Unclosed = true;
    if (flags & kTopReportUnclosed) Report(messages, kTextUnclosedOperation, current->Name, path);
    current = nullptr;
  };
  std::int32_t lineNo = 1;
  std::size_t position = 0;
  std::string line;
  // The waiter counts the file's bytes read.
  std::unique_ptr<TWaiter, void (*)(TWaiter*)> waiter(
      (flags & kTopShowWaiter) ? ShowWaiter(std::int32_t(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                                            kTextLoadingOperations, kLoadWaiterFlags)
                               : nullptr,
      [](TWaiter* w) { DisposeObject(w); });
  while (NextTypicalOperationsLine(bytes, position, ansi, line)) {
    WaiterStep(waiter.get(), std::int32_t(std::min<std::size_t>(position, INT32_MAX)));
    std::size_t at = 0;
    for (std::uint8_t kind = 0; kind < 2; ++kind) {
      if (!StartsWithKeyword(line, keywords[kind], at)) continue;
      // A header closes the open block even when its own kind is not wanted, so the lines that
      // follow are not counted to the earlier operation.
      if (current) closeUnclosed();
      if (!(flags & (kind == 0 ? kTopFirstKind : kTopSecondKind))) break;
      auto operation = std::make_unique<TTypicalOperation>();
      // position has already moved past the header line here, which makes it the start of the
      // block's body.
      operation->TextPosition = std::int32_t(std::min<std::size_t>(position, INT32_MAX));
      operation->FirstLine = operation->LastLine = lineNo;
      operation->Kind = kind;
      operation->SourceFile = path;
      ParseTypicalOperationHeader(std::string_view(line).substr(at), *operation);
      // Taken before the move; the list holds the operation by pointer, so the address stays good
      // when its vector grows.
      TTypicalOperation* made = operation.get();
      // The first operation of a name wins. current stays null for a later one, so its body and
      // end line are passed over.
      if (list.Find(operation->Name)) {
        if (flags & kTopReportDuplicate) Report(messages, kTextDuplicateOperation, operation->Name, path);
      } else if (list.Insert(std::move(operation))) {
        current = made;
      }
      break;
    }
    if (current && current->FirstLine != lineNo && StartsWithKeyword(line, endKeyword, at)) {
      current->LineCount = std::uint16_t(std::min<std::int32_t>(lineNo - current->FirstLine, UINT16_MAX));
      current->LastLine = lineNo;
      current = nullptr;
    }
    if (lineNo < INT32_MAX) ++lineNo;
  }
  if (current) closeUnclosed();
}

void LoadTypicalOperationsFile(TTypicalOperationList& list, const std::string& path, std::uint32_t flags) {
  // Binary mode keeps CR and byte 26 for the line splitter and makes TextPosition a true byte
  // offset.
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<ShortStr> messages;
  LoadTypicalOperationsText(list, bytes, path, flags, TypicalOperationsAnsi(), &messages);
  if (TypicalOperationHooks.ReportMessage)
    for (const ShortStr& message : messages) TypicalOperationHooks.ReportMessage(message);
}

// Without a hook the answer is false, and the files are converted from the OEM code page.
bool TypicalOperationsAnsi() { return TypicalOperationHooks.AnsiFiles && TypicalOperationHooks.AnsiFiles(); }

TTypicalOperationList* TypicalOperations() { return ProgramList.get(); }
const std::vector<std::string>& TypicalOperationFiles() { return ProgramFiles; }
int TypicalOperationCount() { return ProgramList ? ProgramList->Count() : 0; }
int TypicalOperationFileCount() { return int(ProgramFiles.size()); }

// Destroys the operations of the previous load, so pointers to them must not be kept across this
// call.
void LoadTypicalOperationsFromFolder(const std::string& folder) {
  if (!ProgramList) ProgramList = std::make_unique<TTypicalOperationList>();
  ProgramList->Clear();
  ProgramFiles.clear();
  std::string base = folder;
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((base + "*.TOP").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ProgramFiles.push_back(base + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // The files share one list, so for a name found in two of them the file loaded first supplies
  // the operation.
  for (const std::string& file : ProgramFiles) LoadTypicalOperationsFile(*ProgramList, file, kTopProgramReload);
}

std::unique_ptr<TTypicalOperationList> LoadTypicalOperationsOfFile(const std::string& path) {
  if (IsProgramFile(path)) return nullptr;
  auto list = std::make_unique<TTypicalOperationList>();
  // These flags ask for neither a waiter nor messages. A file that does not open still gives a
  // list, an empty one, which differs from the null for a program-wide file.
  LoadTypicalOperationsFile(*list, path, kTopBothKinds);
  return list;
}

// A null list means the program-wide one. Both ends of the line range count, and the result still
// belongs to the list searched.
TTypicalOperation* FindTypicalOperationAt(const std::string& path, int line, const TTypicalOperationList* list) {
  if (list == nullptr) list = ProgramList.get();
  if (list == nullptr) return nullptr;
  const std::string upper = Upper(path);
  for (int i = 0; i < list->Count(); ++i) {
    TTypicalOperation* operation = list->At(i);
    if (operation->FirstLine <= line && line <= operation->LastLine && Upper(operation->SourceFile) == upper)
      return operation;
  }
  return nullptr;
}

bool FindTypicalOperationByName(const std::string& name, std::string& path, int& line) {
  line = -1;
  std::unique_ptr<TTypicalOperationList> own;
  if (!path.empty()) own = LoadTypicalOperationsOfFile(path);
  // A path with its own list is searched there alone, with no fallback to the program-wide list.
  // That list dies on return, so the result is copied into path and line; on failure path is
  // unchanged and line is -1.
  const TTypicalOperationList* list = own ? own.get() : ProgramList.get();
  const TTypicalOperation* operation = list ? list->Find(name) : nullptr;
  if (operation == nullptr) return false;
  path = operation->SourceFile;
  line = operation->FirstLine;
  return true;
}

std::string TypicalOperationFileNames(int max) {
  std::string names;
  for (const std::string& file : ProgramFiles) {
    if (!names.empty()) names += ", ";
    const std::size_t slash = file.find_last_of("\\/:");
    names += slash == std::string::npos ? file : file.substr(slash + 1);
  }
  // The dots count towards max: "a.TOP, b.TOP" with max 8 becomes "a.TOP...". A max below 3 leaves
  // the text uncut.
  if (max >= 3 && int(names.size()) > max) names = names.substr(0, std::size_t(max - 3)) + "...";
  return names;
}

// Blanks around the colons are normalised: "A:B : C" at depth 2 gives "A : B" and a levelCount of
// 3. A name without a colon is one level.
std::string TypicalOperationLevels(std::string_view name, int depth, int& levelCount) {
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t colon = name.find(':');
    words.push_back(Trim(name.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    name.remove_prefix(colon + 1);
  }
  levelCount = int(words.size());
  std::string text;
  for (int i = 0; i < std::min(depth, levelCount); ++i) {
    if (i > 0) text += " : ";
    text += words[std::size_t(i)];
  }
  return text;
}

// With "Bank : In", "Bank : Out" and "Cash", depth 1 gives the folder "Bank" with Index 0 and the
// plain row "Cash" with Index 2. Depth 2 under "Bank" gives the first two, with their full text.
std::vector<TTypicalOperationEntry> TypicalOperationRows(const TTypicalOperationList& list, std::uint32_t kindMask,
                                                         const std::string& sourceFilter, int depth,
                                                         const std::string& prefix) {
  std::vector<TTypicalOperationEntry> rows;
  const std::string filter = Upper(sourceFilter);
  const std::string under = prefix + " : ";
  for (int i = 0; i < list.Count(); ++i) {
    const TTypicalOperation* operation = list.At(i);
    if (!filter.empty() && Upper(operation->SourceFile) != filter) continue;
    if (!(kindMask & (operation->Kind == 0 ? kTopFirstKind : kTopSecondKind))) continue;
    int levels = 0;
    std::string text = TypicalOperationLevels(operation->Name, depth, levels);
    // The separator at the end of under keeps "Banking : In" out of the folder "Bank". At depth 1
    // the prefix is ignored.
    if (depth > 1 && text.compare(0, under.size(), under) != 0) continue;
    // Rows are searched anew because the normalised texts can sort differently from the raw names
    // in the list.
    const auto at = std::lower_bound(rows.begin(), rows.end(), text,
                                     [](const TTypicalOperationEntry& row, const std::string& key) { return row.Text < key; });
    // A repeated text is dropped, so a row's Index is that of the first matching operation in list
    // order.
    if (at != rows.end() && at->Text == text) continue;
    rows.insert(at, TTypicalOperationEntry{std::move(text), i, depth < levels});
  }
  return rows;
}
