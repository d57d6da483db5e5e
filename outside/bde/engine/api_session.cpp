// Entries for the engine, sessions, databases, properties, errors and the
// value conversions.
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/commit_file.h"
#include "outside/bde/engine/cursor.h"
#include "outside/bde/engine/sqlite_heap.h"
#include "outside/bde/engine/statement_limits.h"
#include "outside/bde/engine/upper_text.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace bde;

namespace bde {

// Copies the whole text or nothing: text that does not fit with its terminator leaves dest empty
// and gives BDE_INVALIDPARAM, so a caller is not handed a cut path or name. The size counts the
// terminator, so a text of 3 characters needs a size of 4.
uint16_t CopyOutWhole(char* dest, uint32_t size, const std::string& s) {
  if (!dest || size == 0) return Fail(BDE_INVALIDPARAM);
  if (s.size() >= size) {
    dest[0] = 0;
    return Fail(BDE_INVALIDPARAM);
  }
  memcpy(dest, s.data(), s.size());
  dest[s.size()] = 0;
  return Fail(BDE_OK);
}

}  // namespace bde

namespace {
// Unlike CopyOutWhole this cuts the text to fit and reports nothing: with a size of 4, "PARADOX"
// arrives as "PAR". A null dest or a size of 0 writes nothing, which lets BdeGetProp be asked for
// a length alone.
void CopyOut(char* dest, const std::string& s, size_t size) {
  if (!dest || size == 0) return;
  size_t n = std::min(s.size(), size - 1);
  memcpy(dest, s.data(), n);
  dest[n] = 0;
}
// The text converted between the cursor's table and the ANSI code page.
uint16_t ConvertForCursor(hBdeCur h, char* dest, uint32_t destSize, const char* src, uint32_t len,
                          uint8_t* loss, bool toAnsi) {
  Cursor* c = FindCursor(h);
  // An unknown cursor is reported ahead of a missing buffer when both are wrong.
  if (!c || !dest || !src) return Fail(c ? BDE_INVALIDPARAM : BDE_INVALIDHNDL);
  bool lost = false;
  const int native = c->table->meta.codePage;
  // A len of 0 means that src ends at its terminator, so it cannot stand for an empty piece of a
  // longer buffer. The direction swaps the two pages: to ANSI goes from the table's page to 1251,
  // otherwise from 1251 to the table's page.
  std::string out = ConvertCodePage(std::string(src, len ? len : strlen(src)), toAnsi ? native : 1251,
                                    toAnsi ? 1251 : native, &lost);
  uint16_t rc = CopyOutWhole(dest, destSize, out);
  // A loss is reported only for text that was delivered. When dest is too small the flag is 0 and
  // the return code tells of the failure.
  if (loss) *loss = rc == BDE_OK && lost;
  return rc;
}
}  // namespace

