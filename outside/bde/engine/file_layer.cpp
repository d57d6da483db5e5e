// SQLite's file layer wrapped: the super-journal of a commit found beside
// the tables whatever path its writer reached them by, and the steps that
// make writes last counted for the crash tests.
//
// SQLite names a commit's super-journal in each table's journal by the full
// path its writer saw, and the super-journal names the journals likewise.
// A work place that reaches the data folder by another path (another drive
// letter, a network name) would find neither, take the half-done commit as
// done and keep half-written tables. So a super-journal is looked for first
// beside the journal being rolled back, and the journals it names beside
// it; only then by the name as written.
#include "outside/bde/engine/file_layer.h"
#include "outside/bde/engine/paths.h"
#include <sqlite3.h>
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bde {

namespace {

constexpr const char* kLayerName = "lvbde";
constexpr int kLongestLayerPath = 511;  // SQLite's smallest page, 512 bytes, less the name's end

struct LayerState {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs layer{};
  long stopAt = 0;
  long pauseAt = 0;
  std::string pauseEvent;
  long steps = 0;
  long failSyncAt = 0;          // the sync of a dBASE table that fails (0: none)
  long syncs = 0;
  std::string lastJournal;      // the table journal opened last (the one being rolled back)
  std::string superFolder;      // folder of the super-journal being read, while it is
  std::string refusedSuper;     // a super-journal name refused since it was last asked for
  std::set<std::string> knownSupers;  // made here, or read and taken: the ones that may be deleted
};

LayerState& Layer() {
  static LayerState s;
  return s;
}

// ---------------------------------------------------------------- names ----

size_t FolderLength(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = strlen(tail);
  return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

// "NAME-mjXXXXXX9XX": how SQLite names a super-journal.
bool IsSuperJournalName(const std::string& name) {
  constexpr size_t kTail = 12;
  if (name.size() <= kTail) return false;
  const char* tail = name.c_str() + name.size() - kTail;
  if (strncmp(tail, "-mj", 3) != 0 || tail[9] != '9') return false;
  for (size_t i = 3; i < kTail; ++i)
    if (!isxdigit(static_cast<unsigned char>(tail[i]))) return false;
  return true;
}

// A super-journal of the commit file's own form ("LVCOMMIT.DAT-mj...") in
// the folder given: the only kind a table's journal may name. SQLite reads
// a super-journal a journal names, and deletes it when no journal names it
// back: a made-up journal in the shared folder could otherwise have every
// work place that rolls it back delete any file it can reach.
bool IsOwnSuperJournal(const std::string& path, const std::string& folder) {
  const size_t commitName = strlen(BDE_COMMIT_FILE_NAME);
  const std::string name = path.substr(FolderLength(path));
  return IsSuperJournalName(name) && name.size() == commitName + 12 &&
         _strnicmp(name.c_str(), BDE_COMMIT_FILE_NAME, commitName) == 0 && !folder.empty() &&
         FolderLength(path) == folder.size() && _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

void RefuseSuperJournal(const std::string& name) { Layer().refusedSuper = name; }

std::string FolderOf(const std::string& path) { return path.substr(0, FolderLength(path)); }

bool RealExists(const std::string& path) {
  sqlite3_vfs* real = Layer().real;
  int found = 0;
  return real->xAccess(real, path.c_str(), SQLITE_ACCESS_EXISTS, &found) == SQLITE_OK && found;
}

// The file of that name in the folder when it is there; the name as written
// otherwise.
std::string BesideOrAsWritten(const std::string& name, const std::string& folder) {
  if (folder.empty()) return name;
  const std::string beside = folder + name.substr(FolderLength(name));
  return beside != name && RealExists(beside) ? beside : name;
}

std::string SuperJournalPath(const std::string& name) {
  const std::string& journal = Layer().lastJournal;
  return BesideOrAsWritten(name, journal.substr(0, FolderLength(journal)));
}

// A table journal a super-journal names, while that super-journal is read.
bool NamedBySuperJournal(const std::string& name) {
  return !Layer().superFolder.empty() && EndsWith(name, "-journal");
}

// --------------------------------------------------------------- steps -----

constexpr DWORD kLongestPauseMs = 60000;  // a test that died does not hold the writer for ever

void PauseHere(const std::string& event) {
  HANDLE paused = OpenEventA(EVENT_MODIFY_STATE, FALSE, (event + ".paused").c_str());
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (event + ".go").c_str());
  if (paused) SetEvent(paused);
  if (go) WaitForSingleObject(go, kLongestPauseMs);
  if (paused) CloseHandle(paused);
  if (go) CloseHandle(go);
}

void CountStep() {
  LayerState& s = Layer();
  ++s.steps;
  if (s.steps == s.stopAt) TerminateProcess(GetCurrentProcess(), kStoppedAtStepExitCode);
  if (s.steps == s.pauseAt) PauseHere(s.pauseEvent);
}

long StepFromEnvironment(const char* name) {
  const char* env = getenv(name);
  return env ? strtol(env, nullptr, 10) : 0;
}

// A file of the real layer, open for reading, closed with its holder.
class RealFile {
 public:
  RealFile(const std::string& path, int flags) : memory_(new char[size_t(Layer().real->szOsFile)]()) {
    sqlite3_vfs* real = Layer().real;
    file_ = reinterpret_cast<sqlite3_file*>(memory_.get());
    int outFlags = 0;
    open_ = real->xOpen(real, path.c_str(), file_, flags | SQLITE_OPEN_READONLY, &outFlags) == SQLITE_OK;
  }
  ~RealFile() {
    if (file_->pMethods) file_->pMethods->xClose(file_);
  }
  RealFile(const RealFile&) = delete;
  RealFile& operator=(const RealFile&) = delete;
  bool Open() const { return open_; }
  sqlite3_file* File() const { return file_; }
  // The whole file, when it is at most limit bytes and reads.
  bool ReadAll(std::string& out, sqlite3_int64 limit) const {
    sqlite3_int64 size = 0;
    if (!open_ || file_->pMethods->xFileSize(file_, &size) != SQLITE_OK || size < 0 || size > limit) return false;
    out.assign(size_t(size), '\0');
    return size == 0 || file_->pMethods->xRead(file_, out.data(), int(size), 0) == SQLITE_OK;
  }

 private:
  std::unique_ptr<char[]> memory_;
  sqlite3_file* file_ = nullptr;
  bool open_ = false;
};

constexpr sqlite3_int64 kLongestSuperJournal = 1 << 16;
constexpr size_t kLongestNamedSuper = 4096;
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

std::string FileNameOf(const std::string& path) { return path.substr(FolderLength(path)); }

// The name of the super-journal a table journal ends with (SQLite's form:
// the name, its length and checksum as 4-byte numbers, the journal's magic);
// empty when it names none. A journal whose header was never made whole
// (its writer ended before its first sync) is never rolled back, so never
// takes its super-journal away either: it names none.
std::string SuperJournalNamedIn(const RealFile& journal) {
  sqlite3_int64 size = 0;
  if (!journal.Open() || journal.File()->pMethods->xFileSize(journal.File(), &size) != SQLITE_OK || size < 16)
    return {};
  unsigned char head[8], tail[16];
  if (journal.File()->pMethods->xRead(journal.File(), head, 8, 0) != SQLITE_OK ||
      memcmp(head, kJournalMagic, 8) != 0 ||
      journal.File()->pMethods->xRead(journal.File(), tail, 16, size - 16) != SQLITE_OK ||
      memcmp(tail + 8, kJournalMagic, 8) != 0)
    return {};
  const size_t length = (size_t(tail[0]) << 24) | (size_t(tail[1]) << 16) | (size_t(tail[2]) << 8) | tail[3];
  if (length == 0 || length > kLongestNamedSuper || sqlite3_int64(length) > size - 16) return {};
  std::string name(length, '\0');
  if (journal.File()->pMethods->xRead(journal.File(), name.data(), int(length), size - 16 - sqlite3_int64(length)) !=
      SQLITE_OK)
    return {};
  return name.substr(0, strnlen(name.c_str(), length));
}

// --------------------------------------------------------------- files -----

// An open file of the layer: the real file's state follows it.
struct LayerFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool readsSuperJournal;
  char* ownName;  // a name the layer gave, in SQLite's form (see NameAsSqliteGives)
};

// SQLite's layer keeps the name and reads around it (URI parameters after
// it, four zero bytes before it): a name of the layer's own goes in that form.
char* NameAsSqliteGives(const std::string& path) {
  char* name = static_cast<char*>(sqlite3_malloc64(path.size() + 7));
  if (!name) return nullptr;
  memset(name, 0, path.size() + 7);
  memcpy(name + 4, path.data(), path.size());
  return name;
}

sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f)->real; }

