// The undo journals of dBASE units (layout and rules in dbf_undo.h). Every
// length, number and name read from a journal is checked before it is
// used: a journal lies in a shared folder, where anybody may have put it.
#include "outside/bde/engine/dbf_undo.h"
#include "outside/bde/engine/file_layer.h"
#include "outside/bde/engine/locks.h"
#include "outside/bde/engine/paths.h"
#include <cstring>

namespace bde {

namespace {

constexpr char kUndoMagic[8] = {'L', 'V', 'D', 'B', 'U', 'N', 'D', 'O'};
constexpr uint16_t kUndoVersion = 1;
constexpr size_t kUndoHeaderSize = 16;
constexpr char kUndoPrefix[] = "LVUNDO-";
constexpr char kUndoExtension[] = ".DBU";
constexpr char kUndoMakingExtension[] = ".DBN";  // a journal being made
constexpr size_t kUndoHexDigits = 16;
enum : uint8_t { kUndoTakenBack = 0, kUndoChanged = 1, kUndoAppended = 2 };
// An entry's fields around its records: kind, name length, record number,
// record length, checksum.
constexpr size_t kUndoEntryFixed = 1 + 1 + 4 + 2 + 4;
constexpr size_t kLongestUndoEntry = kUndoEntryFixed + kMaxUndoName + 2 * size_t{kMaxRecordSize};

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutLe16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t UndoChecksum(const char* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<uint8_t>(data[i])) * 16777619u;
  return h;
}

bool WriteAt(HANDLE file, uint64_t at, const void* data, size_t size) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(at);
  place.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, &place) && written == size;
}

bool ReadAt(HANDLE file, uint64_t at, void* data, size_t size) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(at);
  place.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD read = 0;
  return ReadFile(file, data, static_cast<DWORD>(size), &read, &place) && read == size;
}

bool TakeLiveLock(HANDLE file) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kUndoLiveOffset);
  place.OffsetHigh = static_cast<DWORD>(kUndoLiveOffset >> 32);
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) != FALSE;
}

// Held by a work place while it looks at a journal as a dead writer's and
// plays it back; waited for (a playback is short), so that a second one
// never takes the first one's hold of the live lock for a live writer's and
// writes on over records being restored.
void TakePlayingLock(HANDLE file) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kUndoPlayingOffset);
  place.OffsetHigh = static_cast<DWORD>(kUndoPlayingOffset >> 32);
  LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place);
}

void ReleasePlayingLock(HANDLE file) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kUndoPlayingOffset);
  place.OffsetHigh = static_cast<DWORD>(kUndoPlayingOffset >> 32);
  UnlockFileEx(file, 0, 1, 0, &place);
}

uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
}

