// The keyed temporary table.
#include "db/engine/keyed_temp_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/file_utils.h"
#include "core/temp_objects.h"
#include "core/text_ops.h"
#include "db/engine/bde_engine.h"
#include "db/engine/bde_fields.h"
#include "db/engine/bde_result.h"
#include "db/engine/bde_session.h"
#include "db/engine/table_structure.h"

namespace {
// Keeps a dictionary in a temporary Paradox table, with the key split over string fields and the
// value in a bytes field behind them. Create makes the table and reads back the real field sizes,
// on which the buffers of the other methods depend. Lookups and writes both build a record through
// SetKeyParts and hand it to the engine, while ForEachPayload walks a clone of the cursor. An
// engine error caught by Check sets errorFlag_, after which the methods that read or write give up
// at once.
constexpr int kKeyTextMax = 255;
const CharSet kSeparators{std::string_view(&kKeyPartSeparator, 1)};
}  // namespace

TKeyedTempTable* TKeyedTempTable::Create(hBdeDb database, uint16_t keyParts, uint16_t keyPartWidth,
                                         uint16_t payloadSize) {
  if (keyParts == 0 || keyParts > 15 || keyPartWidth == 0 || payloadSize == 0) return nullptr;
  // The list is built back to front: the payload is added first and so ends up last, then the key
  // parts from the highest down to 1. With keyParts 2 the fields are ITKEY1, ITKEY2, ITBYTES, so
  // the payload is field keyParts + 1, the number FindPayload and PutPayload use.
  TFieldDef* defs = NewFieldDef("ITBYTES", BDE_FLD_BYTES, payloadSize, nullptr, kFieldCarried, 0);
  for (uint16_t part = keyParts; part >= 1; --part)
    defs = NewFieldDef(ShortStr("ITKEY" + std::to_string(part)), BDE_FLD_STRING, keyPartWidth, defs,
                       kFieldCarried | kFieldIsKey, 0);
  std::vector<BdeFieldDesc> fields;
  uint16_t memo = 0;
  bool autoInc = false;
  ShortStr keyName;
  if (!FieldDefsToEngine(defs, fields, memo, autoInc, keyName)) return nullptr;

  ShortStr name;
  if (!MakeTempFileName(TempNameNoExtension, name)) return nullptr;
  DeleteFileName(name + ".TMP");  // only the name was wanted
  // Held by a unique_ptr so that a later return of nullptr runs the destructor, which unregisters
  // the object and closes the cursor.
  std::unique_ptr<TKeyedTempTable> table(new TKeyedTempTable);
  table->cursor_ = CreateTempTable(database, name, fields, false, true, keyParts);
  if (!table->cursor_) return nullptr;
  TempObjectRegistryAdd(table.get());
  table->keyParts_ = keyParts;
  // a primary index over one field is not made with the table itself
  if (keyParts == 1 && !AddIndex(kDriverParadox, database, table->cursor_, true, true, ShortStr(), keyParts, ShortStr()))
    return nullptr;

  // Sizes are taken from the table as the engine made it, not from the arguments. The field count
  // must match the request because fields are addressed by position.
  std::vector<BdeFieldDesc> made;
  BdeCursorProps props{};
  if (!GetFieldDescs(table->cursor_, made) || !GetCursorProps(table->cursor_, props) || made.size() != fields.size())
    return nullptr;
  table->recordSize_ = props.recordSize;
  for (size_t i = 0; i < made.size(); ++i) {
    table->fieldLengths_.push_back(made[i].length);
    // With keyParts 2, entries 0 and 1 raise maxKeyPartLength_ and entry 2 adds its length to
    // payloadSize_.
    if (i < keyParts) table->maxKeyPartLength_ = std::max<uint16_t>(table->maxKeyPartLength_, uint16_t(made[i].units1));
    else table->payloadSize_ = uint16_t(table->payloadSize_ + made[i].length);
  }
  table->keyBuffer_.assign(table->recordSize_ + 1u, 0);
  return table.release();
}

