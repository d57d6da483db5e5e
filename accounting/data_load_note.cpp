// Notes of running data file loads beside the data.
#include "accounting/data_load_note.h"

#include <cstdio>

#include "core/short_str.h"
#include "db/engine/table_structure.h"

namespace {

constexpr int kLastLoadNumber = 9999;
constexpr const char* kLoadNotePattern = "LDN????.TXT";

std::string DatabaseFolderOf(hBdeDb database) {
  ShortStr folder;
  GetDatabaseFolder(database, folder);
  std::string path = folder.Str();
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
  return WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
         FlushFileBuffers(handle);
}

// "chart copy\r\njournal copy\r\n", each a plain table name of the note's
// own kind; anything else is no note of ours.
bool ReadNoteText(HANDLE handle, std::string& chart, std::string& journal) {
  char buffer[64] = {};
  DWORD got = 0;
  if (!ReadFile(handle, buffer, sizeof buffer - 1, &got, nullptr)) return false;
  const std::string text(buffer, got);
  const std::size_t first = text.find("\r\n");
  if (first == std::string::npos) return false;
  const std::size_t second = text.find("\r\n", first + 2);
  if (second == std::string::npos || second + 2 != text.size()) return false;
  chart = text.substr(0, first);
  journal = text.substr(first + 2, second - first - 2);
  auto plain = [](const std::string& name, const char* head) {
    if (name.size() != 7 || name.compare(0, 3, head) != 0) return false;
    for (std::size_t i = 3; i < name.size(); ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  return (chart.empty() || plain(chart, "LDC")) && plain(journal, "LDJ");
}

}  // namespace

TDataLoadNote::~TDataLoadNote() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool TDataLoadNote::Reserve(hBdeDb database, bool withChart) {
  const std::string folder = DatabaseFolderOf(database);
  // Counting from a number of this process's own keeps two work places
  // starting together from trying the same names one by one.
  const int start = int(GetCurrentProcessId() % kLastLoadNumber);
  for (int step = 0; step < kLastLoadNumber; ++step) {
    const int number = 1 + (start + step) % kLastLoadNumber;
    const std::string chart = NumberedName("LDC", number), journal = NumberedName("LDJ", number);
    if (AnyFileNamed(folder + chart + ".DBF") || AnyFileNamed(folder + journal + ".DBF")) continue;
    const std::string path = folder + NumberedName("LDN", number) + ".TXT";
    // Made new or not at all: the note is the name's reservation.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    handle_ = handle;
    path_ = path;
    chartCopy_ = withChart ? chart : std::string();
    journalCopy_ = journal;
    if (WriteNoteText(handle_, chartCopy_ + "\r\n" + journalCopy_ + "\r\n")) return true;
    Finish();
    return false;
  }
  return false;
}

bool TDataLoadNote::TakeLeft(const std::string& path) {
  // Refused while the load that wrote it (or another start) holds it.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::string chart, journal;
  if (!ReadNoteText(handle, chart, journal)) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  path_ = path;
  chartCopy_ = chart;
  journalCopy_ = journal;
  return true;
}

void TDataLoadNote::Finish() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!path_.empty()) DeleteFileA(path_.c_str());
  path_.clear();
}

std::vector<std::string> DataLoadNotesIn(hBdeDb database) {
  const std::string folder = DatabaseFolderOf(database);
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