int FileClose(sqlite3_file* f) {
  LayerFile* file = reinterpret_cast<LayerFile*>(f);
  if (file->readsSuperJournal) Layer().superFolder.clear();
  const int rc = RealOf(f)->pMethods->xClose(RealOf(f));
  sqlite3_free(file->ownName);
  file->ownName = nullptr;
  return rc;
}
int FileRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return RealOf(f)->pMethods->xRead(RealOf(f), p, n, at); }
int FileWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  return RealOf(f)->pMethods->xWrite(RealOf(f), p, n, at);
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  CountStep();
  return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
}
int FileSync(sqlite3_file* f, int flags) {
  CountStep();
  return RealOf(f)->pMethods->xSync(RealOf(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); }
int FileLock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int FileUnlock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int FileCheckReserved(sqlite3_file* f, int* out) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg); }
int FileSectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int FileDevice(sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); }

// Version 1: no shared memory and no mapping, which the engine's rollback
// journals never use (a file in write-ahead mode is refused).
const sqlite3_io_methods kLayerMethods = {
    1, FileClose, FileRead, FileWrite, FileTruncate, FileSync, FileSize, FileLock, FileUnlock,
    FileCheckReserved, FileControl, FileSectorSize, FileDevice,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int LayerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  LayerState& s = Layer();
  LayerFile* file = reinterpret_cast<LayerFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->readsSuperJournal = false;
  file->ownName = nullptr;
  std::string path = name ? name : "";
  if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
    s.lastJournal = path;
    // Opened without being made: a journal a rollback reads. One that
    // names a super-journal of another form or place is no journal this
    // engine wrote: the table stays unopened rather than have it followed.
    // (A super-journal that is gone is its commit's end: SQLite follows
    // nothing then.)
    if (!(flags & SQLITE_OPEN_CREATE)) {
      const std::string super = SuperJournalNamedIn(RealFile(path, SQLITE_OPEN_MAIN_JOURNAL));
      const std::string resolved = super.empty() ? super : SuperJournalPath(super);
      if (!resolved.empty() && RealExists(resolved) && !IsOwnSuperJournal(resolved, FolderOf(path))) {
        RefuseSuperJournal(super);
        file->base.pMethods = nullptr;
        return SQLITE_CANTOPEN;
      }
    }
  }
  if (name && (flags & SQLITE_OPEN_SUPER_JOURNAL) && !NamedBySuperJournal(path)) {
    // A commit's own, made now; or one a rollback reads, which must be of
    // the journal's own folder (the journal was checked at its opening).
    const std::string super = IsSuperJournalName(path) ? SuperJournalPath(path) : path;
    if (!(flags & SQLITE_OPEN_CREATE) && !IsOwnSuperJournal(super, FolderOf(s.lastJournal))) {
      RefuseSuperJournal(path);
      file->base.pMethods = nullptr;
      return SQLITE_CANTOPEN;
    }
    s.knownSupers.insert(path);
  }
  if (name && (flags & SQLITE_OPEN_SUPER_JOURNAL)) {
    if (IsSuperJournalName(path)) {
      path = SuperJournalPath(path);
      // read back after a crash: the journals it names are looked for beside it
      if (!(flags & SQLITE_OPEN_CREATE)) {
        s.superFolder = path.substr(0, FolderLength(path));
        file->readsSuperJournal = true;
      }
    } else if (NamedBySuperJournal(path)) {
      path = BesideOrAsWritten(path, s.superFolder);
    }
  }
  if (name && path != name) {
    file->ownName = NameAsSqliteGives(path);
    if (!file->ownName) {
      file->base.pMethods = nullptr;
      if (file->readsSuperJournal) s.superFolder.clear();
      return SQLITE_NOMEM;
    }
  }
  const int rc = s.real->xOpen(s.real, file->ownName ? file->ownName + 4 : name, file->real, flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open
  file->base.pMethods = file->real->pMethods ? &kLayerMethods : nullptr;
  if (!file->base.pMethods) {
    if (file->readsSuperJournal) s.superFolder.clear();
    sqlite3_free(file->ownName);
    file->ownName = nullptr;
  }
  return rc;
}

