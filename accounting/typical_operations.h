// Typical operations: named blocks of script text in ".TOP" files, each a
// template of a business transaction. The loader reads the blocks of a file
// into a list sorted by name; the program-wide list holds every file of the
// typical-operations folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"

struct TTypicalOperation {
  std::string Name;
  std::int32_t TextPosition = 0;  // file position of the line after the header
  std::int32_t FirstLine = 0;     // the header line
  std::int32_t LastLine = 0;      // the end line; FirstLine while open
  std::uint16_t LineCount = 0;    // LastLine - FirstLine; 0 while open
  bool Unclosed = false;          // no end line before the next header or the end
  std::uint8_t Kind = 0;          // 0: first block keyword, 1: second
  bool TextOnly = true;           // false when the header names a program file
  std::string ProgramFile;
  std::string SourceFile;  // full path of the file holding the block
  std::string HelpRef;
};

// Sorted by name byte for byte; no two items have the same name.
class TTypicalOperationList {
 public:
  int Count() const { return int(Items.size()); }
  TTypicalOperation* At(int index) const;
  TTypicalOperation* Find(std::string_view name) const;
  // False (nothing kept) when the name is there already.
  bool Insert(std::unique_ptr<TTypicalOperation> operation);
  void Clear() { Items.clear(); }

 private:
  std::vector<std::unique_ptr<TTypicalOperation>> Items;
};

// Loader flags.
constexpr std::uint32_t kTopShowWaiter = 0x2;
constexpr std::uint32_t kTopReportUnclosed = 0x4;
constexpr std::uint32_t kTopReportDuplicate = 0x8;
constexpr std::uint32_t kTopFirstKind = 0x10000;
constexpr std::uint32_t kTopSecondKind = 0x20000;
constexpr std::uint32_t kTopBothKinds = kTopFirstKind | kTopSecondKind;
constexpr std::uint32_t kTopProgramReload = 0x3000F;

// Only this much of a line is seen.
constexpr std::size_t kTopLineLimit = 255;

// The next line of a file's bytes from position (moved past its end): LF,
// CR, CR LF, CR 26 and 26 end a line; only kTopLineLimit bytes are kept,
// converted from code page 866 unless ansi. False at the end of the bytes.
bool NextTypicalOperationsLine(std::string_view bytes, std::size_t& position, bool ansi, std::string& line);

// The line's first word (after blanks and comments closed on the line) is
// the keyword, matched byte for byte.
bool LineStartsWithTypicalOpKeyword(std::string_view line, std::string_view keyword);

// Splits a header's text after the keyword into the name, the program file
// and the help reference of the "<...>" group.
void ParseTypicalOperationHeader(std::string_view text, TTypicalOperation& operation);

// The blocks of a file's bytes (code page 866 unless ansi) into the list;
// the messages the flags ask for are appended to messages.
void LoadTypicalOperationsText(TTypicalOperationList& list, std::string_view bytes, const std::string& path,
                               std::uint32_t flags, bool ansi, std::vector<ShortStr>* messages);
// A file that does not open loads nothing. Messages go to the run-time
// message list through the hook.
void LoadTypicalOperationsFile(TTypicalOperationList& list, const std::string& path, std::uint32_t flags);

// What the operations need of the rest of the program.
struct TTypicalOperationHooks {
  void (*Folder)(ShortStr& out) = nullptr;            // the typical-operations folder
  void (*ReportMessage)(const ShortStr& text) = nullptr;  // an application-level run-time message
  bool (*AnsiFiles)() = nullptr;                      // [Options] TipOpANSI
};
extern TTypicalOperationHooks TypicalOperationHooks;

bool TypicalOperationsAnsi();

// The program-wide list and its files (nil before the first load).
TTypicalOperationList* TypicalOperations();
const std::vector<std::string>& TypicalOperationFiles();
int TypicalOperationCount();
int TypicalOperationFileCount();
// Every "*.TOP" file of the folder, in the order the folder search gives.
void LoadTypicalOperationsFromFolder(const std::string& folder);

// Nil when the path is one of the program-wide files (use the program-wide
// list); otherwise the file's own list.
std::unique_ptr<TTypicalOperationList> LoadTypicalOperationsOfFile(const std::string& path);
TTypicalOperation* FindTypicalOperationAt(const std::string& path, int line, const TTypicalOperationList* list);
// The path is searched when given and not one of the program-wide files;
// on success it becomes the operation's file and line its header line.
bool FindTypicalOperationByName(const std::string& name, std::string& path, int& line);
// The files' name parts joined by ", ", cut to max with "...".
std::string TypicalOperationFileNames(int max);

// One row of the choice list.
struct TTypicalOperationEntry {
  std::string Text;
  int Index = 0;
  bool IsFolder = false;
};
// The rows at a depth (1 at the top) under a folder prefix, ordered by
// their bytes, each text once. kindMask takes kTopFirstKind/kTopSecondKind;
// a non-empty sourceFilter keeps that file's operations only.
std::vector<TTypicalOperationEntry> TypicalOperationRows(const TTypicalOperationList& list, std::uint32_t kindMask,
                                                         const std::string& sourceFilter, int depth,
                                                         const std::string& prefix);
// The name's first depth levels joined with " : ".
std::string TypicalOperationLevels(std::string_view name, int depth, int& levelCount);
