// A small dictionary kept by the engine: a temporary Paradox table whose
// rows are a composite text key (parts separated by the byte 0x01) and a
// fixed-size block of bytes. The engine deletes the table when the object
// closes its cursor; the object is a registered temporary object, so it is
// disposed at shutdown at the latest.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/root_object.h"
#include "core/short_str.h"
#include "outside/bde/bde_api.h"

constexpr char kKeyPartSeparator = '\x01';

class TKeyedTempTable : public TRootObject {
 public:
  // nil when the table cannot be made.
  static TKeyedTempTable* Create(hBdeDb database, uint16_t keyParts, uint16_t keyPartWidth, uint16_t payloadSize);
  ~TKeyedTempTable() noexcept(false) override;

  // Fills the key fields of the record buffer; partCount is how many parts
  // the text gave (at least 1, at most the table's key fields).
  bool SetKeyParts(const ShortStr& key, void* buffer, uint16_t& partCount);
  // The payload of the key; zeros and false when it is not there.
  bool FindPayload(const ShortStr& key, void* payload);
  bool PutPayload(const ShortStr& key, const void* payload, bool lookUpFirst);
  bool PutPayloadReplace(const ShortStr& key, const void* payload) { return PutPayload(key, payload, true); }
  // Walks the rows in key order from the first key at or after the prefix
  // (all rows without one) to the end; the callback gets the payload and the
  // row's key text and answers true to stop. The running number of the row
  // where it stopped, -1 at the end.
  using PayloadCallback = std::function<bool(const uint8_t* payload, const ShortStr& key)>;
  int32_t ForEachPayload(const PayloadCallback& callback, const ShortStr& prefix);

  uint16_t PayloadSize() const { return payloadSize_; }
  bool Failed() const { return errorFlag_; }

 private:
  TKeyedTempTable() = default;
  bool Check(uint16_t result);

  hBdeCur cursor_ = 0;
  bool errorFlag_ = false;
  std::vector<uint8_t> keyBuffer_;
  uint16_t payloadSize_ = 0;
  uint16_t maxKeyPartLength_ = 0;
  uint16_t keyParts_ = 0;
  int32_t warn_ = 1;
  std::vector<uint16_t> fieldLengths_;
  uint16_t recordSize_ = 0;
};