int LayerDelete(sqlite3_vfs*, const char* name, int syncFolder) {
  CountStep();
  sqlite3_vfs* real = Layer().real;
  const std::string path = IsSuperJournalName(name) ? SuperJournalPath(name) : std::string(name);
  // SQLite deletes journals beside their tables and super-journals of
  // commits (one it made, or one a rollback read and took); nothing else
  // goes through here.
  const bool journal = EndsWith(path, "-journal") || EndsWith(path, "-wal") || EndsWith(path, "-shm");
  if (!journal && !Layer().knownSupers.erase(name)) {
    RefuseSuperJournal(name);
    return SQLITE_IOERR_DELETE;
  }
  return real->xDelete(real, path.c_str(), syncFolder);
}

int LayerAccess(sqlite3_vfs*, const char* name, int what, int* out) {
  sqlite3_vfs* real = Layer().real;
  std::string path = name;
  if (IsSuperJournalName(path)) path = SuperJournalPath(path);
  else if (NamedBySuperJournal(path)) path = BesideOrAsWritten(path, Layer().superFolder);
  return real->xAccess(real, path.c_str(), what, out);
}

const char* RegisterLayer() {
  LayerState& s = Layer();
  s.stopAt = StepFromEnvironment("LVBDE_STOP_AT_STEP");
  s.pauseAt = StepFromEnvironment("LVBDE_PAUSE_AT_STEP");
  if (const char* event = getenv("LVBDE_PAUSE_EVENT")) s.pauseEvent = event;
  if (s.pauseEvent.empty()) s.pauseAt = 0;
  s.failSyncAt = StepFromEnvironment("LVBDE_FAIL_TABLE_SYNC");
  s.real = sqlite3_vfs_find(nullptr);
  if (!s.real) return nullptr;
  // the real layer's own entries see their own state through pAppData
  s.layer = *s.real;
  s.layer.iVersion = 1;
  s.layer.szOsFile = static_cast<int>(sizeof(LayerFile)) + s.real->szOsFile;
  s.layer.zName = kLayerName;
  // The pager reads a journal's super-journal name into a page-sized
  // buffer: a longer name than the smallest page holds would pass its end.
  s.layer.mxPathname = std::min(s.real->mxPathname, kLongestLayerPath);
  s.layer.pNext = nullptr;
  s.layer.xOpen = LayerOpen;
  s.layer.xDelete = LayerDelete;
  s.layer.xAccess = LayerAccess;
  return sqlite3_vfs_register(&s.layer, 0) == SQLITE_OK ? kLayerName : nullptr;
}