extern "C" {

uint16_t BDEAPI BdeInit(uint16_t version) {
  // A version of 0 skips the check; otherwise a caller older than the interface is refused and a
  // newer one is accepted.
  if (version != 0 && version < BDE_INTERFACE_VERSION) return Fail(BDE_ENGINEVERSION);
  // Nothing reads SQLite's memory figures; keeping them takes a mutex on
  // every allocation. Only possible before SQLite's first use.
  static const bool noMemoryFigures = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  // Being function statics, both settings are made once per process, so BdeInit after BdeExit does
  // not try them again. Their results are dropped: initialisation goes on even when SQLite refuses
  // one.
  static const bool ownHeap = UsePrivateSqliteHeap();
  (void)noMemoryFigures;
  (void)ownHeap;
  State().initialised = true;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeExit(void) {
  auto& s = State();
  // The tables are released while their databases still exist, because ReleaseTable works on the
  // database that the cursor points to.
  for (auto& [h, c] : s.cursors) {
    if (c->table) ReleaseTable(*c->db, c->table);
  }
  s.cursors.clear();
  s.statements.clear();
  for (auto& [h, d] : s.databases) {
    // The tables and both sets of kept inserts go while the connection is still open.
    // sqlite3_close_v2 keeps a connection alive in the background for as long as a statement on it
    // has not been finalized.
    d->tables.clear();
    d->inserts.Clear();
    d->plainInserts.Clear();
    sqlite3_close_v2(d->sql);
  }
  // Databases go before sessions because each one holds a plain pointer to its session. The
  // current pointer also points into the sessions, so it is reset with them.
  s.databases.clear();
  s.sessions.clear();
  s.current = nullptr;
  s.initialised = false;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeStartSession(const char* name, hBdeSession* session, const char*) {
  auto& s = State();
  if (!s.initialised) return Fail(BDE_NOTINITIALIZED);
  if (!session) return Fail(BDE_INVALIDPARAM);
  auto ses = std::make_unique<Session>();
  // Sessions, databases and statements draw their handles from this one counter, so a handle of
  // one kind does not repeat a number given to another.
  ses->handle = s.nextHandle++;
  ses->name = name ? name : "";
  char user[64] = {};
  // GetUserNameA takes the buffer size in n and fails if the name does not fit; the fixed name
  // "USER" then stands in.
  DWORD n = sizeof user;
  if (!GetUserNameA(user, &n)) strcpy(user, "USER");
  ses->netUser = user;
  // The environment variable wins over the Windows user name, and BdeSetNetUserName can replace
  // either later.
  if (const char* env = getenv("LVBDE_USER")) ses->netUser = env;
  *session = ses->handle;
  // The pointer is taken before ownership moves into the map; afterwards ses is empty. The object
  // itself does not move, so the pointer stays good until the session is erased.
  s.current = ses.get();
  s.sessions[ses->handle] = std::move(ses);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeCloseSession(hBdeSession session) {
  auto& s = State();
  auto it = s.sessions.find(session);
  if (it == s.sessions.end()) return Fail(BDE_INVALIDHNDL);
  // The handles are collected first because BdeCloseDatabase erases from s.databases, which would
  // invalidate the iterator of a loop running over it.
  std::vector<uint32_t> dbs;
  for (auto& [h, d] : s.databases)
    if (d->session == it->second.get()) dbs.push_back(h);
  // BdeCloseDatabase sets the handle it is given to 0, so it gets a copy.
  for (uint32_t h : dbs) { hBdeDb x = h; BdeCloseDatabase(&x); }
  // No other session takes over as current here; the pointer is cleared so that it does not
  // outlive the session erased next.
  if (s.current == it->second.get()) s.current = nullptr;
  s.sessions.erase(it);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetCurrSession(hBdeSession session) {
  auto& s = State();
  auto it = s.sessions.find(session);
  if (it == s.sessions.end()) return Fail(BDE_INVALIDHNDL);
  s.current = it->second.get();
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeGetSysVersion(uint16_t* version) {
  if (!version) return Fail(BDE_INVALIDPARAM);
  *version = BDE_ENGINE_VERSION;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeGetSysVersionInfo(BdeSysVersion* info) {
  if (!info) return Fail(BDE_INVALIDPARAM);
  *info = BdeSysVersion{};
  info->version = BDE_ENGINE_VERSION;
  // The version is held in hundredths: 705 would read "7.05".
  snprintf(info->versionText, sizeof info->versionText, "%d.%02d", BDE_ENGINE_VERSION / 100,
           BDE_ENGINE_VERSION % 100);
  // __DATE__ reads "Mmm dd yyyy".
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* built = __DATE__;
  // The place of the name in kMonths gives the number: "Mar" starts at offset 6, and 6 / 3 + 1 is
  // 3. Each name starts with the only capital among its three letters, so a match cannot begin in
  // the middle of a month.
  const char* month = strstr(kMonths, std::string(built, 3).c_str());
  const int monthNumber = month ? int(month - kMonths) / 3 + 1 : 1;
  // The day is padded with a blank below 10, which atoi skips, so "Mar  5" becomes "05.03."
  // followed by the four digits of the year.
  snprintf(info->dateText, sizeof info->dateText, "%02d.%02d.%.4s", atoi(built + 4), monthNumber, built + 7);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetPrivateDir(const char* folder) {
  Session* s = CurrentSession();
  if (!s) return Fail(BDE_NOTINITIALIZED);
  std::string f = folder ? folder : "";
  DWORD a = FileAttributes(f);
  // The outcome is reset here and the later codes are returned without Fail, so nothing in this
  // function touches the context after the folder has been noted in it.
  Fail(BDE_OK);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    LastError().folder = f;
    return BDE_INVALIDDIR;
  }
  std::unique_ptr<PrivateFolderLock> lock;
  // The new lock is taken into a local first. If that fails, the session keeps its former lock and
  // folder; on success the assignment below lets the former lock go, after the new one is held.
  uint16_t rc = PrivateFolderLock::Take(f, lock);
  if (rc != BDE_OK) { LastError().folder = f; return rc; }
  s->privateLock = std::move(lock);
  s->privateDir = f;
  return BDE_OK;
}

uint16_t BDEAPI BdeSetLockRetry(int16_t seconds) {
  Session* s = CurrentSession();
  if (!s) return Fail(BDE_NOTINITIALIZED);
  s->lockRetrySeconds = seconds;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetNumberFormat(const BdeNumberFormat* f) {
  Session* s = CurrentSession();
  // A missing session is reported ahead of a null pointer, here and in the other format calls. The
  // structure is copied into the session, so the caller need not keep its own.
  if (!s || !f) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  s->formats.number = *f;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetDateFormat(const BdeDateFormat* f) {
  Session* s = CurrentSession();
  if (!s || !f) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  s->formats.date = *f;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeGetDateFormat(BdeDateFormat* f) {
  Session* s = CurrentSession();
  if (!s || !f) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  *f = s->formats.date;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetTimeFormat(const BdeTimeFormat* f) {
  Session* s = CurrentSession();
  if (!s || !f) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  s->formats.time = *f;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeGetNetUserName(char* name, uint32_t size) {
  Session* s = CurrentSession();
  if (!s || !name) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  return CopyOutWhole(name, size, s->netUser);
}

uint16_t BDEAPI BdeSetNetUserName(const char* name) {
  Session* s = CurrentSession();
  if (!s || !name) return Fail(s ? BDE_INVALIDPARAM : BDE_NOTINITIALIZED);
  // A longer name is cut to BDE_MAXNAME bytes without an error.
  s->netUser = std::string(name).substr(0, BDE_MAXNAME);
  return Fail(BDE_OK);
}

// The unnamed arguments are ignored. A database starts on an in-memory connection with the
// process's current directory as its folder, and BdeSetDirectory moves it elsewhere.
uint16_t BDEAPI BdeOpenDatabase(const char*, const char*, uint16_t openMode, uint16_t, hBdeDb* out) {
  Session* s = CurrentSession();
  if (!s) return Fail(BDE_NOTINITIALIZED);
  if (!out) return Fail(BDE_INVALIDPARAM);
  auto db = std::make_unique<Database>();
  db->handle = State().nextHandle++;
  db->session = s;
  // Any mode other than BDE_READONLY opens the database for writing.
  db->readOnly = openMode == BDE_READONLY;
  db->rangeReadBytes = Cursor::RangeReadBytes();
  // Whatever the reason, a failure to open is reported as BDE_OSEACCES. The new object is dropped,
  // *out is left alone and the handle number is used up.
  if (OpenMemoryConnection(*db) != BDE_OK) return Fail(BDE_OSEACCES);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  db->folder = std::string(cwd) + "\\";
  *out = db->handle;
  State().databases[db->handle] = std::move(db);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeCloseDatabase(hBdeDb* h) {
  if (!h) return Fail(BDE_INVALIDPARAM);
  Database* db = FindDatabase(*h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  auto& s = State();
  // Cursors go first, since ReleaseTable needs the live database. erase returns the next element,
  // so the iterator is advanced by hand only when nothing was erased.
  for (auto it = s.cursors.begin(); it != s.cursors.end();) {
    if (it->second->db == db) {
      ReleaseTable(*db, it->second->table);
      it = s.cursors.erase(it);
    } else {
      ++it;
    }
  }
  // Statements hold a plain pointer to the database and would dangle after the erase below.
  for (auto it = s.statements.begin(); it != s.statements.end();)
    it = it->second->db == db ? s.statements.erase(it) : std::next(it);
  // Open changes are ended while the tables and the connection they belong to are still there.
  EndOpenChanges(*db);
  db->tables.clear();
  db->inserts.Clear();
  db->plainInserts.Clear();
  sqlite3_close_v2(db->sql);
  // This destroys the object behind db, so db must not be used from here on. The caller's handle
  // is then zeroed to keep it from being used again.
  s.databases.erase(*h);
  *h = 0;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeSetDirectory(hBdeDb h, const char* folder) {
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  Fail(BDE_OK);
  // A null or empty folder is not looked up as the current one; it becomes a missing folder and
  // ends in BDE_INVALIDDIR.
  std::string f = folder && *folder ? FullPathOf(folder) : std::string();
  DWORD a = f.empty() ? INVALID_FILE_ATTRIBUTES : FileAttributes(f);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    // The context holds the folder as the caller wrote it, not the full path made from it.
    LastError().folder = folder ? folder : "";
    return BDE_INVALIDDIR;
  }
  if (f.back() != '\\') f += '\\';
  // The connection moves first and db->folder follows on success, so a failed move leaves the
  // recorded folder unchanged.
  if (uint16_t rc = MoveConnectionToFolder(*db, f)) return rc;
  db->folder = f;
  return BDE_OK;
}

uint16_t BDEAPI BdeGetDirectory(hBdeDb h, char* folder, uint32_t size) {
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  std::string f = db->folder;
  // The stored folder ends in a backslash, which is dropped here: "C:\DATA\" is given as
  // "C:\DATA". A drive root of 3 characters keeps it, because "C:" alone means the current folder
  // of that drive.
  if (f.size() > 3 && f.back() == '\\') f.pop_back();
  return CopyOutWhole(folder, size, f);
}

uint16_t BDEAPI BdeFormFullName(hBdeDb h, const char* table, const char* driver, char* fullName, uint32_t size) {
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  std::string full;
  Driver kind;
  // An empty driver name counts as none, which leaves the choice of driver to ResolveTableName.
  if (!table || !ResolveTableName(*db, table, driver && *driver ? driver : nullptr, full, kind))
    return Fail(BDE_INVALIDPARAM);
  return CopyOutWhole(fullName, size, full);
}

namespace {

// A folder on this computer: not a UNC path, not on a network drive.
bool FolderIsLocal(const std::string& folder) {
  if (folder.rfind("\\\\", 0) == 0) return false;
  // A path with no drive letter is taken as local without asking Windows.
  if (folder.size() < 2 || folder[1] != ':') return true;
  // GetDriveTypeA wants the root with its backslash: "D:\DATA\" is asked about as "D:\".
  const std::string root = folder.substr(0, 2) + "\\";
  return GetDriveTypeA(root.c_str()) != DRIVE_REMOTE;
}

}  // namespace

uint16_t BDEAPI BdeGetProp(hBdeObj obj, uint32_t prop, void* value, uint16_t maxLen, uint16_t* len) {
  Fail(BDE_OK);
  if (Database* db = FindDatabase(obj); db && prop == BDE_PROP_DB_DEFAULTDRIVER) {
    CopyOut(static_cast<char*>(value), db->defaultDriver, maxLen);
    // The length is that of the whole name with its terminator, even if the copy was cut or value
    // was null: "PARADOX" gives 8.
    if (len) *len = static_cast<uint16_t>(db->defaultDriver.size() + 1);
    return BDE_OK;
  }
  if (Database* db = FindDatabase(obj); db && prop == BDE_PROP_DB_LOCAL) {
    const uint32_t local = FolderIsLocal(db->folder) ? 1 : 0;
    // A number is written only when there is room for its 4 bytes, yet the length is reported and
    // the call succeeds either way. memcpy asks nothing of the alignment of value.
    if (value && maxLen >= 4) memcpy(value, &local, 4);
    if (len) *len = 4;
    return BDE_OK;
  }
  if (Cursor* c = FindCursor(obj)) {
    uint32_t v;
    if (prop == BDE_PROP_CUR_XLTMODE) v = c->xltMode;
    else if (prop == BDE_PROP_CUR_TEMPORARY) v = c->table->temporary ? 1 : 0;
    else return BDE_NOTSUPPORTED;
    if (value && maxLen >= 4) memcpy(value, &v, 4);
    if (len) *len = 4;
    return BDE_OK;
  }
  if (auto it = State().statements.find(obj); it != State().statements.end()) {
    if (prop != BDE_PROP_STMT_LIVENESS) return BDE_NOTSUPPORTED;
    if (value && maxLen >= 4) memcpy(value, &it->second->liveness, 4);
    if (len) *len = 4;
    return BDE_OK;
  }
  return BDE_INVALIDHNDL;
}

uint16_t BDEAPI BdeSetProp(hBdeObj obj, uint32_t prop, uint32_t value) {
  Fail(BDE_OK);
  if (Database* db = FindDatabase(obj)) {
    if (prop == BDE_PROP_DB_FOLDERONLY) {
      if (value != 1) return BDE_INVALIDPARAM;  // once confined, always
      db->folderOnly = true;
      return BDE_OK;
    }
    if (prop == BDE_PROP_DB_STATEMENTMS || prop == BDE_PROP_DB_STATEMENTSTEPS || prop == BDE_PROP_DB_STATEMENTBYTES) {
      // The reference picks the one limit to change, and ApplyStatementLimits then puts the whole
      // set into effect at once.
      uint32_t& limit = prop == BDE_PROP_DB_STATEMENTMS      ? db->limits.timeMs
                        : prop == BDE_PROP_DB_STATEMENTSTEPS ? db->limits.kiloSteps
                                                             : db->limits.bytes;
      limit = value;
      ApplyStatementLimits(*db);
      return BDE_OK;
    }
    if (prop == BDE_PROP_DB_CLIENTSQL) {
      if (value != 1) return BDE_INVALIDPARAM;  // once a client's, always
      // SQLite keeps db as the authorizer's argument, so the object must stay at its address while
      // the connection lives. The flag keeps a repeated call from installing the authorizer again.
      // ClientCheck reads clientSql to decide whether checking is switched on around a compile.
      if (!db->clientSql) sqlite3_set_authorizer(db->sql, &AuthorizeClientSql, db);
      db->clientSql = true;
      return BDE_OK;
    }
    if (prop != BDE_PROP_DB_DEFAULTDRIVER) return BDE_NOTSUPPORTED;
    // the value is the address of the driver's name, as the program passes it
    const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(value));
    // The name is matched and stored in capitals, so "dBase" is kept as "DBASE". A null address
    // becomes an empty name and is refused.
    std::string d = Upper(name ? name : "");
    if (d != "PARADOX" && d != "DBASE") return BDE_INVALIDPARAM;
    db->defaultDriver = d;
    return BDE_OK;
  }
  if (Cursor* c = FindCursor(obj)) {
    if (prop != BDE_PROP_CUR_XLTMODE) return BDE_NOTSUPPORTED;
    if (value != BDE_XLT_NONE && value != BDE_XLT_FIELD) return BDE_INVALIDPARAM;
    c->xltMode = static_cast<uint16_t>(value);
    return BDE_OK;
  }
  if (auto it = State().statements.find(obj); it != State().statements.end()) {
    if (prop == BDE_PROP_STMT_LIVENESS) it->second->liveness = value;
    return BDE_OK;  // the other statement properties need nothing here
  }
  return BDE_INVALIDHNDL;
}

uint16_t BDEAPI BdeGetErrorContext(uint16_t kind, char* text, uint32_t size) {
  // The codes below are returned without Fail, so that a program can read several parts of the
  // same context one after another.
  const ErrorContext& e = LastError();
  std::string v;
  switch (kind) {
    case BDE_CTX_FILE: v = e.file; break;
    case BDE_CTX_TABLE: v = e.table; break;
    case BDE_CTX_FIELD: v = e.field; break;
    case BDE_CTX_USER: v = e.user; break;
    case BDE_CTX_FOLDER: v = e.folder; break;
    case BDE_CTX_DRIVE:
      v = e.drive;
      // When no drive was noted it is taken from the file: "C:\DATA\X.DB" gives "C:". A UNC path
      // has no colon in second place and gives an empty text with BDE_OK.
      if (v.empty() && e.file.size() > 1 && e.file[1] == ':') v = e.file.substr(0, 2);
      break;
    default: return BDE_INVALIDPARAM;
  }
  if (!text || size == 0) return BDE_INVALIDPARAM;
  // the context belongs to the last failure: handing it out is no new one
  if (v.size() >= size) { text[0] = 0; return BDE_INVALIDPARAM; }
  memcpy(text, v.data(), v.size());
  text[v.size()] = 0;
  return BDE_OK;
}

uint16_t BDEAPI BdeNativeToAnsi(hBdeCur h, char* dest, uint32_t destSize, const char* src, uint32_t len,
                                uint8_t* loss) {
  return ConvertForCursor(h, dest, destSize, src, len, loss, true);
}

uint16_t BDEAPI BdeAnsiToNative(hBdeCur h, char* dest, uint32_t destSize, const char* src, uint32_t len,
                                uint8_t* loss) {
  return ConvertForCursor(h, dest, destSize, src, len, loss, false);
}

uint16_t BDEAPI BdeDateEncode(uint16_t month, uint16_t day, int16_t year, int32_t* date) {
  if (!date) return Fail(BDE_INVALIDPARAM);
  *date = DateToDays(year, month, day);
  // DateToDays returns 0 for a date it refuses. That 0 has already been stored in *date when the
  // error is returned.
  return Fail(*date ? BDE_OK : BDE_INVALIDDATE);
}

uint16_t BDEAPI BdeDateDecode(int32_t date, uint16_t* month, uint16_t* day, int16_t* year) {
  int y, m, d;
  // Nothing is written for a number that is no date. Each of the three outputs may be null.
  if (!DaysToDate(date, y, m, d)) return Fail(BDE_INVALIDDATE);
  if (month) *month = static_cast<uint16_t>(m);
  if (day) *day = static_cast<uint16_t>(d);
  if (year) *year = static_cast<int16_t>(y);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeTimeEncode(uint16_t hour, uint16_t minute, uint16_t msecond, uint32_t* time) {
  // msecond holds seconds and milliseconds together, hence its limit of 59999. For 13:45 and 30250
  // the sum is (13 * 60 + 45) * 60000 + 30250 = 49530250.
  if (!time || hour > 23 || minute > 59 || msecond > 59999) return Fail(BDE_INVALIDPARAM);
  *time = (hour * 60u + minute) * 60000u + msecond;
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeTimeDecode(uint32_t time, uint16_t* hour, uint16_t* minute, uint16_t* msecond) {
  // A day has 86400000 milliseconds, so the last time accepted is 86399999. Decoding 49530250
  // gives 13 hours, 825 % 60 = 45 minutes and 30250 milliseconds.
  if (time >= 86400000u) return Fail(BDE_INVALIDPARAM);
  if (hour) *hour = static_cast<uint16_t>(time / 3600000u);
  if (minute) *minute = static_cast<uint16_t>(time / 60000u % 60);
  if (msecond) *msecond = static_cast<uint16_t>(time % 60000u);
  return Fail(BDE_OK);
}

uint16_t BDEAPI BdeBcdFromFloat(const double* value, uint16_t precision, uint16_t places, void* bcd) {
  if (!value || !bcd) return Fail(BDE_INVALIDPARAM);
  // bcd comes without a size, so the caller must provide room for a whole BCD value. A conversion
  // that fails is reported as BDE_INVALIDPARAM, like a bad argument.
  return Fail(BcdFromDouble(*value, precision, places, static_cast<uint8_t*>(bcd)) ? BDE_OK : BDE_INVALIDPARAM);
}

uint16_t BDEAPI BdeBcdToFloat(const void* bcd, double* value) {
  if (!value || !bcd) return Fail(BDE_INVALIDPARAM);
  return Fail(BcdToDouble(static_cast<const uint8_t*>(bcd), *value) ? BDE_OK : BDE_INVALIDPARAM);
}

uint16_t BDEAPI BdeBcdFromScaled(const int64_t* units, uint16_t scale, uint16_t precision, uint16_t places, void* bcd) {
  // The scale is checked before conversion here and in BdeBcdToScaled. Both pass the amount as a
  // 64-bit integer with a scale, so it is not handed over as a double.
  if (!units || !bcd || scale > kMaxMoneyScale) return Fail(BDE_INVALIDPARAM);
  return Fail(BcdFromScaled(*units, scale, precision, places, static_cast<uint8_t*>(bcd)) ? BDE_OK : BDE_INVALIDPARAM);
}

uint16_t BDEAPI BdeBcdToScaled(const void* bcd, uint16_t scale, int64_t* units) {
  if (!units || !bcd || scale > kMaxMoneyScale) return Fail(BDE_INVALIDPARAM);
  return Fail(BcdToScaled(static_cast<const uint8_t*>(bcd), scale, *units) ? BDE_OK : BDE_INVALIDPARAM);
}

}  // extern "C"