TKeyedTempTable::~TKeyedTempTable() noexcept(false) {
  // Unregistering comes first, so the registry no longer holds the object while its cursor is
  // being closed.
  TempObjectRegistryRemove(this);
  CloseCursorHandle(cursor_);
}

// The mark is lasting: nothing in the class clears errorFlag_. Codes that are ordinary answers,
// such as BDE_RECNOTFOUND or BDE_EOF, must therefore be sorted out before a result is passed in
// here.
bool TKeyedTempTable::Check(uint16_t result) {
  if (CheckBdeResult(result)) return true;
  errorFlag_ = true;
  return false;
}

bool TKeyedTempTable::SetKeyParts(const ShortStr& key, void* buffer, uint16_t& partCount) {
  partCount = 0;
  if (errorFlag_) return false;
  int words = CountWords(key, kSeparators);
  // An empty key still counts as one part, and parts beyond the table's key fields are dropped.
  // With keyParts_ 3, a key of two parts gives 2 and leaves the third field as the caller's record
  // has it.
  partCount = uint16_t(std::clamp(words, 1, int(keyParts_)));
  for (uint16_t part = 1; part <= partCount; ++part) {
    int position = 0;
    ShortStr word;
    GetWordN(part, key, kSeparators, position, word);
    word.CutAt(maxKeyPartLength_);
    // Only the first failed conversion is asked for with a warning, since warn_ then drops to 0.
    // It does not set errorFlag_, so the table stays usable for other keys.
    if (!AnsiToNativeChecked(cursor_, word, warn_ != 0)) {
      warn_ = 0;
      return false;
    }
    std::string text = word.Str();
    if (!Check(BdeGuarded([&] { return Bde().BdePutField(cursor_, part, buffer, text.c_str()); }))) return false;
  }
  return true;
}

bool TKeyedTempTable::FindPayload(const ShortStr& key, void* payload) {
  // The caller's buffer must hold payloadSize_ bytes; it is cleared before any early return.
  memset(payload, 0, payloadSize_);
  if (errorFlag_) return false;
  std::vector<uint8_t> keyRecord(recordSize_, 0), found(recordSize_, 0);
  BdeGuarded([&] { return Bde().BdeInitRecord(cursor_, keyRecord.data()); });
  uint16_t parts = 0;
  if (!SetKeyParts(key, keyRecord.data(), parts)) return false;
  uint16_t rc = BdeGuarded([&] { return Bde().BdeGetRecordForKey(cursor_, 0, keyParts_, 0, keyRecord.data(), found.data()); });
  if (rc == BDE_RECNOTFOUND) return false;
  if (!Check(rc)) return false;
  std::vector<uint8_t> value(std::max<size_t>(payloadSize_, fieldLengths_.back()) + 8, 0);
  uint8_t blank = 0;
  if (!Check(BdeGuarded([&] { return Bde().BdeGetField(cursor_, uint16_t(keyParts_ + 1), found.data(), value.data(), &blank); })))
    return false;
  // A blank payload field counts as found: the result is true and the bytes stay zero.
  if (!blank) memcpy(payload, value.data(), payloadSize_);
  return true;
}

bool TKeyedTempTable::PutPayload(const ShortStr& key, const void* payload, bool lookUpFirst) {
  if (errorFlag_) return false;
  std::vector<uint8_t> record(recordSize_, 0), found(recordSize_, 0);
  BdeGuarded([&] { return Bde().BdeInitRecord(cursor_, record.data()); });
  uint16_t parts = 0;
  if (!SetKeyParts(key, record.data(), parts)) return false;
  if (!Check(BdeGuarded([&] { return Bde().BdePutField(cursor_, uint16_t(keyParts_ + 1), record.data(), payload); })))
    return false;
  // Without lookUpFirst the insert is tried at once, and a key violation turns the second pass
  // into lookup and modify. A violation after a lookup goes to Check, so the loop runs at most
  // twice.
  for (;;) {
    if (lookUpFirst) {
      uint16_t rc = BdeGuarded([&] { return Bde().BdeGetRecordForKey(cursor_, 0, keyParts_, 0, record.data(), found.data()); });
      if (rc == BDE_OK) return Check(BdeGuarded([&] { return Bde().BdeModifyRecord(cursor_, record.data(), 1); }));
      if (rc != BDE_RECNOTFOUND) return Check(rc);
    }
    uint16_t rc = BdeGuarded([&] { return Bde().BdeInsertRecord(cursor_, BDE_NOLOCK, record.data()); });
    if (rc == BDE_KEYVIOL && !lookUpFirst) {
      lookUpFirst = true;
      continue;
    }
    return Check(rc);
  }
}

