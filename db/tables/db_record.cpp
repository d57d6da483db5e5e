// Record object base.
#include "db/tables/db_record.h"

#include "db/engine/bde_result.h"
#include "db/tables/db_table.h"

// Holds a record's identity (ID, position, table, lock flag) and the raw bytes of the engine row
// it was read from. A record starts blank through Init, and the constructor with a context takes
// just the ID; the table fills in the rest. Lock and Unlock pass on to that table, and destruction
// gives back a lock still held, so the table must outlive its locked records.
TDbRecord::TDbRecord() { Init(); }

TDbRecord::TDbRecord(TDbTable* table, TPositionContext* context) {
  Init();
  if (table && context) {
    int32_t id = kNewRecordId;
    if (table->KeyFieldValue(*context, id)) Id = id;
  }
}

TDbRecord::~TDbRecord() noexcept(false) {
  Unlock();
  SavedBuffer.clear();
}

bool TDbRecord::Init() {
  Id = kNewRecordId;
  Position = -1;
  Table = nullptr;
  SavedBuffer.clear();
  Locked = 0;
  return true;
}

bool TDbRecord::Unlock() {
  if (!Locked) return true;
  if (Table && Table->UnlockRecord(*this)) Locked = 0;
  return Locked == 0;
}

bool TDbRecord::IndexDescriptors(int, uint16_t&, bool&, int, ShortStr&) { return false; }

bool TDbRecord::WriteFields(TDbTable* table, TPositionContext& context) {
  if (!table || table->KeyFieldName.Empty()) return true;
  // With DriverKind 1 the key goes only into a freshly initialised buffer. While SQL pairs are
  // built that flag is not set, so the key stays out of them.
  if (table->DriverKind == 1 && !(context.Flags & kContextFreshBuffer)) return true;
  return table->PutIntFieldByName(context, table->KeyFieldName, Id);
}

bool TDbRecord::Lock(ShortStr* holder, int holderLength) {
  if (Locked) return true;
  return Table && Table->LockRecord(*this, holder, holderLength);
}

void CopyRecordIdentity(TDbRecord& to, const TDbRecord& from) {
  to.Id = from.Id;
  to.Position = from.Position;
  to.Table = from.Table;
  to.Locked = from.Locked;
}

bool SameRecord(const TDbRecord* a, const TDbRecord* b) {
  // Two unsaved records both carry ID -1, so that ID counts as no match, even for one object
  // compared with itself.
  return a && b && a->Table && a->Table == b->Table && a->Id != kNewRecordId && a->Id == b->Id;
}

bool LockRecordOrWarn(TDbRecord& record, TRootObject* owner, int mode) {
  ShortStr holder;
  if (record.Lock(&holder, 63)) return true;
  if (mode == 0) WarnRecordLockedView(owner, holder);
  else if (mode == 1) WarnRecordLockedEdit(owner, holder);
  return false;
}

void SaveRecordBuffer(TDbRecord& record, const void* buffer, uint16_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  record.SavedBuffer.assign(bytes, bytes + size);
}

bool RestoreRecordBuffer(const TDbRecord& record, const TDbTable* table, void* buffer, uint16_t size) {
  // The sizes must be equal because the copy fills the whole buffer; false tells the caller to
  // initialise it.
  if (record.SavedBuffer.empty() || record.Table != table || record.SavedBuffer.size() != size) return false;
  memcpy(buffer, record.SavedBuffer.data(), size);
  return true;
}

void FreeSavedBuffer(TDbRecord& record) { record.SavedBuffer.clear(); }
