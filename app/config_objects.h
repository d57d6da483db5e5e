// The program-wide objects of other parts that the configuration file
// carries in their own stream forms: the default journal-order forms of
// the record windows, the funds movement settings, the
// global posting filter and the requisites of older files. Until their own
// parts join, these records hold exactly what the configuration file
// stores, so that a file read and written again loses nothing.
//
// Stream forms (texts are ShortStr: a length byte, then the characters):
//   journal-order form  see reports/zo_form.h
//   funds movement    version index 3: the account code (code page 866);
//                     4 and 5: first day (16), last day (16), the code as
//                     14 raw bytes, 32 further bytes; from 6 on: the code
//                     (code page 866, at most 50), then 36 bytes copied from
//                     the record at its first day (the two days and the
//                     first 32 bytes of the code field)
//   posting filter    see posting_filter.h
//   requisite         the requisites store's own stream form (TNamedTextEntry)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "accounting/requisites.h"
#include "app/posting_filter.h"
#include "core/day_number.h"
#include "core/short_str.h"
#include "core/stream_base.h"
#include "reports/zo_form.h"

#pragma pack(push, 1)
struct TFundsMovementRecord {
  DayNumber First = 0;
  DayNumber Last = 0;
  uint8_t Code[51] = {};  // ShortStr of at most 50 characters
  uint8_t Further[32] = {};
};
#pragma pack(pop)

struct TFundsMovementSettings {
  TFundsMovementRecord Record;
  TFundsMovementSettings();
  ShortStr AccountCode() const;
  void SetAccountCode(const ShortStr& code);
  bool LoadFromStream(TBaseStream& stream, int version);
  bool StoreToStream(TBaseStream& stream) const;
};


// The program-wide objects, made by InitDataFolderDefaults.
struct TConfigObjects {
  TPostingFilter PostingFilter;
  // The default forms of the record windows by kind; the list of forms
  // is ZOFormList.
  TZOForm Forms[kZOFormWindowKinds];
  TFundsMovementSettings FundsMovement;
  // The requisites an older file brought; the requisites table takes them
  // over when the database opens.
  std::vector<TNamedTextEntry> OldRequisites;
};
extern std::unique_ptr<TConfigObjects> ConfigObjects;