int32_t TKeyedTempTable::ForEachPayload(const PayloadCallback& callback, const ShortStr& prefix) {
  if (errorFlag_) return -1;
  hBdeCur clone = 0;
  // The clone has a position of its own, so the walk does not depend on where cursor_ stands.
  if (!Check(BdeGuarded([&] { return Bde().BdeCloneCursor(cursor_, 1, 1, &clone); }))) return -1;
  int32_t result = -1;
  std::vector<uint8_t> record(recordSize_, 0);
  bool positioned;
  if (!prefix.Empty()) {
    BdeGuarded([&] { return Bde().BdeInitRecord(clone, record.data()); });
    uint16_t parts = 0;
    positioned = SetKeyParts(prefix, record.data(), parts);
    // A field count of 0 makes the engine compare the whole key. With keyParts_ 3, a prefix of two
    // parts passes 2 and one of three parts passes 0.
    uint16_t fields = parts < keyParts_ ? parts : 0;
    positioned = positioned &&
                 Check(BdeGuarded([&] { return Bde().BdeSetToKey(clone, BDE_KEY_GE, 0, fields, 0, record.data()); }));
  } else {
    positioned = Check(BdeGuarded([&] { return Bde().BdeSetToBegin(clone); }));
  }
  // One buffer serves all rows, so a callback that wants to keep a payload must copy it.
  std::vector<uint8_t> payload(payloadSize_, 0);
  for (int32_t row = 0; positioned; ++row) {
    uint16_t rc = BdeGuarded([&] { return Bde().BdeGetNextRecord(clone, BDE_NOLOCK, record.data(), nullptr); });
    if (rc == BDE_EOF) break;
    if (!Check(rc)) break;
    std::string key;
    for (uint16_t part = 1; part <= keyParts_; ++part) {
      char text[512] = {};
      uint8_t blank = 0;
      BdeGuarded([&] { return Bde().BdeGetField(clone, part, record.data(), text, &blank); });
      ShortStr value = blank ? ShortStr() : ShortStr(text);
      NativeToAnsiChecked(clone, value, false);
      if (!key.empty()) key += kKeyPartSeparator;
      key += value.Str();
    }
    if (key.size() > kKeyTextMax) key.resize(kKeyTextMax);
    size_t at = 0;
    for (size_t f = keyParts_; f < fieldLengths_.size(); ++f) {
      std::vector<uint8_t> value(fieldLengths_[f] + 8u, 0);
      uint8_t blank = 0;
      BdeGuarded([&] { return Bde().BdeGetField(clone, uint16_t(f + 1), record.data(), value.data(), &blank); });
      // The copy is held to the room left in the buffer; a blank field is zeroed so that no bytes
      // of the previous row remain.
      size_t n = std::min<size_t>(fieldLengths_[f], payload.size() - at);
      if (blank) memset(payload.data() + at, 0, n);
      else memcpy(payload.data() + at, value.data(), n);
      at += n;
    }
    if (callback(payload.data(), ShortStr(key))) {
      result = row;
      break;
    }
  }
  // The end of the table, an error and a stop by the callback all pass here, so the clone is
  // closed before the return. Failed tells an engine error from a plain end, as both give -1.
  CloseCursorHandle(clone);
  return result;
}
