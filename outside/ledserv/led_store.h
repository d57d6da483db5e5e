// The stand-in database server's store: the data folders it serves (each
// through a database handle of our engine), one ID counter per folder,
// record and table locks with their holders, the clients' units of work,
// and the answer to each request of the text protocol (fields in code page
// 1251 joined by 0x02). Every request is outside input: malformed ones get
// an "ERROR" answer, never a crash, and a statement that names a table file
// outside its folder, or a file that is no table of its driver, is refused.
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
// readers); either keeps every other holder's change of the table out,
// answered "<code> LOCK#<holder>" with the engine's code of a locked table.
// Which table a statement changes is asked of the engine, which finds it as
// running the statement would, whatever its spelling. A key given back that
// the holder does not hold is answered "NOTLOCKED".
//
// Units of work: a watched client's EXECSQL "BEGIN" opens its unit, the
// engine's own transaction on a database handle of the client's; the
// client's statements run through that handle until "COMMIT" keeps the
// unit or "ROLLBACK" takes it back. Other clients see none of it before the
// commit. The client's watch ending takes the unit back (its handle rolled
// back and closed), and a server that dies leaves the engine's journals,
// which roll back exactly the unit's uncommitted changes at the next
// opening of the tables (the folder's serving opens every one). A table an
// open unit changed is kept from every other client: their statements
// changing it and their table locks on it are refused with the unit's
// holder. A unit older than UnitMs, or with more than UnitStatements
// statements, is taken back by the server: its client's statements and
// COMMIT are then answered BDE_QRYLIMIT until it sends ROLLBACK (answered
// "0": the server took the unit back) or BEGIN.
//
// Client statements, on every handle, reach only the rows of tables
// (BDE_PROP_DB_CLIENTSQL). Table keys are the table file's long name, so
// that a short alias meets the same locks.
//
// A client with no watch (refused one, or of the older form) keeps its
// locks for UnwatchedLeaseMs after its last request, then loses them.
// A client's locks and unit end with its watch connection (ForgetClient).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "outside/bde/bde_api.h"

// The request split at the 0x02 separators; false when it is empty.
bool SplitServerRequest(std::string_view request, std::vector<std::string>& fields);

// What one folder's locks and statements may take.
struct TLedStoreLimits {
  size_t MaxLocks = 100000;           // grants (each holder of a shared read lock counting)
  size_t MaxLockBytes = 16u << 20;    // the lock table's memory, names included
  // The part of both that the holders of one client address may take
  // together (percent; 100: no share).
  size_t AddressSharePercent = 100;
  // Each statement's limits (0: none): time, thousands of steps, memory.
  uint32_t StatementMs = 0, StatementKiloSteps = 0, StatementBytes = 0;
  // Each unit's bounds (0: none): its time from BEGIN, its statements.
  uint32_t UnitMs = 0;
  size_t UnitStatements = 0;
  // How long the locks of a client without a watch outlive its last
  // request (0: for ever).
  uint32_t UnwatchedLeaseMs = 0;
};

class TLedStore {
 public:
  // maxLocks bounds the locks held in each folder (each holder of a shared
  // read lock counting); past it a new lock is refused with an "ERROR"
  // answer.
  explicit TLedStore(size_t maxLocks = 100000);
  explicit TLedStore(const TLedStoreLimits& limits) : limits_(limits) {}
  ~TLedStore();
  TLedStore(const TLedStore&) = delete;
  TLedStore& operator=(const TLedStore&) = delete;

  // Opens a database handle on the folder and opens every table in it, so
  // that the changes a server that died left half done go back before
  // anyone is served; false when the engine refuses the folder.
  bool ServeFolder(const std::string& folder);
  // The answer text of one request; client names the address it came from.
  std::string Answer(std::string_view request, const std::string& client = {});
  size_t SavedResults() const { return savedResults_; }
  // The client's connection ended: its open units are taken back, then
  // every lock it holds is given back.
  void ForgetClient(const std::string& clientId);
  // Takes back the units past their bounds (called at each turn).
  void EndOverdueUnits();
  // Whether the client's watch connection has ended, asked before another
  // client is refused a lock the client holds (the connections answer it).
  std::function<bool(const std::string& clientId)> ClientGone;
  // Whether the client is watched now: a unit opens only for a client whose
  // end the server will see.
  std::function<bool(const std::string& clientId)> ClientWatched;

