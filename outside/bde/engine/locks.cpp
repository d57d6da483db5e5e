// Byte-range locks on the table lock files (see locks.h for the layout).
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/locks.h"
#include "outside/bde/bde_api.h"
#include <cstring>
#include <vector>

namespace bde {

namespace {
constexpr int kSlots = 256;
constexpr int kNameSize = 32;
constexpr uint64_t kCounterOffset = 8192;
constexpr uint64_t kSlotBase = 1ull << 32;
constexpr uint64_t kGuard = kSlotBase + 0x1000;
constexpr uint64_t kUseBase = kSlotBase + 0x2000;
constexpr uint64_t kExclBase = kSlotBase + 0x3000;
constexpr uint64_t kWriteBase = kSlotBase + 0x4000;
constexpr uint64_t kReadBase = kWriteBase + kSlots;  // probed together with the write locks
constexpr uint64_t kWritingBase = kReadBase + kSlots; // probed with both by a table locker
constexpr uint64_t kRecBase = 1ull << 40;

std::map<std::string, std::weak_ptr<LockFile>>& Registry() {
  static std::map<std::string, std::weak_ptr<LockFile>> r;
  return r;
}

std::string UpperKey(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::shared_ptr<LockFile> LockFile::ForTable(const std::string& tablePath) {
  std::string key = UpperKey(tablePath);
  auto& reg = Registry();
  if (auto it = reg.find(key); it != reg.end())
    if (auto live = it->second.lock()) return live;
  std::string name = tablePath + ".LCK";
  HANDLE h = OpenShareableFile(name, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  std::shared_ptr<LockFile> lf(new LockFile(h));
  reg[key] = lf;
  return lf;
}

LockFile::~LockFile() {
  CloseHandle(file_);  // drops every lock of this process
}

bool LockFile::TryLock(uint64_t offset, uint64_t length, bool exclusive) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(file_, flags, 0, static_cast<DWORD>(length),
                    static_cast<DWORD>(length >> 32), &ov) != FALSE;
}

void LockFile::Unlock(uint64_t offset, uint64_t length) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  UnlockFileEx(file_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &ov);
}

void LockFile::Guard() {
  // Taken again inside a guarded step (a journal's take-back under a
  // writer's guard) it is already this process's: the byte lock itself is
  // not taken twice, it would wait for ever on its own holder.
  if (guardDepth_++ > 0) return;
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(kGuard);
  ov.OffsetHigh = static_cast<DWORD>(kGuard >> 32);
  LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov);  // waits: held only briefly
}

void LockFile::Unguard() {
  if (guardDepth_ > 0 && --guardDepth_ == 0) Unlock(kGuard, 1);
}

bool LockFile::TakeSlot(const std::string& user) {
  if (slot_ < 0) {
    for (int s = 0; s < kSlots; ++s)
      if (TryLock(kSlotBase + s, 1, true)) { slot_ = s; break; }
    if (slot_ < 0) return false;
  }
  char name[kNameSize] = {};
  strncpy(name, user.c_str(), kNameSize - 1);
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(slot_ * kNameSize);
  DWORD written = 0;
  WriteFile(file_, name, kNameSize, &written, &ov);
  return true;
}

void LockFile::LiveUsers(std::map<int, std::string>& users) {
  for (int s = 0; s < kSlots; ++s) {
    bool live = s == slot_;
    // A slot another process holds refuses the lock; one nobody holds is
    // let go at once.
    if (!live && !TryLock(kSlotBase + s, 1, true)) live = true;
    else if (!live) Unlock(kSlotBase + s, 1);
    if (!live) continue;
    const std::string name = SlotName(s);
    if (!name.empty()) users[s] = name;
  }
}

std::string LockFile::SlotName(int slot) {
  if (slot < 0) return {};
  char name[kNameSize + 1] = {};
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(slot * kNameSize);
  DWORD read = 0;
  ReadFile(file_, name, kNameSize, &read, &ov);
  return name;
}

int LockFile::ProbeHolder(uint64_t base, int spans) {
  // One lock over all the slots answers the usual case (nobody holds any)
  // in two calls instead of two per slot: each call is a trip to the file
  // server (under Wine, to wineserver), and opening a table took 25 ms.
  const uint64_t length = static_cast<uint64_t>(kSlots) * spans;
  if (TryLock(base, length, true)) {
    Unlock(base, length);
    return -1;
  }
  // It fails as well when this process holds its own slot: the stretches
  // between this process's own places answer whether anyone else does,
  // still in a few calls (a lock's holder writes under it row by row).
  if (slot_ >= 0) {
    bool free = true;
    uint64_t from = base;
    for (int k = 0; k <= spans && free; ++k) {
      const uint64_t to = k < spans ? base + static_cast<uint64_t>(k) * kSlots + slot_ : base + length;
      if (to > from) {
        if (TryLock(from, to - from, true)) Unlock(from, to - from);
        else free = false;
      }
      from = to + 1;
    }
    if (free) return -1;
  }
  for (int k = 0; k < spans; ++k)
    for (int s = 0; s < kSlots; ++s) {
      if (s == slot_) continue;
      const uint64_t at = base + static_cast<uint64_t>(k) * kSlots + s;
      if (!TryLock(at, 1, true)) return s;
      Unlock(at, 1);
    }
  return -1;
}

bool LockFile::OtherLockIn(uint64_t from, uint64_t to) {
  auto probe = [&](uint64_t a, uint64_t b) {
    if (b <= a) return false;
    if (TryLock(a, b - a, true)) {
      Unlock(a, b - a);
      return false;
    }
    return true;
  };
  // The process's own record locks split the stretch: a lock over one of
  // them fails whoever else holds anything.
  uint64_t at = from;
  if (slot_ >= 0)
    for (const auto& [rowid, owner] : records_) {
      const uint64_t own = kRecBase + static_cast<uint64_t>(rowid) * kSlots + static_cast<uint64_t>(slot_);
      if (own < at) continue;
      if (own >= to) break;
      if (probe(at, own)) return true;
      at = own + 1;
    }
  return probe(at, to);
}

int LockFile::OtherRecordLocker() {
  uint64_t from = kRecBase, to = kRecBase + (uint64_t{1} << 32) * kSlots;
  if (!OtherLockIn(from, to)) return -1;
  // Halved down to the one byte that names the holder's slot: a few dozen
  // probes, and only when a lock is refused.
  while (to - from > 1) {
    const uint64_t middle = from + (to - from) / 2;
    if (OtherLockIn(from, middle)) to = middle;
    else from = middle;
  }
  return static_cast<int>((from - kRecBase) % kSlots);
}

uint32_t LockFile::OtherTableLocker(uint32_t owner, bool withWrite) {
  if (withWrite && writeCount_ > 0 && writeOwner_ != owner) return writeOwner_;
  for (auto& [o, n] : readCount_)
    if (n > 0 && o != owner) return o;
  return 0;
}

bool LockFile::OpenShared(uint32_t owner, const std::string& user, std::string& holder) {
  if (!TakeSlot(user)) return false;
  ownerNames_[owner] = user;
  if (exclusiveCount_ > 0 && exclusiveOwner_ != owner) {
    holder = ownerNames_[exclusiveOwner_];
    return false;
  }
  bool anyUse = exclusiveCount_ > 0;
  for (auto& [o, n] : useCount_) anyUse = anyUse || n > 0;
  if (!anyUse) {
    Guard();
    int excl = ProbeHolder(kExclBase);
    bool ok = excl < 0 && TryLock(kUseBase + slot_, 1, true);
    Unguard();
    if (!ok) { holder = SlotName(excl); return false; }
  }
  ++useCount_[owner];
  return true;
}

bool LockFile::OpenExclusive(uint32_t owner, const std::string& user, std::string& holder) {
  if (!TakeSlot(user)) return false;
  ownerNames_[owner] = user;
  if (exclusiveCount_ > 0) {
    if (exclusiveOwner_ == owner) { ++exclusiveCount_; return true; }
    holder = ownerNames_[exclusiveOwner_];
    return false;
  }
  for (auto& [o, n] : useCount_)
    if (n > 0 && o != owner) { holder = ownerNames_[o]; return false; }
  Guard();
  bool ownUse = useCount_[owner] > 0;
  if (ownUse) Unlock(kUseBase + slot_, 1);
  int other = ProbeHolder(kUseBase);
  if (other < 0) other = ProbeHolder(kExclBase);
  bool ok = other < 0 && TryLock(kExclBase + slot_, 1, true);
  if (ownUse || ok) TryLock(kUseBase + slot_, 1, true);
  Unguard();
  if (!ok) { holder = SlotName(other); return false; }
  exclusiveOwner_ = owner;
  exclusiveCount_ = 1;
  return true;
}

void LockFile::CloseUse(uint32_t owner, bool exclusive) {
  if (exclusive && exclusiveOwner_ == owner && exclusiveCount_ > 0 && --exclusiveCount_ == 0) {
    Unlock(kExclBase + slot_, 1);
    exclusiveOwner_ = 0;
    bool anyUse = false;
    for (auto& [o, n] : useCount_) anyUse = anyUse || n > 0;
    if (!anyUse) Unlock(kUseBase + slot_, 1);
    return;
  }
  if (exclusive) return;
  auto it = useCount_.find(owner);
  if (it == useCount_.end() || it->second == 0) return;
  --it->second;
  bool anyUse = exclusiveCount_ > 0;
  for (auto& [o, n] : useCount_) anyUse = anyUse || n > 0;
  if (!anyUse) Unlock(kUseBase + slot_, 1);
}

bool LockFile::IsShared() {
  return ProbeHolder(kUseBase) >= 0;
}

bool LockFile::LockWrite(uint32_t owner, const std::string& user, std::string& holder) {
  if (!TakeSlot(user)) return false;
  ownerNames_[owner] = user;
  if (writeCount_ > 0) {
    if (writeOwner_ == owner) { ++writeCount_; return true; }
    holder = ownerNames_[writeOwner_];
    return false;
  }
  if (uint32_t other = OtherTableLocker(owner, false); other || (other = OtherWriter(owner))) {
    holder = ownerNames_[other];
    return false;
  }
  for (auto& [rowid, recordOwner] : records_)
    if (recordOwner != owner) {
      holder = ownerNames_[recordOwner];
      return false;
    }
  Guard();
  int other = ProbeHolder(kWriteBase, 3);  // write and read locks and open changes of the others
  if (other < 0) other = OtherRecordLocker();
  bool ok = other < 0 && TryLock(kWriteBase + slot_, 1, true);
  Unguard();
  if (!ok) { holder = SlotName(other); return false; }
  writeOwner_ = owner;
  writeCount_ = 1;
  return true;
}

bool LockFile::UnlockWrite(uint32_t owner) {
  if (writeCount_ == 0 || writeOwner_ != owner) return false;
  if (--writeCount_ == 0) {
    Unlock(kWriteBase + slot_, 1);
    writeOwner_ = 0;
  }
  return true;
}

bool LockFile::LockRead(uint32_t owner, const std::string& user, std::string& holder) {
  if (!TakeSlot(user)) return false;
  ownerNames_[owner] = user;
  if (writeCount_ > 0 && writeOwner_ != owner) {
    holder = ownerNames_[writeOwner_];
    return false;
  }
  if (uint32_t writer = OtherWriter(owner)) {
    holder = ownerNames_[writer];
    return false;
  }
  bool anyRead = false;
  for (auto& [o, n] : readCount_) anyRead = anyRead || n > 0;
  if (!anyRead) {
    // The process's one read lock, taken while no other process writes.
    Guard();
    int other = ProbeHolder(kWriteBase);
    if (other < 0) other = ProbeHolder(kWritingBase);
    bool ok = other < 0 && TryLock(kReadBase + slot_, 1, true);
    Unguard();
    if (!ok) { holder = SlotName(other); return false; }
  }
  ++readCount_[owner];
  return true;
}

bool LockFile::UnlockRead(uint32_t owner) {
  auto it = readCount_.find(owner);
  if (it == readCount_.end() || it->second == 0) return false;
  if (--it->second == 0) readCount_.erase(it);
  if (readCount_.empty()) Unlock(kReadBase + slot_, 1);
  return true;
}

bool LockFile::ChangeRefused(uint32_t owner, const std::string& user, std::string& holder,
                             bool untilTransactionEnds) {
  if (uint32_t other = OtherTableLocker(owner, true)) {
    holder = ownerNames_[other];
    return true;
  }
  auto markHeld = [&] {
    if (untilTransactionEnds) writers_.insert(owner);
    else ++oneStepChanges_;
  };
  // The process's changes are already marked open: no other process has
  // taken a table lock since, for a locker waits for the mark to go. So a
  // transaction writing row after row pays for the probe once.
  if (changesMarked_) {
    markHeld();
    return false;
  }
  if (!TakeSlot(user)) {
    holder.clear();
    return true;
  }
  ownerNames_[owner] = user;
  // Under the guard, so that the probe never makes another process's
  // taking of a lock fail, nor a lock slips in between probe and mark.
  Guard();
  const int other = ProbeHolder(kWriteBase, 2);
  const bool marked = other < 0 && TryLock(kWritingBase + slot_, 1, true);
  Unguard();
  if (marked) {
    changesMarked_ = true;
    markHeld();
    return false;
  }
  holder = SlotName(other);
  return true;
}

void LockFile::EndChanges(uint32_t owner) {
  writers_.erase(owner);
  if (writers_.empty() && oneStepChanges_ == 0 && changesMarked_) {
    Unlock(kWritingBase + slot_, 1);
    changesMarked_ = false;
  }
}

void LockFile::EndOneStepChange() {
  if (oneStepChanges_ > 0) --oneStepChanges_;
  if (writers_.empty() && oneStepChanges_ == 0 && changesMarked_) {
    Unlock(kWritingBase + slot_, 1);
    changesMarked_ = false;
  }
}

uint32_t LockFile::OtherWriter(uint32_t owner) {
  for (uint32_t writer : writers_)
    if (writer != owner) return writer;
  return 0;
}

int LockFile::LockRecord(uint32_t owner, const std::string& user, uint32_t rowid,
                         std::string& holder) {
  if (auto it = records_.find(rowid); it != records_.end()) {
    if (it->second == owner) return 1;
    holder = ownerNames_[it->second];
    return 2;
  }
  // a table write lock of another session: its holder alone writes
  if (writeCount_ > 0 && writeOwner_ != owner) {
    holder = ownerNames_[writeOwner_];
    return 2;
  }
  if (!TakeSlot(user)) return 2;
  ownerNames_[owner] = user;
  uint64_t base = kRecBase + static_cast<uint64_t>(rowid) * kSlots;
  Guard();
  int other = ProbeHolder(kWriteBase);
  if (other < 0) other = ProbeHolder(base);
  bool ok = other < 0 && TryLock(base + slot_, 1, true);
  Unguard();
  if (!ok) { holder = SlotName(other); return 2; }
  records_[rowid] = owner;
  return 0;
}

bool LockFile::UnlockRecord(uint32_t owner, uint32_t rowid) {
  auto it = records_.find(rowid);
  if (it == records_.end() || it->second != owner) return false;
  Unlock(kRecBase + static_cast<uint64_t>(rowid) * kSlots + slot_, 1);
  records_.erase(it);
  return true;
}

void LockFile::ForgetDeletedRow(uint32_t rowid) {
  auto it = records_.find(rowid);
  if (it != records_.end()) UnlockRecord(it->second, rowid);
}

void LockFile::UnlockAllRecords(uint32_t owner) {
  std::vector<uint32_t> mine;
  for (auto& [r, o] : records_)
    if (o == owner) mine.push_back(r);
  for (uint32_t r : mine) UnlockRecord(owner, r);
}

bool LockFile::RecordLockedByOther(uint32_t owner, uint32_t rowid, std::string& holder) {
  if (auto it = records_.find(rowid); it != records_.end()) {
    if (it->second == owner) return false;
    holder = ownerNames_[it->second];
    return true;
  }
  if (slot_ < 0) return false;  // this process never locked here: probe below
  int other = ProbeHolder(kRecBase + static_cast<uint64_t>(rowid) * kSlots);
  if (other < 0) return false;
  holder = SlotName(other);
  return true;
}

uint32_t LockFile::ChangeCounter() {
  uint8_t b[4] = {};
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(kCounterOffset);
  DWORD read = 0;
  ReadFile(file_, b, 4, &read, &ov);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void LockFile::BumpChangeCounter() {
  uint32_t v = ChangeCounter() + 1;
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(kCounterOffset);
  DWORD written = 0;
  WriteFile(file_, b, 4, &written, &ov);
}

uint16_t PrivateFolderLock::Take(const std::string& folder, std::unique_ptr<PrivateFolderLock>& out) {
  std::string name = folder;
  if (!name.empty() && name.back() != '\\') name += '\\';
  name += "PDOXUSRS.LCK";
  HANDLE h = OpenShareableFile(name, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (h == INVALID_HANDLE_VALUE)
    // held open without sharing (not by a session of this engine): busy
    return GetLastError() == ERROR_SHARING_VIOLATION ? BDE_PDOXUSRSBUSY : BDE_INVALIDDIR;
  OVERLAPPED ov{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    CloseHandle(h);
    return BDE_DIRLOCKED;
  }
  out.reset(new PrivateFolderLock());
  out->file_ = h;
  return BDE_OK;
}

PrivateFolderLock::~PrivateFolderLock() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

}  // namespace bde
