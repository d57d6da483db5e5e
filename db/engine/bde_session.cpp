// Session start-up and end, private folder, formats, database handles.
#include "db/engine/bde_session.h"

#include <cstring>
#include <string_view>

#include "core/file_utils.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/temp_objects.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"

// Starts and ends the engine session, gives it a private folder and fixed formats, and opens and
// closes database and cursor handles. InitDatabaseSession drives the start: it opens the session,
// checks the engine's version, settles the private folder, possibly restarting the session on the
// way, and sets the formats last. BdeSessionHandle is the shared state, nonzero from
// StartBdeSession until EndBdeSession. The handle methods treat 0 as closed.
hBdeSession BdeSessionHandle = 0;
DbShellServices DbShell;

namespace {

ShortStr g_privateFolder;
constexpr const char* kSessionName = "LvSession";
constexpr const char* kFallbackFolder = "C:\\";
constexpr const char* kUsersLockName = "PDOXUSRS.LCK";
constexpr const char* kParadoxLockName = "PARADOX.LCK";

ShortStr InFolder(const ShortStr& folder, const char* name) {
  ShortStr path = folder;
  // "C:\TEMP" and "C:\TEMP\" both give one backslash before the name; an empty folder gives the
  // bare name.
  if (!path.Empty() && path[path.Length() - 1] != '\\') path += '\\';
  path += name;
  return path;
}

// A lock file of this engine is alive while a session holds the byte lock
// at its start; a file nobody holds that way is left over from a session
// that is gone, and only such a file may be deleted. A file we cannot even
// open is treated as held.
bool LockFileHeldByLiveSession(const ShortStr& path) {
  HANDLE h = CreateFileA(path.Str().c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a file that does not exist counts as free. Another failure, such as denied access, leaves
  // the owner unknown and so counts as held.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
  OVERLAPPED ov{};
  // Tries for the first byte without waiting. Getting the lock proves that nobody else holds it;
  // failing to get it counts as held.
  bool held = !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
  if (!held) UnlockFileEx(h, 0, 1, 0, &ov);
  CloseHandle(h);
  return held;
}

bool DeleteStaleLockFile(const ShortStr& path) {
  if (LockFileHeldByLiveSession(path)) return false;
  return DeleteFileA(path.Str().c_str()) != 0;
}

uint16_t SetPrivateFolder(const ShortStr& folder) {
  return BdeGuarded([&] { return Bde().BdeSetPrivateDir(folder.Str().c_str()); });
}

}  // namespace

uint16_t InitBdeEngine() {
  uint16_t rc = LoadBdeEngine();
  // BdeInit is reached through the bound entries, so it may be called only after a successful
  // load. The code is returned without a box, and the caller decides whether to show it.
  if (rc != BDE_OK) return rc;
  return BdeGuarded([] { return Bde().BdeInit(BDE_INTERFACE_VERSION); });
}

bool StartBdeSession() {
  if (!CheckBdeResult(InitBdeEngine())) return false;
  hBdeSession session = 0;
  if (!CheckBdeResult(BdeGuarded([&] { return Bde().BdeStartSession(kSessionName, &session, nullptr); })))
    return false;
  // Stored before the session is made current, so EndBdeSession can close it whatever the last
  // call answers.
  BdeSessionHandle = session;
  return CheckBdeResult(BdeGuarded([&] { return Bde().BdeSetCurrSession(session); }));
}

void EndBdeSession() {
  // Without a loaded engine the entries are null and there is nothing to end.
  if (!BdeEngineLoaded()) return;
  if (BdeSessionHandle) BdeGuarded([] { return Bde().BdeCloseSession(BdeSessionHandle); });
  // Cleared whatever the close answered, so SessionIsOpen turns false and a second call does not
  // close the same session again.
  BdeSessionHandle = 0;
  BdeGuarded([] { return Bde().BdeExit(); });
}

bool SessionIsOpen() { return BdeSessionHandle != 0; }

const ShortStr& SessionPrivateFolder() { return g_privateFolder; }

bool EngineUserList(hBdeDb db, std::vector<std::string>& users) {
  users.clear();
  hBdeCur cursor = 0;
  if (BdeGuarded([&] { return Bde().BdeOpenUserList(db, &cursor); }) != BDE_OK) return false;
  std::vector<uint8_t> record;
  bool ok = AllocRecordBuffer(cursor, record);
  // The loop ends at the first code other than BDE_OK, normally the end of the list, and ok then
  // stays true. A failed field read makes the answer false, though users may already hold earlier
  // entries.
  while (ok && BdeGuarded([&] { return Bde().BdeGetNextRecord(cursor, BDE_NOLOCK, record.data(), nullptr); }) ==
                   BDE_OK) {
    char name[BDE_USERNAME_SIZE + 1] = {};
    int16_t session = 0;
    uint8_t blank = 0;
    ok = BdeGuarded([&] { return Bde().BdeGetField(cursor, 1, record.data(), name, &blank); }) == BDE_OK &&
         BdeGuarded([&] { return Bde().BdeGetField(cursor, 2, record.data(), &session, &blank); }) == BDE_OK;
    // Session 3 of a user named GUEST becomes "N3 GUEST".
    if (ok) users.push_back("N" + std::to_string(session) + " " + TrimShort(ShortStr(name)).Str());
  }
  CloseCursorHandle(cursor);
  return ok;
}

bool TableDatabaseIsRemote(hBdeDb db) {
  if (!db) return false;
  // Starts as local, so a property the engine leaves unset does not make the database remote. A
  // failed call also answers false.
  uint32_t local = 1;
  uint16_t length = 0;
  if (BdeGuarded([&] { return Bde().BdeGetProp(db, BDE_PROP_DB_LOCAL, &local, sizeof local, &length); }) != BDE_OK)
    return false;
  return local == 0;
}

bool EngineSysVersion(TEngineSysVersion& out) {
  BdeSysVersion info{};
  if (BdeGuarded([&] { return Bde().BdeGetSysVersionInfo(&info); }) != BDE_OK) return false;
  // The engine's texts are its own: cut at their fields' ends whatever they hold.
  out.VersionText = ShortStr(std::string_view(info.versionText, strnlen(info.versionText, sizeof info.versionText)));
  out.DateText = ShortStr(std::string_view(info.dateText, strnlen(info.dateText, sizeof info.dateText)));
  return true;
}

bool InitDatabaseSession() {
  ShortStr folder;
  MakeTempFileName(TempNameFolderOnly, folder);
  if (!StartBdeSession()) return false;

  // Stays 0 if the engine does not report a version, and is then refused as too old.
  uint16_t version = 0;
  BdeGuarded([&] { return Bde().BdeGetSysVersion(&version); });
  if (version < BDE_ENGINE_VERSION) {
    ShowErrorBox(nullptr, LoadResString(kTextEngineTooOld).View());
    EndBdeSession();
    return false;
  }
  if (DbShell.AuxSwitch) DbShell.AuxSwitch(1, 1);

  bool fellBack = false;
  // Each pass tries one folder. The same folder is tried again only after its stale lock file was
  // deleted; otherwise the loop moves to the fallback folder, whose single try ends it whatever
  // the result.
  for (;;) {
    uint16_t rc = SetPrivateFolder(folder);
    if (rc == BDE_OK || fellBack) break;
    if (rc == BDE_PDOXUSRSBUSY || rc == BDE_DIRLOCKED) {
      ShortStr usersLock = InFolder(folder, kUsersLockName);
      bool deleted = false;
      if (FileExistsShort(usersLock)) {
        // our own session may be what holds it: end it before looking
        EndBdeSession();
        deleted = DeleteStaleLockFile(usersLock);
        if (deleted) {
          ShortStr paradoxLock = InFolder(folder, kParadoxLockName);
          // The second lock file is looked at only once the first proved stale and was deleted.
          bool both = FileExistsShort(paradoxLock) && DeleteStaleLockFile(paradoxLock);
          ShortStr text = FormatShort2(LoadResString(kTextStaleLockDeleted), folder, kUsersLockName);
          if (both) text += " & PARADOX.LCK";
          ShowInfoBox(nullptr, text.View());
        }
        // The session was ended for the check, so a new one is needed before the folder can be set
        // again, whether or not a file was deleted.
        if (!StartBdeSession()) return false;
        if (deleted) continue;
      }
      ShortStr text = FormatShort1(LoadResString(kTextPrivateFolderBusy), folder);
      text += '\r';
      text += LoadResString(kTextPrivateFolderFallback).View();
      BoxFunction(nullptr, text.Str().c_str(), LoadResString(kTextDatabaseCaption).Str().c_str(),
                  MB_OK | MB_ICONERROR);
    } else {
      CheckBdeResult(rc);
    }
    folder = kFallbackFolder;
    fellBack = true;
  }
  g_privateFolder = folder;
  // Formats belong to the session and the loop may have replaced it, so they are set once the
  // final session is in place.
  SetSessionFormats();
  return true;
}

void SetSessionFormats() {
  BdeNumberFormat number{'.', ',', 2, 1};
  if (BdeGuarded([&] { return Bde().BdeSetNumberFormat(&number); }) == BDE_EXCEPTION) {}
  // Cleared first, so the separator text ends right after its single character.
  BdeDateFormat date{};
  date.separator[0] = '.';
  date.mode = 1;
  date.fourDigitYear = 1;
  date.yearBiased = 0;
  date.monthLeadingZero = 1;
  date.dayLeadingZero = 1;
  BdeGuarded([&] { return Bde().BdeSetDateFormat(&date); });
  BdeTimeFormat time{};
  time.separator = ':';
  time.twelveHour = 0;
  // Three bytes take the terminating zero along.
  memcpy(time.amString, "AM", 3);
  memcpy(time.pmString, "PM", 3);
  time.seconds = 1;
  time.milliseconds = 0;
  BdeGuarded([&] { return Bde().BdeSetTimeFormat(&time); });
}

bool OpenDatabaseHandle(hBdeDb& handle, const ShortStr& folder, bool readOnly) {
  // The caller's handle stays 0 until both the open and the folder have succeeded, so a failure
  // never leaves a half-prepared database in it.
  handle = 0;
  if (!BdeEngineLoaded()) return CheckBdeResult(BDE_CANTFINDENGINE);
  hBdeDb db = 0;
  uint16_t mode = readOnly ? BDE_READONLY : BDE_READWRITE;
  if (!CheckBdeResult(BdeGuarded([&] { return Bde().BdeOpenDatabase(nullptr, nullptr, mode, BDE_SHARED, &db); })))
    return false;
  // The error is shown before the database is closed, while the engine's context still describes
  // the failed call. The close then keeps the local handle from leaking.
  if (!CheckBdeResult(BdeGuarded([&] { return Bde().BdeSetDirectory(db, folder.Str().c_str()); }))) {
    BdeGuarded([&] { return Bde().BdeCloseDatabase(&db); });
    return false;
  }
  handle = db;
  return true;
}

void CloseDatabaseHandle(hBdeDb& handle) {
  if (!handle) return;
  CheckBdeResult(BdeGuarded([&] { return Bde().BdeCloseDatabase(&handle); }));
  // Cleared even after a failed close, so calling again does nothing.
  handle = 0;
}

// Follows the same rule as CloseDatabaseHandle: 0 is accepted, a failure is shown, and the handle
// ends as 0 either way.
void CloseCursorHandle(hBdeCur& handle) {
  if (!handle) return;
  CheckBdeResult(BdeGuarded([&] { return Bde().BdeCloseCursor(&handle); }));
  handle = 0;
}