 private:
  struct Folder {
    std::string Path;
    hBdeDb Database = 0;
    int32_t Counter = 0;  // the last ID handed out; 0 until calculated
    struct Holder {
      std::string User, Address, ClientId;
      bool operator==(const Holder&) const = default;
    };
    struct Grant {
      Holder Who;
      int Count = 1;  // table locks are taken and given back in pairs
      uint32_t Heard = 0;  // the holder's last request (the lease of one without a watch)
    };
    // (table, key) -> its holders: one, or the readers of a table read lock
    std::map<std::pair<std::string, int32_t>, std::vector<Grant>> Locks;
    size_t Grants = 0;     // of every key: what MaxLocks bounds
    size_t LockBytes = 0;  // what MaxLockBytes bounds
    struct Use {
      size_t Grants = 0, Bytes = 0;
    };
    std::map<std::string, Use> ByAddress;  // the same, per client address
    struct Unit {
      Holder Who;
      hBdeDb Database = 0;  // the client's own, its transaction open; 0 once taken back
      std::set<std::string> Tables;  // the keys of the tables it changed
      uint32_t Started = 0;
      size_t Statements = 0;
    };
    std::map<std::string, Unit> Units;  // by client ID
  };
  enum class LockMode { Legacy, Take, GiveBack };
  // Another holder's grant of the key, or nil; a holder whose client has
  // ended is forgotten first.
  const Folder::Holder* OtherHolder(Folder& f, const std::string& table, int32_t key, const Folder::Holder& me);
  // Another client's open unit that changed the table, or nil (an ended
  // client's unit is taken back first).
  const Folder::Holder* OtherUnitChanging(Folder& f, const std::string& table, const Folder::Holder& me);
  // A table write lock and other holders' record locks exclude each other:
  // for a write lock another holder of a record key of the table, for a
  // record key another holder of the table's write lock; nil otherwise.
  const Folder::Holder* OtherRowOrTableHolder(Folder& f, const std::string& table, int32_t key,
                                              const Folder::Holder& me);
  Folder* Find(const std::string& folder);
  std::string GetAutoInc(Folder& f);
  std::string CalcAutoInc(Folder& f, const std::string& tables);
  std::string ExecSql(Folder& f, const Folder::Holder& holder, const std::string& sql);
  // BEGIN, COMMIT and ROLLBACK of the client's unit.
  std::string UnitRequest(Folder& f, const Folder::Holder& holder, const std::string& word);
  // A database handle on the folder for client statements; 0 when refused.
  hBdeDb OpenClientHandle(const std::string& folder);
  // The table key of a name a client gives: the long name of its file in
  // the folder when there is one.
  std::string KeyOfName(Folder& f, const std::string& name);
  // Whether a grant outlived its holder's lease (a holder without a watch).
  bool LeaseOver(const Folder::Grant& g);
  // The holder's grants heard from now.
  void Renew(Folder& f, const Folder::Holder& holder);
  // Runs the query and copies its rows into a table of the folder.
  std::string SaveResult(Folder& f, const Folder::Holder& holder, const std::string& sql, const std::string& table,
                         const std::string& driver);
  // The key of the table the statement changes, as the engine finds it
  // through the handle (empty for a query); 0 or the engine's code.
  uint16_t ChangedTable(hBdeDb database, const std::string& sql, std::string& key);
  std::string Lock(Folder& f, const Folder::Holder& holder, const std::string& table, const std::string& key,
                   LockMode mode);
  // Whether a new grant fits the folder's bounds and the holder address's share.
  bool GrantFits(Folder& f, const std::string& table, const Folder::Holder& holder);
  void CountGrant(Folder& f, const std::string& table, const Folder::Holder& holder, int sign);
  // Gives back every grant picked (by its table and grant), whatever its count.
  void DropGrants(Folder& f, const std::function<bool(const std::string&, const Folder::Grant&)>& picked);
  // Takes back the client's open unit in the folder, if any, and forgets it.
  void TakeBackUnit(Folder& f, const std::string& clientId);
  // Rolls the unit's transaction back and closes its handle.
  static void RollBack(Folder::Unit& unit);
  int32_t ColumnMaximum(Folder& f, const std::string& table, const std::string& field, bool& ok);

  TLedStoreLimits limits_;
  std::map<std::string, Folder> folders_;
  size_t savedResults_ = 0;
};
