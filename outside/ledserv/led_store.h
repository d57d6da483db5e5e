// The stand-in database server's store: the data folders it serves (each
// through a database handle of our engine), one ID counter per folder,
// record and table locks with their holders, and the answer to each request
// of the text protocol (fields in code page 1251 joined by 0x02). Every
// request is outside input: malformed ones get an "ERROR" answer, never a
// crash, and a statement that names a table file outside its folder is
// refused.
//
// A holder is the user name, the client's address and the client's own ID
// when the request carries one, so that no other work place (nor a second
// log-in under the same name) can take over or give back a lock by sending
// the same name. Requests of the older form carry no client ID:
//   LOCK    folder user table key          key 0 gives back every lock of
//                                          the holder on the table
//   EXECSQL folder user sql
// Their longer forms say what the lock request does and name the client:
//   LOCK    folder user table key mode [client]   mode 0 takes, 1 gives
//                                                 back exactly that key
//   EXECSQL folder user sql client
// Key -1 is the table's write lock (alone), key -2 its read lock (shared by
// readers); either keeps every other holder's INSERT, UPDATE, DELETE, DROP
// and ALTER of the table out, answered "<code> LOCK#<holder>" with the
// engine's code of a locked table. A client's locks end with its watch
// connection (ForgetClient).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "outside/bde/bde_api.h"

// The request split at the 0x02 separators; false when it is empty.
bool SplitServerRequest(std::string_view request, std::vector<std::string>& fields);

class TLedStore {
 public:
  // maxLocks bounds the locks held in each folder (each holder of a shared
  // read lock counting); past it a new lock is refused with an "ERROR"
  // answer.
  explicit TLedStore(size_t maxLocks = 100000) : maxLocks_(maxLocks) {}
  ~TLedStore();
  TLedStore(const TLedStore&) = delete;
  TLedStore& operator=(const TLedStore&) = delete;

  // Opens a database handle on the folder; false when the engine refuses.
  bool ServeFolder(const std::string& folder);
  // The answer text of one request; client names the address it came from.
  std::string Answer(std::string_view request, const std::string& client = {});
  size_t SavedResults() const { return savedResults_; }
  // The client's connection ended: every lock it holds is given back.
  void ForgetClient(const std::string& clientId);
  // Whether the client's watch connection has ended, asked before another
  // client is refused a lock the client holds (the connections answer it).
  std::function<bool(const std::string& clientId)> ClientGone;

 private:
  struct Folder {
    hBdeDb Database = 0;
    int32_t Counter = 0;  // the last ID handed out; 0 until calculated
    struct Holder {
      std::string User, Address, ClientId;
      bool operator==(const Holder&) const = default;
    };
    struct Grant {
      Holder Who;
      int Count = 1;  // table locks are taken and given back in pairs
    };
    // (table, key) -> its holders: one, or the readers of a table read lock
    std::map<std::pair<std::string, int32_t>, std::vector<Grant>> Locks;
    size_t Grants = 0;  // of every key: what maxLocks bounds
  };
  enum class LockMode { Legacy, Take, GiveBack };
  // Another holder's grant of the key, or nil; a holder whose client has
  // ended is forgotten first.
  const Folder::Holder* OtherHolder(Folder& f, const std::string& table, int32_t key, const Folder::Holder& me);
  // A table write lock and other holders' record locks exclude each other:
  // for a write lock another holder of a record key of the table, for a
  // record key another holder of the table's write lock; nil otherwise.
  const Folder::Holder* OtherRowOrTableHolder(Folder& f, const std::string& table, int32_t key,
                                              const Folder::Holder& me);
  Folder* Find(const std::string& folder);
  std::string GetAutoInc(Folder& f);
  std::string CalcAutoInc(Folder& f, const std::string& tables);
  std::string ExecSql(Folder& f, const Folder::Holder& holder, const std::string& sql);
  // Runs the query and copies its rows into a new table of the folder.
  std::string SaveResult(Folder& f, const std::string& sql, const std::string& table, const std::string& driver);
  std::string Lock(Folder& f, const Folder::Holder& holder, const std::string& table, const std::string& key,
                   LockMode mode);
  // Gives back every grant picked (by its table and grant), whatever its count.
  void DropGrants(Folder& f, const std::function<bool(const std::string&, const Folder::Grant&)>& picked);
  int32_t ColumnMaximum(Folder& f, const std::string& table, const std::string& field, bool& ok);

  std::map<std::string, Folder> folders_;
  size_t savedResults_ = 0;
  size_t maxLocks_;
};
