// The chart of accounts: the account record and the table PLSCET, which
// keeps the hierarchy consistent (parents of a new account become groups;
// deleting the last sub-account clears its parent's group mark).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "accounting/catalog_record.h"
#include "db/tables/db_table.h"

// MFLAGS bits.
enum : std::uint16_t {
  kAccountTypeBits = 0x0003,     // 1 active, 2 passive, 3 active-passive, 0 none
  kAccountQuantities = 0x0004,   // unit, price and quantity balances
  kAccountFixedPriceMark = 0x0008,  // only inside the exchange stream form
  kAccountGroup = 0x0010,
  kAccountNetting = 0x0020,      // two-sided balances netted in statements
  kAccountAnalytic = 0x0040,
};

class TAccountRecord : public TCatalogRecord {
 public:
  TAccountRecord() = default;
  TAccountRecord(std::string_view code, std::uint16_t flags, std::string_view name);
  // Reads the account's fields from an engine record.
  TAccountRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // Code, name, flags, unit, price type and price (not the ID or lock).
  void CopyContentFrom(const TAccountRecord& other);
  // A group's lock takes the whole table as well (text 16036 when it
  // cannot); the unlock releases that lock first.
  bool Lock(ShortStr* holder, int holderLength) override;
  bool Unlock() override;

  std::uint16_t Flags = 0;
  ShortStr Unit;              // at most 3 characters
  std::uint8_t PriceType = 0; // 0 "A", 1 "X" fixed price, 2 "F"
  double FixPrice = 0;
  bool HoldsTableLock = false;  // not copied, not stored
};

int AccountType(const TAccountRecord& account);
bool AccountIsTwoSided(const TAccountRecord& account);
bool AccountIsGroup(const TAccountRecord& account);
bool AccountIsAnalytic(const TAccountRecord& account);
bool AccountHasFixedPrice(const TAccountRecord& account);
bool AccountIsQuantityLeaf(const TAccountRecord& account);
double AccountFixedPrice(const TAccountRecord& account);

class TChartCache;

class TPlScetTable : public TDbTable {
 public:
  TPlScetTable(hBdeDb database, uint16_t flags);
  ~TPlScetTable() noexcept(false) override;
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  // The base operation; when it emptied the chart the program's opening
  // balances (PLOST of the same database) are emptied too.
  bool EmptyAsk() override;
  // The base append; then the parent that is not yet a group becomes one.
  int AppendRecord(TDbRecord* record) override;
  // The base append of an account whose parent the caller has made a group
  // already (in a unit through the server the stored parent may not show it
  // yet: the upkeep would write the parent back as it was).
  int AppendBelowGroup(TAccountRecord& account);
  // The base delete; then a group parent left without sub-accounts loses
  // its group mark (a failed update of it fails the delete).
  bool DeleteRecord(TDbRecord& record, bool notify) override;
  // The base update. Every write is refused, without a message, for an
  // account the user's write mask does not allow.
  bool UpdateRecord(TDbRecord& record) override;
  // The condition that keeps queries to the user's read mask.
  std::string ExtraCondition() const;

  // The account of the code, nil when none or not allowed (the caller
  // owns it); the chart cache answers while it is held.
  std::unique_ptr<TAccountRecord> FindAccount(std::string_view code);
  bool AccountExists(std::string_view code);
  // Whether any account lies below the code.
  bool AccountHasSubAccounts(std::string_view code);
  // The account of the level above, nil for a top-level code or none.
  std::unique_ptr<TAccountRecord> FindParentAccount(std::string_view code);
  // Changes the row under the cursor only (exact duplicates included).
  bool Renumber(hBdeCur cursor, void* recordBuffer, std::int32_t newId, std::int32_t oldId) override;
  // The row of the code as stored, without the mask or the cache.
  std::unique_ptr<TAccountRecord> FindAccountByCode(std::string_view code);

  // The chart cache (code_hierarchy.h) and its use count.
  std::unique_ptr<TChartCache> Cache;
  int CacheCounter = 0;

 private:
  std::unique_ptr<TAccountRecord> StoredParent(std::string_view code);
};

// Whether the current user may read (write) the account. Without a users
// table (tools and tests that keep only a chart) the chart is not
// restricted; the program always opens the chart behind a log-in.
// The code of the account an analytic item belongs to: the level above the
// first level of the code whose account is analytic; empty when none is.
std::string AnalyticOwnerCode(TPlScetTable& chart, std::string_view code);

bool ChartReadAllowed(std::string_view code);
bool ChartWriteAllowed(std::string_view code);

// Adds the account and every missing level above it: parents get the
// account's type bits and the group mark; an existing account of the code
// takes the new content (with ask, only after the question 14419 naming it
// was answered yes). False when any step failed, the code is not valid or
// the replacement was declined.
class TRootObject;
// Within one unit of several additions (an import), the accounts each
// addition read or wrote are kept here and read from here by the next: a
// unit through the server keeps its writes its own until its end, so the
// table does not show them yet.
class TChartUnitAccounts {
 public:
  // The account of the code as this unit last saw it (nil: none).
  std::unique_ptr<TAccountRecord> Find(TPlScetTable& table, const std::string& code);
  void Note(const TAccountRecord& account);

 private:
  std::map<std::string, std::unique_ptr<TAccountRecord>> seen_;
};
bool AddAccountWithParents(TPlScetTable& table, TAccountRecord& account, TRootObject* owner = nullptr,
                           bool ask = false, TChartUnitAccounts* unitAccounts = nullptr);

// ---- stream forms of an account ------------------------------------------------
//
// Raw:       MCOD (51-byte buffer), MNAME (201-byte buffer), then 15 bytes:
//            MFLAGS (2), unit (4: length byte, 3 characters), price type
//            (1), fixed price (8, double); the 13 after MFLAGS are zero when
//            the account keeps no quantities.
// Short:     MCOD and MNAME as length-prefixed texts, then the same 15 bytes
//            (the clipboard format LVSCETSCBF).
// Exchange:  MNAME, MCOD; a sized block of 12 (size, MFLAGS with bit 3 for
//            a fixed price, opening sum); then a sized block of 22 (size,
//            unit, opening quantity, fixed price) with quantities, else a
//            block of 2 (its size alone).
// Old:       MNAME, MCOD, the low byte of MFLAGS, the opening sum; with
//            quantities the unit (4) and the opening quantity (8).
// oem: the texts are in code page 866 in the stream.

class TBaseStream;

struct TOpeningAmounts {
  std::int64_t Sum = 0;  // hundredths
  double Quantity = 0;
};

void WriteAccountRaw(TBaseStream& stream, const TAccountRecord& account);
void WriteAccountShort(TBaseStream& stream, const TAccountRecord& account);
// False on a short stream or a text longer than its field.
bool ReadAccountShort(TBaseStream& stream, TAccountRecord& account);
bool WriteAccountExchange(TBaseStream& stream, const TAccountRecord& account, const TOpeningAmounts& opening,
                          bool oem);
bool ReadAccountExchange(TBaseStream& stream, TAccountRecord& account, TOpeningAmounts& opening, bool oem);
// Written in its version 3.
bool WriteAccountOldExchange(TBaseStream& stream, const TAccountRecord& account, const TOpeningAmounts& opening,
                             bool oem);
// version: the format version of the file (0 to 3 and up).
bool ReadAccountOldExchange(TBaseStream& stream, int version, TAccountRecord& account, TOpeningAmounts& opening,
                            bool oem);
