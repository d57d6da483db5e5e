// A database record with an account code (MCOD) and a name (MNAME): the
// base of the account record and the key object of lookups by code.
#pragma once

#include "core/short_str.h"
#include "db/tables/db_record.h"

class TCatalogRecord : public TDbRecord {
 public:
  TCatalogRecord() = default;
  // Reads MCOD and MNAME when a context is given.
  TCatalogRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  // MCOD, and MNAME unless only the key fields are wanted.
  bool WriteFields(TDbTable* table, TPositionContext& context) override;

  ShortStr Code;
  ShortStr Name;
  bool ReadOk = true;
};

// The name on one line (carriage returns and line feeds made blanks).
ShortStr AccountNameOneLine(const TCatalogRecord& record);
// The code, a blank and the one-line name in double quotes.
ShortStr AccountDisplayText(const TCatalogRecord& record);