std::string UpperText(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// "LVUNDO-" and 16 hexadecimal digits, ".DBU": a journal's name, nothing else.
bool IsUndoJournalName(const std::string& name) {
  const size_t prefix = sizeof kUndoPrefix - 1, extension = sizeof kUndoExtension - 1;
  if (name.size() != prefix + kUndoHexDigits + extension) return false;
  if (_strnicmp(name.c_str(), kUndoPrefix, prefix) != 0 ||
      _stricmp(name.c_str() + prefix + kUndoHexDigits, kUndoExtension) != 0)
    return false;
  for (size_t i = prefix; i < prefix + kUndoHexDigits; ++i)
    if (!isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool EndsWithNoCase(const std::string& name, const char* tail) {
  const size_t n = strlen(tail);
  return name.size() >= n && _stricmp(name.c_str() + name.size() - n, tail) == 0;
}

// A table file of the journal's own folder: a plain name, of any extension
// (scripts name their dBASE tables as they like), but never a file of the
// engine's own (a journal, a lock file, a Paradox-kind table or its
// rollback journal, the commit file).
bool IsPlainTableName(const std::string& name) {
  if (name.empty() || name.size() > kMaxUndoName || name[0] == '.') return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || strchr("\\/:*?\"<>|", c)) return false;
  for (const char* own : {".DB", ".LCK", ".DBU", "-journal", "-wal", "-mj"})
    if (EndsWithNoCase(name, own)) return false;
  return _strnicmp(name.c_str(), "LVCOMMIT", 8) != 0 && !IsUndoJournalName(name);
}

std::string FileNameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One entry as read back.
struct UndoEntry {
  uint8_t kind = 0;
  std::string name;
  uint32_t recno = 0;
  std::string before, after;
};

// The entry at `at`: its whole size (0 when there is none whole there) and,
// for a live one, its fields. A taken-back entry is only skipped.
uint64_t ReadUndoEntry(HANDLE file, uint64_t at, uint64_t size, UndoEntry& entry) {
  uint8_t head[4];
  if (size < at + 4 || !ReadAt(file, at, head, 4)) return 0;
  const uint32_t n = ReadLe32(head);
  if (n < kUndoEntryFixed + 1 || n > kLongestUndoEntry || size - at - 4 < n) return 0;
  std::string body(n, '\0');
  if (!ReadAt(file, at + 4, body.data(), n)) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(body.data());
  entry.kind = b[0];
  if (entry.kind == kUndoTakenBack) return 4 + uint64_t{n};
  if (entry.kind != kUndoChanged && entry.kind != kUndoAppended) return 0;
  const size_t k = b[1];
  if (k == 0 || 2 + k + 6 > n) return 0;
  const uint16_t r = ReadLe16(b + 2 + k + 4);
  const size_t records = entry.kind == kUndoChanged ? 2 * size_t{r} : r;
  if (r == 0 || n != kUndoEntryFixed + k + records) return 0;
  if (ReadLe32(b + n - 4) != UndoChecksum(body.data() + 1, n - 5)) return 0;
  entry.name.assign(body.data() + 2, k);
  entry.recno = ReadLe32(b + 2 + k);
  const size_t records0 = 2 + k + 6;
  if (entry.kind == kUndoChanged) entry.before.assign(body.data() + records0, r);
  entry.after.assign(body.data() + records0 + (entry.kind == kUndoChanged ? r : 0), r);
  return 4 + uint64_t{n};
}

// Compare-and-restore of one entry (see dbf_undo.h); false on a failed
// read or write of the table.
bool RestoreUndoEntry(DbfFile& file, const UndoEntry& entry) {
  if (entry.after.size() != file.RecordLength() || entry.recno == 0) return true;  // not this file's record
  if (entry.kind == kUndoChanged &&
      (entry.before.size() != file.RecordLength() || (entry.before[0] != ' ' && entry.before[0] != '*')))
    return true;
  std::shared_ptr<LockFile> locks = LockFile::ForTable(file.Path());
  if (locks) locks->Guard();
  bool ok = file.Refresh();
  std::string now;
  if (ok && entry.recno <= file.RecordCount() && file.ReadRecord(entry.recno, now) && now == entry.after) {
    std::string back = entry.kind == kUndoChanged ? entry.before : now;
    if (entry.kind == kUndoAppended) back[0] = '*';
    ok = file.WriteRecord(entry.recno, back);
    if (ok && locks) locks->BumpChangeCounter();
  }
  if (locks) locks->Unguard();
  return ok;
}

// A dead writer's journal played back on the tables of its folder; true
// when it may go (played back whole, or nothing in it to play back).
bool PlayBackJournal(HANDLE journal, const std::string& folder) {
  const uint64_t size = SizeOf(journal);
  char header[kUndoHeaderSize] = {};
  if (size < kUndoHeaderSize || !ReadAt(journal, 0, header, kUndoHeaderSize) ||
      memcmp(header, kUndoMagic, sizeof kUndoMagic) != 0)
    return true;
  std::vector<uint64_t> live;
  UndoEntry entry;
  for (uint64_t at = kUndoHeaderSize; at < size;) {
    const uint64_t length = ReadUndoEntry(journal, at, size, entry);
    if (length == 0) break;  // cut short by the writer's end: its table write never came
    if (entry.kind != kUndoTakenBack) live.push_back(at);
    at += length;
  }
  std::map<std::string, std::unique_ptr<DbfFile>> files;
  bool whole = true;
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (!ReadUndoEntry(journal, *it, size, entry) || !IsPlainTableName(entry.name)) continue;
    const std::string path = folder + entry.name;
    std::unique_ptr<DbfFile>& file = files[UpperText(entry.name)];
    if (!file) {
      if (!FileExists(path)) continue;  // nothing left to take back
      const uint16_t opened = DbfFile::Open(path, true, file);
      if (opened == BDE_HEADERCORRUPT) {
        // no dBASE table (any more): nothing of it to take back
        file.reset();
        continue;
      }
      if (opened != BDE_OK || !file) {
        whole = false;
        file.reset();
        continue;
      }
    }
    whole = RestoreUndoEntry(*file, entry) && whole;
  }
  for (auto& [name, file] : files)
    if (file) whole = file->SyncToDisk() && whole;
  if (!whole) return false;
  CountDurableStep();
  const char cleared[sizeof kUndoMagic] = {};
  return WriteAt(journal, 0, cleared, sizeof cleared) && FlushFileBuffers(journal);
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint16_t DbfUndoJournal::Create(const std::string& folder, std::unique_ptr<DbfUndoJournal>& out) {
  static uint32_t made = 0;
  LARGE_INTEGER tick{};
  QueryPerformanceCounter(&tick);
  uint64_t seed = (uint64_t{GetCurrentProcessId()} << 32) ^ static_cast<uint64_t>(tick.QuadPart) ^
                  (uint64_t{GetTickCount()} << 16);
  for (int attempt = 0; attempt < 64; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull + ++made;
    char name[sizeof kUndoPrefix + kUndoHexDigits + sizeof kUndoExtension];
    snprintf(name, sizeof name, "%s%08X%08X%s", kUndoPrefix, static_cast<unsigned>(seed >> 32),
             static_cast<unsigned>(seed), kUndoExtension);
    const std::string path = folder + name;
    // Made under a name no look for dead units takes, and given its own
    // once held and headed: between its making and its hold another work
    // place would take it for a dead writer's and delete it.
    const std::string made = path.substr(0, path.size() - (sizeof kUndoExtension - 1)) + kUndoMakingExtension;
    HANDLE file = CreateFileW(WidePath(made).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      break;
    }
    std::unique_ptr<DbfUndoJournal> journal(new DbfUndoJournal(file, path));
    char header[kUndoHeaderSize] = {};
    memcpy(header, kUndoMagic, sizeof kUndoMagic);
    header[8] = static_cast<char>(kUndoVersion & 0xFF);
    header[9] = static_cast<char>(kUndoVersion >> 8);
    CountDurableStep();
    if (!TakeLiveLock(file) || !WriteAt(file, 0, header, sizeof header) || !FlushFileBuffers(file)) {
      DeleteFileW(WidePath(made).c_str());
      break;
    }
    if (!MoveFileExW(WidePath(made).c_str(), WidePath(path).c_str(), 0)) {
      const DWORD why = GetLastError();
      DeleteFileW(WidePath(made).c_str());
      if (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS) continue;
      break;
    }
    journal->end_ = kUndoHeaderSize;
    out = std::move(journal);
    return BDE_OK;
  }
  LastError().folder = folder;
  return FailWithMessage(BDE_OSEACCES,
                         "В папке таблицы dBASE нельзя создать журнал отката изменений: без него изменение "
                         "не записывается.");
}

DbfUndoJournal::~DbfUndoJournal() { CloseHandle(file_); }

bool DbfUndoJournal::Add(const DbfFile& file, uint32_t recno, const std::string* before, const std::string& after,
                         uint64_t& entry) {
  const std::string name = FileNameOfPath(file.Path());
  if (name.empty() || name.size() > kMaxUndoName || after.size() > kMaxRecordSize ||
      (before && before->size() != after.size()))
    return false;
  std::string bytes;
  bytes.reserve(kUndoEntryFixed + 4 + name.size() + 2 * after.size());
  PutLe32(bytes, 0);  // the length, set below
  bytes += static_cast<char>(before ? kUndoChanged : kUndoAppended);
  bytes += static_cast<char>(name.size());
  bytes += name;
  PutLe32(bytes, recno);
  PutLe16(bytes, static_cast<uint16_t>(after.size()));
  if (before) bytes += *before;
  bytes += after;
  PutLe32(bytes, UndoChecksum(bytes.data() + 5, bytes.size() - 5));
  const uint32_t n = static_cast<uint32_t>(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  // On the disk before the table's record: a power cut must not keep the
  // record and lose what takes it back.
  CountDurableStep();
  if (!WriteAt(file_, end_, bytes.data(), bytes.size()) || !FlushFileBuffers(file_)) return false;
  entry = end_;
  end_ += bytes.size();
  return true;
}

bool DbfUndoJournal::TakeBack(const std::vector<uint64_t>& entries, DbfFile& file) {
  bool whole = true;
  const uint64_t size = SizeOf(file_);
  std::vector<uint64_t> restored;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    UndoEntry entry;
    if (!ReadUndoEntry(file_, *it, size, entry) || entry.kind == kUndoTakenBack) continue;
    if (!RestoreUndoEntry(file, entry)) {
      whole = false;
      continue;
    }
    restored.push_back(*it);
  }
  // The restored records on the disk before any mark says so: a power cut
  // in between must leave the entries to be played back again.
  if (!file.SyncToDisk()) return false;
  const uint8_t takenBack = kUndoTakenBack;
  for (uint64_t at : restored) whole = WriteAt(file_, at + 4, &takenBack, 1) && whole;
  return FlushFileBuffers(file_) && whole;
}

bool DbfUndoJournal::Clear() {
  CountDurableStep();
  const char cleared[sizeof kUndoMagic] = {};
  return WriteAt(file_, 0, cleared, sizeof cleared) && FlushFileBuffers(file_);
}

bool DbfUndoJournal::PlayBack() { return PlayBackJournal(file_, FolderOfPath(path_)); }

void DbfUndoJournal::Remove() {
  CountDurableStep();
  // Still held: nobody opens it between the deletion and the close.
  DeleteFileW(WidePath(path_).c_str());
}

DbfUndoJournal* DbfUnit::JournalFor(const DbfFile& file) {
  const std::string folder = FolderOfPath(file.Path());
  std::unique_ptr<DbfUndoJournal>& journal = journals_[UpperText(folder)];
  if (!journal) {
    // No write of this unit goes onto a unit a dead writer left half done.
    PlayBackDeadDbfUnits(folder);
    if (DbfUndoJournal::Create(folder, journal) != BDE_OK) journal.reset();
  }
  return journal.get();
}

bool DbfUnit::Synced() {
  if (++synced_ < joined_ || cleared_) return true;
  bool ok = true;
  for (auto& [folder, journal] : journals_)
    if (journal) ok = journal->Clear() && ok;
  cleared_ = ok;
  return ok;
}

void DbfUnit::Left(bool failed) {
  failed_ = failed_ || failed;
  if (--joined_ > 0) return;
  for (auto& [folder, journal] : journals_) {
    if (!journal) continue;
    // Taken back whole (or standing): the journal goes; otherwise it stays,
    // let go, for the next opener to play back what is left.
    if (cleared_ || (!failed_ && journal->Clear())) journal->Remove();
  }
  journals_.clear();
  joined_ = synced_ = 0;
  cleared_ = failed_ = false;
}

void DbfUnitTable::Begin(DbfFile& file) {
  if (joined_) return;
  joined_ = true;
  unit_->Join();
  file.SetWriteJournal(this);
}

bool DbfUnitTable::Prepare(DbfFile& file) {
  if (!joined_ || journal_) return true;
  journal_ = unit_->JournalFor(file);
  return journal_ != nullptr;
}

bool DbfUnitTable::BeforeRecordWrite(DbfFile& file, uint32_t recno, const std::string* before,
                                     const std::string& after) {
  if (!joined_) return true;
  if (!journal_) journal_ = unit_->JournalFor(file);
  uint64_t entry = 0;
  if (!journal_ || !journal_->Add(file, recno, before, after, entry)) return false;
  entries_.push_back(entry);
  return true;
}

bool DbfUnitTable::TakeBackFrom(size_t first, DbfFile& file) {
  if (first >= entries_.size()) return true;
  // the journal's own writes are not journaled again
  file.SetWriteJournal(nullptr);
  const std::vector<uint64_t> later(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end());
  const bool whole = !journal_ || journal_->TakeBack(later, file);
  entries_.resize(first);
  if (joined_) file.SetWriteJournal(this);
  return whole;
}

bool DbfUnitTable::RollbackTo(int n, DbfFile& file) {
  auto mark = marks_.find(n);
  if (mark == marks_.end()) return true;
  const bool whole = TakeBackFrom(mark->second, file);
  marks_.erase(marks_.upper_bound(n), marks_.end());
  return whole;
}

bool DbfUnitTable::Rollback(DbfFile& file) {
  const bool whole = TakeBackFrom(0, file);
  End(file, !whole);
  return whole;
}

void DbfUnitTable::End(DbfFile& file, bool failed) {
  if (!joined_) return;
  file.SetWriteJournal(nullptr);
  joined_ = false;
  journal_ = nullptr;
  entries_.clear();
  marks_.clear();
  unit_->Left(failed);
}

// Journals whose maker ended before it gave them their name hold no entry
// (entries come after the naming): one nobody has open any more goes,
// headed or empty (its maker killed before it held it). Its maker keeps it
// open from its making to its naming, so an opening that shares it with
// nobody succeeds only once the maker is gone.
void RemoveUnnamedJournals(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WidePath(folder + kUndoPrefix + "*" + kUndoMakingExtension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& name : names) {
    const std::wstring path = WidePath(folder) + name;
    HANDLE made = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made != INVALID_HANDLE_VALUE) CloseHandle(made);
  }
}

bool PlayBackDeadDbfUnits(const std::string& folder) {
  RemoveUnnamedJournals(folder);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WidePath(folder + kUndoPrefix + "*" + kUndoExtension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  std::vector<std::string> names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    char name[MAX_PATH] = {};
    const int length = WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
    if (length > 0 && IsUndoJournalName(name)) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  bool none = true;
  for (const std::string& name : names) {
    const std::wstring path = WidePath(folder + name);
    HANDLE journal = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (journal == INVALID_HANDLE_VALUE) {
      // going (deleted while another still holds it), or one we may not write
      none = none && GetLastError() != ERROR_ACCESS_DENIED;
      continue;
    }
    // Held live: a live writer's (one another work place played back
    // meanwhile is found cleared, or gone).
    TakePlayingLock(journal);
    if (TakeLiveLock(journal)) {
      if (PlayBackJournal(journal, folder)) DeleteFileW(path.c_str());
      else none = false;
    }
    ReleasePlayingLock(journal);
    CloseHandle(journal);
  }
  return none;
}

}  // namespace bde
