// The users of a database: the live work places found in the lock files of
// its tables, as an in-memory table.
#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "outside/bde/engine/engine.h"
#include "outside/bde/engine/locks.h"

using namespace bde;

// Scans the database folder for lock files, gathers the live slots and names they report into one
// sorted set, then copies the set into a new in-memory table, one row per pair. The caller owns
// the cursor returned through cur, which is written only when every step succeeded. A folder
// without lock files gives an empty list, not an error.
uint16_t BDEAPI BdeOpenUserList(hBdeDb h, hBdeCur* cur) {
  Database* db = FindDatabase(h);
  if (!db) return Fail(BDE_INVALIDHNDL);
  if (!cur) return Fail(BDE_INVALIDPARAM);
  // One work place holds a slot in every lock file it uses: a slot and a
  // name once.
  std::set<std::pair<int, std::string>> users;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((db->folder + "*.LCK").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string lockName = found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // Drops the four characters of the extension: "ORDERS.LCK" becomes "ORDERS" after the
      // folder.
      const std::string table = db->folder + lockName.substr(0, lockName.size() - 4);
      if (auto lock = LockFile::ForTable(table)) {
        std::map<int, std::string> live;
        lock->LiveUsers(live);
        for (const auto& [slot, name] : live) users.emplace(slot, name);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }

  BdeFieldDesc fields[2] = {};
  fields[0].fieldNum = 1;
  strcpy(fields[0].name, "USERNAME");
  fields[0].fieldType = BDE_FLD_STRING;
  fields[0].units1 = BDE_USERNAME_SIZE - 1;
  fields[1].fieldNum = 2;
  strcpy(fields[1].name, "SESSION");
  fields[1].fieldType = BDE_FLD_INT16;
  hBdeCur list = 0;
  uint16_t rc = BdeCreateInMemTable(h, "USERLIST", 2, fields, &list);
  if (rc != BDE_OK) return rc;
  BdeCursorProps props{};
  rc = BdeGetCursorProps(list, &props);
  std::vector<char> record(props.recordSize + 1u);
  // Rows go in by slot, then by name; the first failing call ends the loop and its code stays in
  // rc for the check below.
  for (auto user = users.begin(); rc == BDE_OK && user != users.end(); ++user) {
    char name[BDE_USERNAME_SIZE] = {};
    // One byte less than the zeroed buffer, so a longer name is cut but still terminated.
    strncpy(name, user->second.c_str(), BDE_USERNAME_SIZE - 1);
    const int16_t session = int16_t(user->first);
    rc = BdeInitRecord(list, record.data());
    if (rc == BDE_OK) rc = BdePutField(list, 1, record.data(), name);
    if (rc == BDE_OK) rc = BdePutField(list, 2, record.data(), &session);
    if (rc == BDE_OK) rc = BdeInsertRecord(list, BDE_NOLOCK, record.data());
  }
  if (rc == BDE_OK) rc = BdeSetToBegin(list);
  if (rc != BDE_OK) {
    BdeCloseCursor(&list);
    return Fail(rc);
  }
  *cur = list;
  return Fail(BDE_OK);
}
