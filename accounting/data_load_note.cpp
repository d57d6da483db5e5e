// Notes of running data file loads beside the data.
#include "accounting/data_load_note.h"

#include <cstdio>
#include <cstring>

#include "core/short_str.h"
#include "db/engine/table_structure.h"

namespace {

// Numbers stay within 1 to 9999, so "%04d" gives exactly the four digits that NumberAfter insists
// on when a note is read back.
constexpr int kLastLoadNumber = 9999;
constexpr const char* kLoadNotePattern = "LDN????.TXT";

std::string DatabaseFolderOf(hBdeDb database) {
  ShortStr folder;
  GetDatabaseFolder(database, folder);
  std::string path = folder.Str();
  // An empty folder stays empty, which leaves the names built on it relative to the current
  // folder.
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string NumberedName(const char* head, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%04d", head, number);
  return name;
}

bool AnyFileNamed(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteNoteText(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  // A short write counts as a failure, and the flush comes before success is reported because
  // LoadDataFile empties tables on the strength of this text.
  return WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
         FlushFileBuffers(handle);
}

constexpr const char* kCopiesKeptLine = "kept";

// The four digits after head in name ("LDJ0042" -> "0042"), empty when
// name is not head and four digits, followed by tail.
std::string NumberAfter(const std::string& name, const char* head, const char* tail) {
  const std::size_t headLength = std::strlen(head), tailLength = std::strlen(tail);
  // The exact length is checked first, so the offsets below stay inside the name: "LDN0042.TXT"
  // must be 3 + 4 + 4 = 11 characters.
  if (name.size() != headLength + 4 + tailLength) return {};
  if (_strnicmp(name.c_str(), head, headLength) != 0 || _stricmp(name.c_str() + headLength + 4, tail) != 0) return {};
  const std::string digits = name.substr(headLength, 4);
  for (const char digit : digits)
    if (digit < '0' || digit > '9') return {};
  return digits;
}

// "chart copy\r\njournal copy\r\n", then "kept\r\n" once the copies are
// whole; each a plain table name of the note's own number (the chart's
// may be empty). Anything else, cut short or longer, is no note of ours.
bool ReadNoteText(HANDLE handle, const std::string& number, std::string& chart, std::string& journal,
                  bool& copiesKept) {
  // The longest valid note takes 9 + 9 + 6 = 24 bytes, so a read that fills all 32 means a longer
  // file and is refused.
  char buffer[32] = {};
  DWORD got = 0;
  if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr) || got == sizeof buffer) return false;
  std::vector<std::string> lines;
  const std::string text(buffer, got);
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  if (lines.size() != 2 && !(lines.size() == 3 && lines[2] == kCopiesKeptLine)) return false;
  chart = lines[0];
  journal = lines[1];
  copiesKept = lines.size() == 3;
  // DeleteKeptCopies deletes the tables a note names, so names with another number are refused. An
  // empty journal name fails too, since TakeLeft passes a number that is not empty.
  return (chart.empty() || NumberAfter(chart, "LDC", "") == number) && NumberAfter(journal, "LDJ", "") == number;
}

}  // namespace

// Only the handle is let go here. When a put-back fails, the file must outlive the object so that
// the next start can take it.
TDataLoadNote::~TDataLoadNote() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool TDataLoadNote::Reserve(hBdeDb database, bool withChart) {
  const std::string folder = DatabaseFolderOf(database);
  // Counting from a number of this process's own keeps two work places
  // starting together from trying the same names one by one.
  const int start = int(GetCurrentProcessId() % kLastLoadNumber);
  // Each number is tried once, wrapping at the end: process 12345 gives start 2346, so the tries
  // run 2347 to 9999, then 1 to 2346.
  for (int step = 0; step < kLastLoadNumber; ++step) {
    const int number = 1 + (start + step) % kLastLoadNumber;
    const std::string chart = NumberedName("LDC", number), journal = NumberedName("LDJ", number);
    // Copies can remain without a note, so a number whose tables exist is passed over.
    if (AnyFileNamed(folder + chart + ".DBF") || AnyFileNamed(folder + journal + ".DBF")) continue;
    const std::string path = folder + NumberedName("LDN", number) + ".TXT";
    // Made new or not at all: the note is the name's reservation.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Only a name already taken is worth another number; any other error ends the search.
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    handle_ = handle;
    path_ = path;
    folder_ = folder;
    copiesKept_ = false;
    // Without the chart the first line is written empty, so the journal's name is still on the
    // second line.
    chartCopy_ = withChart ? chart : std::string();
    journalCopy_ = journal;
    if (WriteNoteText(handle_, chartCopy_ + "\r\n" + journalCopy_ + "\r\n")) return true;
    Finish();
    return false;
  }
  return false;
}

bool TDataLoadNote::MarkCopiesKept() {
  if (handle_ == INVALID_HANDLE_VALUE || copiesKept_) return false;
  // Appending leaves the names already written untouched.
  SetFilePointer(handle_, 0, nullptr, FILE_END);
  copiesKept_ = WriteNoteText(handle_, std::string(kCopiesKeptLine) + "\r\n");
  return copiesKept_;
}

bool TDataLoadNote::TakeLeft(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string number = NumberAfter(path.substr(slash == std::string::npos ? 0 : slash + 1), "LDN", ".TXT");
  if (number.empty()) return false;
  // Refused while the load that wrote it (or another start) holds it.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::string chart, journal;
  bool copiesKept = false;
  if (!ReadNoteText(handle, number, chart, journal, copiesKept)) {
    CloseHandle(handle);
    return false;
  }
  // The members are set only once the note has proved valid, so a refused one leaves the object
  // holding nothing.
  handle_ = handle;
  path_ = path;
  chartCopy_ = chart;
  journalCopy_ = journal;
  copiesKept_ = copiesKept;
  folder_ = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  return true;
}

// This checks only that the files exist; whether they are whole is what CopiesKept tells.
bool TDataLoadNote::CopiesPresent() const {
  for (const std::string* name : {&chartCopy_, &journalCopy_})
    if (!name->empty() && !AnyFileNamed(folder_ + *name + ".DBF")) return false;
  return !journalCopy_.empty();
}

void TDataLoadNote::Finish() {
  // The handle was opened without delete sharing, so it must be closed before the file can be
  // deleted. The copy names are kept because DeleteKeptCopies reads them after this call.
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!path_.empty()) DeleteFileA(path_.c_str());
  path_.clear();
}

std::vector<std::string> DataLoadNotesIn(hBdeDb database) {
  const std::string folder = DatabaseFolderOf(database);
  // The names are gathered before any note is handled, so the caller can delete notes without
  // disturbing the search.
  std::vector<std::string> notes;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + kLoadNotePattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return notes;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) notes.push_back(folder + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return notes;
}
