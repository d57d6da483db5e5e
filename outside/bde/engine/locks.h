// Cross-process locks of one table, kept as byte-range locks on a lock file
// beside the table (NAME.EXT.LCK). The operating system drops the locks of a
// process that ends, however it ends, so a dead work place never blocks the
// others. Each process takes one slot (0..255) and writes its user name into
// the file at the slot's place, so that a refused lock can name its holder.
//
// File layout: bytes [slot*32, slot*32+32) the user name of the slot's
// process, zero-padded; bytes [8192, 8196) a change counter (little-endian)
// bumped by writers of dBASE files. Lock ranges (beyond the data, never
// written): kSlotBase+s the slot itself; kGuard serialises check-and-take;
// kUseBase+s the slot's process has the table open; kExclBase+s the slot's
// process holds the table exclusively; kWriteBase+s a table write lock;
// kReadBase+s a table read lock (right after the write locks, so that one
// probe sees both); kWritingBase+s the slot's process has changes of the
// table in a transaction not yet ended (right after the read locks);
// kRecBase + rowid*256 + s a record lock.
//
// A table lock of either kind keeps every other session from changing the
// table: a write lock so that its holder alone writes, a read lock so that
// nothing changes while its holder reads. Read locks of several sessions go
// together; a write lock goes with no lock of another session, record locks
// among them: a record lock is its holder's edit of the row under way, so
// neither begins while the other is held.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace bde {

class LockFile {
 public:
  static std::shared_ptr<LockFile> ForTable(const std::string& tablePath);
  ~LockFile();

  // Each call names the asking session (owner) and its user name; a refusal
  // gives the holder's user name.
  bool OpenShared(uint32_t owner, const std::string& user, std::string& holder);
  bool OpenExclusive(uint32_t owner, const std::string& user, std::string& holder);
  void CloseUse(uint32_t owner, bool exclusive);
  bool IsShared();  // another process has the table open

  bool LockWrite(uint32_t owner, const std::string& user, std::string& holder);
  bool UnlockWrite(uint32_t owner);  // false when not locked
  bool LockRead(uint32_t owner, const std::string& user, std::string& holder);
  bool UnlockRead(uint32_t owner);   // false when not locked
  // True (holder set) when another session, of this process or another,
  // holds a table lock that forbids this owner's changes. Otherwise the
  // change is marked open, so that the check and the write are one step:
  // table locks of the other sessions are refused meanwhile, as a lock must
  // not begin under changes not yet written or committed. Inside a
  // transaction the mark holds until EndChanges, outside one until
  // EndOneStepChange.
  bool ChangeRefused(uint32_t owner, const std::string& user, std::string& holder, bool untilTransactionEnds);
  void EndChanges(uint32_t owner);
  void EndOneStepChange();

  // 0 taken, 1 already held by this owner, 2 refused (holder set).
  int LockRecord(uint32_t owner, const std::string& user, uint32_t rowid, std::string& holder);
  bool UnlockRecord(uint32_t owner, uint32_t rowid);
  void UnlockAllRecords(uint32_t owner);
  bool RecordLockedByOther(uint32_t owner, uint32_t rowid, std::string& holder);
  // The row was deleted by this process: a lock of it held here goes with
  // it (the lock was taken for the deletion, and no later row that takes
  // its number inherits it).
  void ForgetDeletedRow(uint32_t rowid);

  // The slots of the live processes that use the table (this one's
  // included) with their user names; slots without a name are left out.
  void LiveUsers(std::map<int, std::string>& users);

  uint32_t ChangeCounter();
  void BumpChangeCounter();

  // Serialises writers of one file across processes for a short step;
  // nested in one process (the engine runs on one thread), it is held once.
  void Guard();
  void Unguard();

 private:
  explicit LockFile(HANDLE h) : file_(h) {}
  bool TakeSlot(const std::string& user);
  bool TryLock(uint64_t offset, uint64_t length, bool exclusive);
  void Unlock(uint64_t offset, uint64_t length);
  std::string SlotName(int slot);
  // The slot of another process holding a record lock, -1 when none does
  // (this process's own record locks passed over).
  int OtherRecordLocker();
  // Whether another process holds a byte of [from, to) (this process's own
  // record locks passed over).
  bool OtherLockIn(uint64_t from, uint64_t to);
  int ProbeHolder(uint64_t base, int spans = 1);  // slot of another process holding base+s
  // The owner of this process other than the one given holding a table
  // lock (read locks only unless withWrite); 0 when none.
  uint32_t OtherTableLocker(uint32_t owner, bool withWrite);
  // The owner of this process other than the one given with open changes.
  uint32_t OtherWriter(uint32_t owner);

  HANDLE file_;
  int slot_ = -1;
  // In-process owners: one OS lock per process, shared by its sessions.
  std::map<uint32_t, int> useCount_;     // owner -> open cursors
  uint32_t exclusiveOwner_ = 0;
  int exclusiveCount_ = 0;
  uint32_t writeOwner_ = 0;
  int writeCount_ = 0;
  std::map<uint32_t, int> readCount_;    // owner -> read locks held
  std::set<uint32_t> writers_;           // owners with open changes
  int oneStepChanges_ = 0;               // changes outside a transaction under way
  bool changesMarked_ = false;           // kWritingBase+slot held for them
  std::map<uint32_t, uint32_t> records_; // rowid -> owner
  std::map<uint32_t, std::string> ownerNames_;
  int guardDepth_ = 0;
};

// The private folder of a session: a held lock on PDOXUSRS.LCK in it.
class PrivateFolderLock {
 public:
  // 0; 0x2806 when another live session (of any process) uses the folder;
  // 0x2804 when some other program holds the lock file open unshared.
  static uint16_t Take(const std::string& folder, std::unique_ptr<PrivateFolderLock>& out);
  ~PrivateFolderLock();
 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace bde