// ------------------------------------------------- stale super-journals ----

// Whether a commit may still need the super-journal: a table journal it
// lists names it, or a table it lists is held for a change.
bool SuperJournalMayBeNeeded(const std::string& super, const std::string& folder) {
  std::string listed;
  if (!RealFile(super, SQLITE_OPEN_SUPER_JOURNAL).ReadAll(listed, kLongestSuperJournal)) return true;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = std::min(listed.find('\0', at), listed.size());
    const std::string journal = BesideOrAsWritten(listed.substr(at, end - at), folder);
    at = end + 1;
    if (journal.empty()) continue;
    if (!EndsWith(journal, "-journal")) return true;
    if (RealExists(journal) &&
        _stricmp(FileNameOf(SuperJournalNamedIn(RealFile(journal, SQLITE_OPEN_MAIN_JOURNAL))).c_str(),
                 FileNameOf(super).c_str()) == 0)
      return true;
    const std::string table = journal.substr(0, journal.size() - strlen("-journal"));
    if (!RealExists(table)) continue;
    const RealFile held(table, SQLITE_OPEN_MAIN_DB);
    int reserved = 1;
    if (!held.Open() || held.File()->pMethods->xCheckReservedLock(held.File(), &reserved) != SQLITE_OK || reserved)
      return true;
  }
  return false;
}

}  // namespace

std::string TakeRefusedSuperJournal() {
  std::string refused;
  refused.swap(Layer().refusedSuper);
  return refused;
}

void CountDurableStep() {
  // the stops are read when the layer is first registered
  if (EngineFileLayer()) CountStep();
}

bool TableSyncFails() {
  if (!EngineFileLayer()) return false;
  LayerState& s = Layer();
  return s.failSyncAt > 0 && ++s.syncs == s.failSyncAt;
}

void RemoveStaleSuperJournals(const std::string& commitFile) {
  if (!EngineFileLayer()) return;
  const std::string folder = commitFile.substr(0, FolderLength(commitFile));
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((commitFile + "-mj*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsSuperJournalName(found.cFileName))
      names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  const std::string utf8Folder = Utf8Path(folder);
  sqlite3_vfs* real = Layer().real;
  for (const std::string& name : names) {
    const std::string super = utf8Folder + name;
    if (!SuperJournalMayBeNeeded(super, utf8Folder)) real->xDelete(real, super.c_str(), 0);
  }
}

const char* EngineFileLayer() {
  static const char* const name = RegisterLayer();
  return name;
}

}  // namespace bde
